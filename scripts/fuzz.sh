#!/usr/bin/env bash
# Builds the libFuzzer targets (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each, one after the
# other, for FUZZ_SECONDS seconds (default 60) over its seed corpus.
# Arguments name targets to run (default: all), e.g. scripts/fuzz.sh csv xlsx.
# New inputs collect in build-fuzz/fuzz/corpus/NAME; a finding is saved in
# build-fuzz/fuzz/findings/ and fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DLV_FUZZ=ON -DLV_BUILD_TESTS=OFF -DLV_BUILD_BENCH=OFF -DLV_BUILD_GUI=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target lv_fuzz_all
dir="$build/fuzz"
if [ $# -gt 0 ]; then names=("$@"); else
  names=()
  for f in "$dir"/fuzz_*; do [ -x "$f" ] && names+=("${f##*/fuzz_}"); done
fi
mkdir -p "$dir/findings" "$dir/logs"
failed=()
for name in "${names[@]}"; do
  mkdir -p "$dir/corpus/$name"
  log="$dir/logs/$name.log"
  start=$SECONDS
  # -timeout: one input running longer than 10 s is a hang.
  if "$dir/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/findings/$name-" "$dir/corpus/$name" "$dir/seeds/$name" >"$log" 2>&1; then
    result=ok
  else
    result=FEHLER
    failed+=("$name")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf 'fuzz %-18s %-6s %6ss %10s Läufe %6s/s\n' "$name" "$result" "$((SECONDS - start))" "${runs:-?}" "${rate:-?}"
  [ "$result" = ok ] || tail -n 60 "$log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: Befund bei ${failed[*]} (Eingaben in $dir/findings/)" >&2
  exit 1
fi
