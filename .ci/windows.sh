#!/usr/bin/env bash
# The Windows build: cross-compiles the static 32-bit loadsplit.exe with
# MinGW-w64 and runs the end-to-end tests of a Linux build against it under
# Wine, in a fresh Wine prefix, with no display and no terminal; then the unit
# tests, cross-built, under Wine as well.
#
#   bash .ci/windows.sh <linux-build-dir> [windows-build-dir]
#
# <linux-build-dir> holds the Linux loadsplit_tests; the Windows build goes to
# build-windows unless named. LOADSPLIT_WINDOWS_SUITES overrides the test filter.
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

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

packages=()
command -v cmake >/dev/null || packages+=(cmake)
command -v i686-w64-mingw32-g++ >/dev/null || packages+=(g++-mingw-w64-i686)
command -v wine >/dev/null || packages+=(wine)
installed wine32:i386 || packages+=(wine32)
# googletest's threads need the MinGW compiler with POSIX threads.
command -v i686-w64-mingw32-g++-posix >/dev/null || packages+=(g++-mingw-w64-i686-posix)
[ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
if [ ${#packages[@]} -gt 0 ]; then
  # wine32 is an i386 package, installable only once the architecture is known.
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
fi

echo "== Windows build (MinGW-w64, static, 32-bit)"
cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DLOADSPLIT_WERROR=ON
cmake --build "$windows_build" -j"$(nproc)"
exe=$windows_build/loadsplit.exe

# A DLL of MinGW's own would make Wine (and Windows) refuse to start the
# program with a bare exit code; say plainly which one it is instead.
foreign=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
  grep -viE '^(kernel32|msvcrt|user32|advapi32|ntdll)\.dll$' || true)
if [ -n "$foreign" ]; then
  echo "loadsplit.exe needs DLLs that Windows does not have: $foreign" >&2
  exit 1
fi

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
LOADSPLIT_EXE="$exe" LOADSPLIT_RUNNER=wine LOADSPLIT_PLATFORM=windows timeout 900 \
  "$linux_build/loadsplit_tests" --gtest_filter="$suites" </dev/null

echo "== unit tests, cross-built, under Wine"
posix_cxx=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake"
  -DCMAKE_CXX_COMPILER=i686-w64-mingw32-g++-posix -DCMAKE_C_COMPILER=i686-w64-mingw32-gcc-posix
  -DCMAKE_BUILD_TYPE=Release)
cmake -S /usr/src/googletest -B "$windows_build/googletest" "${posix_cxx[@]}" \
  -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
cmake --build "$windows_build/googletest" -j"$(nproc)" >/dev/null
cmake --install "$windows_build/googletest" --prefix "$windows_build/googletest-install" >/dev/null
cmake -S . -B "$windows_build/unit-tests" "${posix_cxx[@]}" -DLOADSPLIT_TESTS=ON -DLOADSPLIT_WERROR=ON \
  -DGTest_DIR="$windows_build/googletest-install/lib/cmake/GTest"
cmake --build "$windows_build/unit-tests" -j"$(nproc)"
(cd "$windows_build/unit-tests" && timeout 900 wine ./loadsplit_tests.exe </dev/null)
