# shellcheck shell=bash
# Shared by .ci/run, .ci/package.sh and .ci/windows.sh (sourced, not run):
# what each stage needs installed, one install step, ctest with a time bound
# and a check for skipped tests, and the Windows build every stage shares.
#
# Each stage's list is the packages it lacks on this machine, so a script run
# alone installs its own, and .ci/run installs all of them in one go first;
# apt-get update runs only when something is missing.

ci_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# The README's test command and the sanitizer build.
ci_missing_for_tests() {
  command -v cmake >/dev/null || echo cmake
  command -v g++ >/dev/null || echo g++
  [ -f /usr/include/gtest/gtest.h ] || echo libgtest-dev
}

# fuzz/run_fuzz.sh: clang and libFuzzer's runtime, which comes in a package of
# its own for each clang version. (The script checks the same by itself.)
ci_missing_for_fuzz() {
  command -v cmake >/dev/null || echo cmake
  if ! command -v clang++ >/dev/null; then
    echo clang libclang-rt-14-dev
  elif [ ! -f "$(clang++ -print-runtime-dir 2>/dev/null)/libclang_rt.fuzzer-x86_64.a" ]; then
    echo "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
  fi
}

# .ci/package.sh: the Debian package (dpkg-shlibdeps, lintian), its run
# (iconv), the commit's time (git); its Windows zip needs the Windows build
# below, which it leaves out, with a note, where MinGW-w64 cannot be had.
ci_missing_for_package() {
  command -v cmake >/dev/null || echo cmake
  command -v git >/dev/null || echo git
  command -v lintian >/dev/null || echo lintian
  command -v dpkg-shlibdeps >/dev/null || echo dpkg-dev
  command -v iconv >/dev/null || echo libc-bin
  command -v gzip >/dev/null || echo gzip
}

# The Windows program: MinGW-w64 with POSIX threads (std::thread), whose
# binutils bring windres and objdump.
ci_missing_for_windows_build() {
  command -v i686-w64-mingw32-g++-posix >/dev/null || echo g++-mingw-w64-i686-posix
  command -v i686-w64-mingw32-windres >/dev/null || echo binutils-mingw-w64-i686
}

# .ci/windows.sh: the Windows program, Wine (32-bit) and GoogleTest's sources.
ci_missing_for_windows() {
  command -v cmake >/dev/null || echo cmake
  ci_missing_for_windows_build
  command -v wine >/dev/null || echo wine
  ci_installed wine32:i386 || echo wine32
  [ -f /usr/src/googletest/CMakeLists.txt ] || echo googletest
}

