#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for the given
# seconds on a copy of its seed corpus in a scratch folder. Fails when any
# target finds a crash, a sanitizer report or a broken invariant; the input
# that did it is kept in the scratch folder and its path printed.
#
#   tools/fuzz.sh [seconds-per-target]     default 300
#   FUZZ_JOBS=n      targets run n at a time (default 1)
#   FUZZ_TARGETS="a b"  only these targets (names without _fuzz)
#   FUZZ_CXX=...     the clang++ to use (default clang++-16, else clang++)
#   FUZZ_KEEP=dir    the scratch folder (default a new one under /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
jobs="${FUZZ_JOBS:-1}"
targets="${FUZZ_TARGETS:-text_to_number line_fields response_file file_name data_list line_editor csv_table norms table_scan stat_file workbook content_kind}"
cxx="${FUZZ_CXX:-$(command -v clang++-16 || command -v clang++ || true)}"
if [ -z "$cxx" ]; then
  echo "fuzz: no clang++ found (bash tools/install-deps.sh --fuzz installs it)" >&2
  exit 1
fi

cmake -S . -B build-fuzz -DSCL90_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets > /dev/null

scratch="${FUZZ_KEEP:-$(mktemp -d /tmp/scl90-fuzz-XXXXXX)}"
mkdir -p "$scratch"
echo "fuzz: $seconds s per target, $jobs at a time, scratch folder $scratch"

run_target() {
  local name="$1" dir="$scratch/$1"
  rm -rf "$dir" && mkdir -p "$dir/corpus" "$dir/artifacts"
  cp fuzz/corpus/"$name"/* "$dir/corpus/" 2>/dev/null || true
  local status=0 extra=()
  # A key stream of 1024 keys types every line the editor can hold, several times over.
  [ "$name" = line_editor ] && extra=(-max_len=1024)
  # -timeout: a single input that runs this long is a hang, and a finding.
  build-fuzz/fuzz/"$name"_fuzz "$dir/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "${extra[@]}" > "$dir/log" 2>&1 || status=$?
  echo "$status" > "$dir/status"
}

running=0
for name in $targets; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-16s %8s %12s %8s %8s  %s\n' target seconds executions corpus cov result
for name in $targets; do
  dir="$scratch/$name"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  if [ "$(cat "$dir/status")" = 0 ]; then
    result=ok
  else
    failed=1
    result="FAILED: $(ls "$dir"/artifacts/* 2>/dev/null | head -1) (log $dir/log)"
  fi
  printf '%-16s %8s %12s %8s %8s  %s\n' "$name" "$seconds" "${execs:-?}" "$corpus" "${cov:-?}" "$result"
done
# The end of each failed target's log, for a run whose scratch folder is gone with its machine.
for name in $targets; do
  [ "$(cat "$scratch/$name/status")" = 0 ] && continue
  echo "--- $name: the end of its log" >&2
  tail -n 40 "$scratch/$name/log" >&2
done
exit "$failed"
