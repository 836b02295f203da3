#!/usr/bin/env bash
# The packages: builds the Debian package from a configured Linux build,
# checks it with lintian, installs it, runs the installed program on four
# loads and compares its result file byte for byte, and removes it again.
# Then, where MinGW-w64 is present or can be installed, the Windows zip.
#
#   bash .ci/package.sh <linux-build-dir> [windows-build-dir]
#
# Needs root (apt-get, dpkg -i). The Windows build goes to build-windows
# unless named.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: bash .ci/package.sh <configured linux-build-dir> [windows-build-dir]" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "package.sh: installing the package needs root" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
windows_build=${2:-}
if [ -n "$windows_build" ]; then
  mkdir -p "$windows_build"
  windows_build=$(cd "$windows_build" && pwd)
fi
cd "$(dirname "$0")/.."
source_dir=$PWD
windows_build=${windows_build:-$source_dir/build-windows}

packages=()
command -v lintian >/dev/null || packages+=(lintian)
command -v dpkg-shlibdeps >/dev/null || packages+=(dpkg-dev)
command -v iconv >/dev/null || packages+=(libc-bin)
if [ ${#packages[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
fi

work=$(mktemp -d)
installed_here=no
cleanup() {
  if [ "$installed_here" = yes ]; then dpkg -r loadsplit >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== Debian package"
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/loadsplit_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/loadsplit_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package.sh: expected one loadsplit_<version>_<arch>.deb in $build" >&2
  exit 1
fi
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
if [ "$(basename "$deb")" != "loadsplit_${version}_${arch}.deb" ]; then
  echo "package.sh: $(basename "$deb") is not named loadsplit_${version}_${arch}.deb" >&2
  exit 1
fi
changelog_version=$(dpkg-parsechangelog -l doc/changelog -S Version)
if [ "$changelog_version" != "$version" ]; then
  echo "package.sh: doc/changelog is at $changelog_version, the package at $version" >&2
  exit 1
fi
if ! grep -q "^\.TH .* \"loadsplit $version\"" doc/loadsplit.1; then
  echo "package.sh: the .TH line of doc/loadsplit.1 does not name loadsplit $version" >&2
  exit 1
fi
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"

echo "== lintian"
# Errors fail the run. Every tag down to the pedantic ones is shown; the one
# expected, and why, is noted in cmake/packaging.cmake.
lintian_status=0
lintian --fail-on error --display-info --pedantic "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian" || true
if [ "$lintian_status" -ne 0 ]; then
  echo "package.sh: lintian reports errors (status $lintian_status)" >&2
  exit 1
fi

echo "== the installed program"
dpkg -i "$deb"
installed_here=yes
program=/usr/bin/loadsplit
[ -x "$program" ] || { echo "package.sh: $program missing after dpkg -i" >&2; exit 1; }

# One run in the current folder on base name $1, with no terminal, so that
# the closing key wait ends at once.
run_installed() {
  setsid --wait "$program" "$1" </dev/null
}

mkdir "$work/run"
printf '4\n1.000\n2.000\n3.000\n4.000\n' >"$work/run/d.txt"
status=0
(cd "$work/run" && run_installed d >"$work/stdout" 2>"$work/stderr") || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/stderr" ]; then
  echo "package.sh: the installed program ended with status $status; standard error:" >&2
  iconv -f cp866 -t utf-8 "$work/stderr" >&2 || cat "$work/stderr" >&2
  exit 1
fi
if [ -e "$work/run/outdos" ]; then
  echo "package.sh: the scratch file outdos was left behind" >&2
  exit 1
fi
# The expected result is kept readable (UTF-8, LF, the running time as "#");
# the program writes CP1251 with CR LF, and its running time varies.
iconv -f utf-8 -t cp1251 tests/packaging/four-loads-allold.txt | sed 's/$/\r/' >"$work/expected"
time_line=$(printf 'Время выполнения (c) = ' | iconv -f utf-8 -t cp1251)
LC_ALL=C sed "s/^\\(${time_line}\\)[0-9.]*\\r\$/\\1#\\r/" "$work/run/dallold.txt" >"$work/got"
if ! cmp "$work/expected" "$work/got"; then
  echo "package.sh: dallold.txt differs from tests/packaging/four-loads-allold.txt:" >&2
  diff <(iconv -f cp1251 -t utf-8 "$work/expected") <(iconv -f cp1251 -t utf-8 "$work/got") >&2 || true
  exit 1
fi
echo "result file: as expected, byte for byte"
if command -v man >/dev/null; then
  man --warnings -l /usr/share/man/man1/loadsplit.1.gz >/dev/null
fi

dpkg -r loadsplit
installed_here=no
if [ -e "$program" ]; then
  echo "package.sh: $program still there after dpkg -r" >&2
  exit 1
fi

echo "== Windows zip"
if ! command -v i686-w64-mingw32-g++-posix >/dev/null; then
  if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq g++-mingw-w64-i686-posix; }; then
    echo "MinGW-w64 is not installable here: no Windows zip"
    exit 0
  fi
fi
cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DLOADSPLIT_TESTS=OFF
cmake --build "$windows_build" -j"$(nproc)"
rm -f "$windows_build"/loadsplit-*.zip
(cd "$windows_build" && cpack -G ZIP)
zips=("$windows_build"/loadsplit-*.zip)
if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
  echo "package.sh: expected one loadsplit-<version>-win32.zip in $windows_build" >&2
  exit 1
fi
zip=${zips[0]}
top=$(basename "$zip" .zip)
cmake -E tar tf "$zip" | sort >"$work/zip-list"
cat "$work/zip-list"
for entry in loadsplit.exe README.md COPYRIGHT.txt; do
  grep -qx "$top/$entry" "$work/zip-list" || {
    echo "package.sh: $(basename "$zip") lacks $top/$entry" >&2
    exit 1
  }
done
mkdir "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$zip")
[ "$(head -c 2 "$work/zip/$top/loadsplit.exe")" = MZ ] || {
  echo "package.sh: loadsplit.exe in the zip is not a Windows program" >&2
  exit 1
}
cmp README.md "$work/zip/$top/README.md"
echo "Windows zip: $zip"
