#!/usr/bin/env bash
# The Windows build: cross-compiles the static 32-bit loadsplit.exe with
# MinGW-w64 and runs the end-to-end tests of a Linux build against it under
# Wine, in a fresh Wine prefix, with no display and no terminal; then the unit
# tests, cross-built in the same build folder, under Wine as well.
#
#   bash .ci/windows.sh <linux-build-dir> [windows-build-dir]
#
# <linux-build-dir> holds the Linux loadsplit_tests; the Windows build goes to
# build-windows unless named (.ci/package.sh builds its zip from the same
# folder). LOADSPLIT_WINDOWS_SUITES overrides the test filter. GoogleTest for
# MinGW is built once per version and compiler and kept in
# ${XDG_CACHE_HOME:-$HOME/.cache}/loadsplit-ci, where later runs find it.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -x "$1/loadsplit_tests" ]; then
  echo "usage: bash .ci/windows.sh <linux-build-dir with loadsplit_tests> [windows-build-dir]" >&2
  exit 2
fi
linux_build=$(cd "$1" && pwd)
windows_build=${2:-}
if [ -n "$windows_build" ]; then
  mkdir -p "$windows_build"
  windows_build=$(cd "$windows_build" && pwd)
fi
cd "$(dirname "$0")/.."
windows_build=${windows_build:-$PWD/build-windows}
# Every suite that runs on any platform; PosixFault and UnprivilegedFault need
# what Wine cannot give the Windows program (links to devices, signals, users).
suites=${LOADSPLIT_WINDOWS_SUITES:-'EndToEnd.*:HostileInput.*:LargeRun.*:Fault.*:CommandLineRun.*'}

source .ci/lib.sh
# shellcheck disable=SC2046 # package names, split on purpose
ci_install $(ci_missing_for_windows)
# The program's time stamp is the commit's, as in the zip built from it.
ci_source_date_epoch "$PWD"

echo "== Windows build (MinGW-w64, static, 32-bit)"
# loadsplit_held.exe: the program with a file system that holds a chosen
# write, through which the tests catch a run at a stage.
ci_windows_program "$PWD" "$windows_build" loadsplit_held
exe=$windows_build/loadsplit.exe
held=$windows_build/loadsplit_held.exe

echo "== end-to-end tests against loadsplit.exe under Wine"
export WINEPREFIX=$windows_build/wineprefix
export WINEDEBUG=-all
# A crashing program would start Wine's debugger, which writes to standard output.
export WINEDLLOVERRIDES=winedbg.exe=d
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for the prefix's first start and all the runs, so each test does
# not pay for starting it.
wineserver -p
trap 'wineserver -k || true' EXIT
# The first start in a new prefix takes seconds; it is paid here, not by a test.
# Standard input from /dev/null and no terminal anywhere: under a terminal Wine
# gives the program a real console, and its key wait would block.
timeout 300 wineboot -i </dev/null >/dev/null 2>&1

# A test that meets an honest difference of the platform (an interrupted run
# ends with STATUS_CONTROL_C_EXIT, whose low byte 58 Wine reports, not by a
# signal) consults LOADSPLIT_PLATFORM.
LOADSPLIT_EXE="$exe" LOADSPLIT_HELD_EXE="$held" LOADSPLIT_RUNNER=wine LOADSPLIT_PLATFORM=windows \
  timeout 900 \
  "$linux_build/loadsplit_tests" --gtest_filter="$suites" \
  --gtest_output=xml:"$windows_build/wine-end-to-end.xml" </dev/null
# The harness makes its terminals as POSIX pseudo-terminals, which a program
# under Wine does not take for a console; these tests say so and skip.
ci_fail_on_skips "$windows_build/wine-end-to-end.xml" "end-to-end tests under Wine" \
  CommandLineRun.TerminalsAreShownUtf8UnlessTheirLocaleNamesAnotherCharset \
  LargeRun.LongRunOnATerminalShowsProgressInPlaceAndErasesIt \
  LargeRun.InterruptedRunOnATerminalErasesItsProgressLine

echo "== unit tests, cross-built, under Wine"
# Prints the folder GoogleTest for MinGW is installed in, building it first
# when this machine has not kept one for this GoogleTest and this compiler.
gtest_for_mingw() {
  local version compiler root dir tmp
  version=$(dpkg-query -W -f='${Version}' googletest | tr ':' '_')
  compiler=$(i686-w64-mingw32-g++-posix -dumpfullversion)
  root=${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/loadsplit-ci
  dir=$root/gtest-mingw-$version-gcc$compiler
  if [ -f "$dir/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "GoogleTest for MinGW: kept from an earlier run in $dir" >&2
  else
    echo "GoogleTest for MinGW: building it into $dir" >&2
    mkdir -p "$root"
    tmp=$(mktemp -d "$root/.building.XXXXXX")
    cmake -S /usr/src/googletest -B "$tmp/build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
      -DCMAKE_CXX_COMPILER=i686-w64-mingw32-g++-posix -DCMAKE_C_COMPILER=i686-w64-mingw32-gcc-posix \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
    cmake --build "$tmp/build" -j"$(nproc)" >/dev/null
    cmake --install "$tmp/build" --prefix "$tmp/install" >/dev/null
    # Whole or not at all: a run stopped half-way leaves only its .building folder.
    # (The installed CMake files find their folder from where they lie.)
    mv -T "$tmp/install" "$dir" 2>/dev/null || [ -f "$dir/lib/cmake/GTest/GTestConfig.cmake" ]
    rm -rf "$tmp"
  fi
  printf '%s\n' "$dir"
}
gtest=$(gtest_for_mingw)
# The program's own build folder, tests added: the library is compiled once.
cmake -S . -B "$windows_build" -DLOADSPLIT_TESTS=ON -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
cmake --build "$windows_build" -j"$(nproc)"
(cd "$windows_build" && timeout 900 wine ./loadsplit_tests.exe --gtest_output=xml:unit-tests.xml </dev/null)
ci_fail_on_skips "$windows_build/unit-tests.xml" "unit tests under Wine"
