#!/usr/bin/env bash
# A fuzzing campaign: every fuzz target (or those named) runs for a while from its seed corpus, one
# process and one worker each, from a fixed seed and with the options of the test command's replay,
# several targets at a time. New inputs go to a scratch corpus per target and findings (crash-,
# leak-, timeout-, oom-, slow-unit- files) beside it; the seed corpora stay as they are.
#
#   bash fuzz/campaign.sh [-t seconds] [-j targets at a time] [-s seed] [-b bin folder] [-c corpora] [-o out folder] [target...]
#
# Without -b it first builds the fuzz tree build/fuzz as scripts/test.sh does; with -b it runs the
# fuzz_* programs of that folder (older builds, for comparisons). The seeds come from fuzz/corpus,
# or from the folder of corpora given with -c (one folder a target, as in fuzz/corpus). Prints the machine's load before
# and after, and a line per target: executions, executions a second, edges (cov), features (ft),
# inputs added and findings. The lead's campaign: bash fuzz/campaign.sh -t 600 -j 4
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600 parallel=4 seed=1 bin="" corpora=fuzz/corpus out=""
while getopts "t:j:s:b:c:o:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    s) seed=$OPTARG ;;
    b) bin=$OPTARG ;;
    c) corpora=$OPTARG ;;
    o) out=$OPTARG ;;
    *) grep -m1 '^#   bash' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if [[ -z $bin ]]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_FUZZ=ON -DKQ_SANITIZE=ON \
    -DKQ_UNITY_BUILD=ON -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null
  cmake --build build/fuzz --parallel 4 --target kq_fuzz_targets >/dev/null
  bin=build/fuzz/bin
fi
out=${out:-$(mktemp -d /tmp/kq_fuzz_campaign_XXXXXX)}
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for corpus in "$corpora"/*/; do targets+=("$(basename "$corpus")"); done
fi

# As in scripts/test.sh: the sanitizer runtimes' guess about thread-local storage is switched off,
# and fontconfig's caches, kept until the process ends, are no leak.
export ASAN_OPTIONS="intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"

run() {
  local target=$1 folder=$out/$1
  mkdir -p "$folder/corpus"
  "$bin/fuzz_$target" -seed="$seed" -max_total_time="$seconds" -max_len=131072 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$folder/" "$folder/corpus" "$corpora/$target" >"$folder/log" 2>&1 || true
}

echo "load before: $(uptime)"
running=0
for target in "${targets[@]}"; do
  if ((running >= parallel)); then
    wait -n
    running=$((running - 1))
  fi
  run "$target" &
  running=$((running + 1))
done
wait
echo "load after:  $(uptime)"

printf '%-20s %12s %8s %7s %7s %6s  %s\n' target executions exec/s cov ft added findings
for target in "${targets[@]}"; do
  log=$out/$target/log
  final() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  status=$(grep -E '^#[0-9]+' "$log" | tail -1)
  findings=$(cd "$out/$target" && ls -d crash-* leak-* timeout-* oom-* slow-unit-* 2>/dev/null | tr '\n' ' ' || true)
  printf '%-20s %12s %8s %7s %7s %6s  %s\n' "$target" "$(final number_of_executed_units)" \
    "$(final average_exec_per_sec)" "$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")" \
    "$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")" "$(final new_units_added)" "${findings:-none}"
done
echo "logs, new inputs and findings: $out"