# Installs the packages named (duplicates allowed); nothing, not even
# apt-get update, when none is named.
ci_install() {
  local packages
  mapfile -t packages < <(printf '%s\n' "$@" | sed '/^$/d' | sort -u)
  [ ${#packages[@]} -gt 0 ] || return 0
  echo "installing: ${packages[*]}"
  # wine32 is an i386 package, installable only once the architecture is known.
  if printf '%s\n' "${packages[@]}" | grep -qx wine32 &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
}

# The tests whose code starts threads, as a ctest pattern: the thread
# sanitizer's stage runs these.
ci_threaded_tests='^(Listing|ListingSink|MeetInTheMiddleTest|SumSearchTest|SubsetTable|PartnerWalks|Progress[A-Za-z]*|TerminalLine[A-Za-z]*|RedrawnLine|OutputOfARun|OutputOverFaults|QuarterCount|ManyLoads)\.'

# Every ctest call: a bound per test far above the slowest (some 40 s under
# the sanitizers), so a hung test fails the run instead of stalling it.
ci_test_timeout=600

# Tests that may skip themselves where CI runs (as root, Wine present). Any
# other skip fails the run: a test that cannot do its check here checks
# nothing anywhere CI vouches for.
# None today: a test that catches a run at a stage holds it there, whatever
# the speed of the machine.
ci_allowed_skips=()

# Prints the skipped tests of a JUnit file from ctest --output-junit (a test
# whose output matched its SKIP_REGULAR_EXPRESSION, which gtest_discover_tests
# sets to GoogleTest's "[  SKIPPED ]", is status="notrun" there) or of an XML
# file from a GoogleTest binary's --gtest_output=xml (result="skipped"), as
# Suite.Test.
ci_skipped_tests() {
  local line name class
  grep -o '<testcase [^>]*>' "$1" | grep -E 'status="(skipped|notrun)"|result="skipped"' |
    while IFS= read -r line; do
      name=$(sed -E 's/.* name="([^"]*)".*/\1/' <<<"$line")
      class=$(sed -nE 's/.*classname="([^"]*)".*/\1/p' <<<"$line")
      # ctest names the test in full in both; GoogleTest splits suite and test.
      if [ -n "$class" ] && [ "$class" != "$name" ]; then name=$class.$name; fi
      printf '%s\n' "$name"
    done
}

# ci_fail_on_skips <xml> <what ran> [test that may also skip here]...
ci_fail_on_skips() {
  local xml=$1 what=$2 test allowed unexpected=()
  shift 2
  [ -s "$xml" ] || { echo "$what: no test report in $xml" >&2; return 1; }
  while IFS= read -r test; do
    allowed=no
    for name in "${ci_allowed_skips[@]}" "$@"; do
      [ "$test" = "$name" ] && allowed=yes
    done
    if [ "$allowed" = yes ]; then
      echo "$what: skipped, as it may here: $test"
    else
      unexpected+=("$test")
    fi
  done < <(ci_skipped_tests "$xml")
  if [ ${#unexpected[@]} -gt 0 ]; then
    echo "$what: these tests skipped themselves, but must run where CI runs (as root, Wine present):" >&2
    printf '  %s\n' "${unexpected[@]}" >&2
    echo "(the reason each gave is in its output; a test that may skip here goes into ci_allowed_skips in .ci/lib.sh, with why)" >&2
    return 1
  fi
}

# ci_ctest <build-dir> [ctest option]...: the tests of a build, bounded in
# time, failing on a skip that is not allowed.
ci_ctest() {
  local dir status=0
  dir=$(cd "$1" && pwd)
  shift
  rm -f "$dir/ctest-junit.xml"
  ctest --test-dir "$dir" --output-on-failure --timeout "$ci_test_timeout" \
    --output-junit "$dir/ctest-junit.xml" "$@" || status=$?
  [ "$status" -eq 0 ] || return "$status"
  ci_fail_on_skips "$dir/ctest-junit.xml" "ctest in $dir"
}

# The commit's time, for every file time in the packages (see
# cmake/packaging.cmake); a tree that is no git checkout keeps what it is given.
ci_source_date_epoch() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$1" log -1 --format=%ct)
  fi
  export SOURCE_DATE_EPOCH
}

# ci_windows_program <source-dir> <windows-build-dir> [target]...: configures
# the Windows build there unless it is already a MinGW build, and builds
# loadsplit.exe, and the targets named with it (windows.sh: loadsplit_held,
# the program the end-to-end tests hold at a write). package.sh (the zip) and
# windows.sh (the tests under Wine) share the folder, so the program is
# configured and compiled once; windows.sh adds the tests.
ci_windows_program() {
  local source=$1 build=$2
  shift 2
  if ! grep -qs '^CMAKE_TOOLCHAIN_FILE:.*mingw-i686\.cmake$' "$build/CMakeCache.txt"; then
    cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DLOADSPLIT_WERROR=ON
  fi
  cmake --build "$build" -j"$(nproc)" --target loadsplit "$@"
  ci_check_windows_program "$build/loadsplit.exe"
}

# What loadsplit.exe must be: only DLLs every Windows has (a DLL of MinGW's
# own would make Windows, and Wine, refuse to start it with a bare exit code),
# large-address-aware (4 GB on 64-bit Windows instead of 2), and carrying its
# version information (a VERSIONINFO resource, type 16).
ci_check_windows_program() {
  local exe=$1 headers foreign
  headers=$(i686-w64-mingw32-objdump -p "$exe")
  foreign=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" |
    grep -viE '^(kernel32|msvcrt|user32|advapi32|ntdll)\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "loadsplit.exe needs DLLs that Windows does not have: $foreign" >&2
    return 1
  fi
  if ! grep -qx $'\tlarge address aware' <<<"$headers"; then
    echo "loadsplit.exe is not linked large-address-aware" >&2
    return 1
  fi
  if ! sed -n '/^The .rsrc Resource Directory section:/,$p' <<<"$headers" |
    grep -qE '^[0-9a-f]+ {3}Entry: ID: 0x0*10,'; then
    echo "loadsplit.exe carries no version resource" >&2
    return 1
  fi
  echo "loadsplit.exe: system DLLs only, large-address-aware, version resource present"
}
