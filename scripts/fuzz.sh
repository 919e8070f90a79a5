#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer + UBSan) and runs each on its seeds for
# SECONDS (default 300; CI runs 30). Findings go to build/fuzz/artifacts/, the grown corpora to build/fuzz/corpus/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   targets: list_file answers shared_data scenario
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(list_file answers shared_data scenario); fi

bash scripts/install-deps.sh
# As scripts/test.sh: unity files only when asked for.
unity="${ORBILAN_UNITY:-OFF}"
cmake --preset fuzz -DCMAKE_UNITY_BUILD="$unity" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

out=build/fuzz
mkdir -p "$out/artifacts" "$out/seeds/list_file"
# List-file seeds are written by the build itself, so they always have the current format.
"$out/fuzz/make_list_seeds" "$out/seeds/list_file"

status=0
summary=()
for t in "${targets[@]}"; do
  seeds="fuzz/corpus/$t"
  [ "$t" = list_file ] && seeds="$out/seeds/list_file"
  mkdir -p "$out/corpus/$t"
  log="$out/$t.log"
  echo "== fuzz_$t for ${seconds} s"
  if ! ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$out/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" "$seeds" >"$log" 2>&1; then
    status=1
    tail -40 "$log"
    summary+=("fuzz_$t: FAILED, see $log and $out/artifacts/")
    continue
  fi
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -E '^#[0-9]+\s+DONE' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -1)
  units=$(ls "$out/corpus/$t" | wc -l)
  summary+=("fuzz_$t: $runs executions, $cov, corpus $units inputs")
done
printf '%s\n' "${summary[@]}"
exit $status
