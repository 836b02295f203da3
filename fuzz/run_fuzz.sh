#!/usr/bin/env bash
# Builds the loads-file fuzzer with clang under address and undefined-behaviour
# sanitizers and runs it for a bounded time on a copy of the seed corpus in
# tests/corpus (every seed, old crashes included, is replayed first). Fails on
# any finding, leaving the input that caused it in the build folder.
#
#   bash fuzz/run_fuzz.sh [build-dir]      (default /tmp/loadsplit-fuzz)
#
# FUZZ_SECONDS (default 60) sets the fuzzing time; FUZZ_JOBS (default 1)
# runs that many fuzzers side by side on the same corpus copy.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-/tmp/loadsplit-fuzz}" && cd "${1:-/tmp/loadsplit-fuzz}" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}

# libFuzzer's runtime comes in a package of its own, one per clang version.
has_fuzzer_runtime() {
  [ -f "$(clang++ -print-runtime-dir 2>/dev/null)/libclang_rt.fuzzer-x86_64.a" ]
}
packages=()
command -v cmake >/dev/null || packages+=(cmake)
if ! command -v clang++ >/dev/null; then
  packages+=(clang libclang-rt-14-dev)
elif ! has_fuzzer_runtime; then
  packages+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
fi
if [ ${#packages[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
fi

echo "== fuzzer build (clang, libFuzzer, address and undefined-behaviour sanitizers)"
cmake -S "$repo" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLOADSPLIT_SANITIZE=ON -DLOADSPLIT_FUZZ=ON -DLOADSPLIT_TESTS=OFF -DLOADSPLIT_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target loads_fuzzer

# New inputs go to a copy, so the repository's corpus stays as it is; the
# fuzzer's own temporary folders go where this script removes them.
corpus="$build/corpus"
work="$build/fuzz-tmp"
artifacts="$build/artifacts"
rm -rf "$corpus" "$work" "$artifacts"
mkdir -p "$corpus" "$work" "$artifacts"
cp "$repo"/tests/corpus/* "$corpus"/
log="$build/fuzz.log"

echo "== fuzzing for ${seconds} s on $(ls "$corpus" | wc -l) seeds"
status=0
(cd "$work" && TMPDIR="$work" \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/fuzz/loads_fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=20 -dict="$repo/fuzz/loads.dict" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    $([ "$jobs" -gt 1 ] && echo "-fork=$jobs") "$corpus") >"$log" 2>&1 || status=$?
rm -rf "$work"

# The last status line carries the coverage; the final statistics the executions.
grep -E '^#[0-9]+' "$log" | tail -n 1 || true
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
execs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
# Side by side (FUZZ_JOBS > 1) there are no final statistics; the status lines count instead.
[ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
echo "fuzzer: ${execs:-?} executions in ${seconds} s, coverage ${cov:-?} (edges, features)"

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
  echo "fuzzer FAILED (status $status); the end of its log ($log):" >&2
  tail -n 60 "$log" >&2
  echo "inputs that failed (copy each into tests/corpus once it is fixed):" >&2
  ls -l "$artifacts" >&2
  exit 1
fi
echo "fuzzer passed"
