#!/usr/bin/env bash
# The packages: builds the Debian package from a configured Linux build,
# builds it again in a second build folder and checks that the two are the
# same bytes, checks it with lintian, installs it, runs the installed program
# on four loads and compares its result file byte for byte, and removes it
# again. Then, where MinGW-w64 is present or can be installed, the Windows
# zip, from the Windows build that .ci/windows.sh uses as well.
#
#   bash .ci/package.sh <linux-build-dir> [windows-build-dir]
#
# Needs root (apt-get, dpkg -i). The Windows build goes to build-windows
# unless named. File times in both packages are the commit's
# (SOURCE_DATE_EPOCH, unless set already).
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

source .ci/lib.sh
# shellcheck disable=SC2046 # package names, split on purpose
ci_install $(ci_missing_for_package)
ci_source_date_epoch "$source_dir"
echo "file times: SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC)"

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

# The same commit built again, in a folder of another name, must give the
# same package: nothing of the build folder, the clock or the order of files
# may reach it.
echo "== the Debian package once more, from a second build folder"
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
again=$work/build-again
cmake -S . -B "$again" -DLOADSPLIT_TESTS=OFF \
  -DCMAKE_BUILD_TYPE="$(cache_value CMAKE_BUILD_TYPE)" \
  -DCMAKE_CXX_COMPILER="$(cache_value CMAKE_CXX_COMPILER)" \
  -DLOADSPLIT_SANITIZE="$(cache_value LOADSPLIT_SANITIZE)" \
  -DLOADSPLIT_WERROR="$(cache_value LOADSPLIT_WERROR)" >/dev/null
cmake --build "$again" -j"$(nproc)" >/dev/null
(cd "$again" && cpack -G DEB >/dev/null)
if ! cmp "$deb" "$again/$(basename "$deb")"; then
  echo "package.sh: two builds of one commit gave different packages:" >&2
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again/$(basename "$deb")") >&2 || true
  exit 1
fi
echo "reproducible: both builds give $(sha256sum "$deb" | cut -c1-16)... ($(basename "$deb"))"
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
for page in doc/loadsplit.1 doc/loadsplit.ru.1; do
  if ! grep -q "^\.TH .* \"loadsplit $version\"" "$page"; then
    echo "package.sh: the .TH line of $page does not name loadsplit $version" >&2
    exit 1
  fi
done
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
# The package documents the program for its user; the developer's README.md
# stays in the sources.
cmp doc/README.user /usr/share/doc/loadsplit/README || {
  echo "package.sh: /usr/share/doc/loadsplit/README is not doc/README.user" >&2
  exit 1
}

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
  # The Russian page is UTF-8 and says so in its first line, which man reads.
  man --warnings -l /usr/share/man/ru/man1/loadsplit.1.gz >/dev/null
fi

dpkg -r loadsplit
installed_here=no
if [ -e "$program" ]; then
  echo "package.sh: $program still there after dpkg -r" >&2
  exit 1
fi

echo "== Windows zip"
# shellcheck disable=SC2046 # package names, split on purpose
if ! ci_install $(ci_missing_for_windows_build); then
  echo "MinGW-w64 is not installable here: no Windows zip"
  exit 0
fi
ci_windows_program "$source_dir" "$windows_build"
rm -f "$windows_build"/loadsplit-*.zip
(cd "$windows_build" && cpack -G ZIP)
zips=("$windows_build"/loadsplit-*.zip)
if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
  echo "package.sh: expected one loadsplit-<version>-win32.zip in $windows_build" >&2
  exit 1
fi
zip=${zips[0]}
# The zip of one build, packed twice, is the same bytes too.
cp "$zip" "$work/first.zip"
(cd "$windows_build" && cpack -G ZIP >/dev/null)
cmp "$work/first.zip" "$zip" || {
  echo "package.sh: packing the zip twice gave different bytes" >&2
  exit 1
}
top=$(basename "$zip" .zip)
cmake -E tar tf "$zip" | sort >"$work/zip-list"
cat "$work/zip-list"
texts=(README.txt:doc/README-windows.txt COPYRIGHT.txt:doc/copyright
  THIRD-PARTY.txt:doc/third-party-windows.txt)
for entry in loadsplit.exe "${texts[@]%%:*}"; do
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
# Each text is its source with the version filled in and CR LF line ends;
# README.txt, Russian and English, starts with UTF-8's byte order mark, so
# that Notepad shows it right on a Windows of any language.
bom=$'\xef\xbb\xbf'
if [ "$(head -c 3 "$work/zip/$top/README.txt")" != "$bom" ]; then
  echo "package.sh: README.txt in the zip does not start with a UTF-8 byte order mark" >&2
  exit 1
fi
for text in "${texts[@]}"; do
  got=$work/zip/$top/${text%%:*}
  if LC_ALL=C grep -qv $'\r$' "$got"; then
    echo "package.sh: ${text%%:*} in the zip has lines that do not end in CR LF" >&2
    exit 1
  fi
  if ! cmp <(sed "s/@PROJECT_VERSION@/$version/g" "${text#*:}") \
    <(tr -d '\r' <"$got" | LC_ALL=C sed "1s/^$bom//"); then
    echo "package.sh: ${text%%:*} in the zip is not ${text#*:}" >&2
    exit 1
  fi
done
echo "Windows zip: $zip (texts in CR LF, README.txt in UTF-8 with a byte order mark)"
