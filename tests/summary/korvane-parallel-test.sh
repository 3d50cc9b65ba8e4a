#!/usr/bin/env bash
# Runs scripts/korvane-parallel on this machine: a run range split into chunks
# must leave one per-run line for every run and the best of all of them, the
# same as running the chunks one after the other; a bootstrap sample range
# split into chunks must give every sample once, which korvane-summary then
# combines. Exit status 77 (skipped) when GNU parallel is not installed.
# Arguments: WRAPPER KORVANE SUMMARY NETWORK_FILE WORK_DIR
set -euo pipefail

wrapper=$1 korvane=$2 summary=$3 network=$4 work=$5
if ! command -v parallel >/dev/null 2>&1; then
  echo "GNU parallel is not installed; skipping (scripts/setup installs it)"
  exit 77
fi

failures=0
check() {  # check DESCRIPTION COMMAND...
  local description=$1
  shift
  if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"
printf 'Model_Type\t1\nData_File\t%s\nData_Format\t0\nDelim\t1\nMax_Num_Of_EM_Iterations\t5\n' \
  "$network" > estimate.conf
export KORVANE=$korvane

# Runs 1..7 in chunks of 3: 1-3, 4-6, 7-7.
"$wrapper" --jobs 3 estimate 0 estimate.conf split 2 1 7 3
check "one per-run line for each of the runs 1..7" \
  test "$(cut -f1 split/modelICL_2_5_30.txt | sort -n | tr '\n' ' ')" = "1 2 3 4 5 6 7 "
best_of_runs=$(awk -F'\t' 'NR == 1 || $2 > best { best = $2 } END { printf "%.10g", best }' \
  split/modelICL_2_5_30.txt)
check "best-bound file holds the best of all runs ($best_of_runs)" \
  test "$(cat split/bestICL_2_5_30.txt)" = "$best_of_runs"
check "best-model file has the 12 labelled lines and 18 tau rows" \
  test "$(awk 'END { print NR }' split/bestModel_2_5_30.txt)" = 30
check "a log per chunk" test -s split/log_2_1-3.txt -a -s split/log_2_4-6.txt -a -s split/log_2_7-7.txt

# The same chunks run one by one give the same lines and the same best.
mkdir direct
for range in "1 3" "4 6" "7 7"; do
  # shellcheck disable=SC2086
  "$korvane" 0 estimate.conf direct 2 $range > /dev/null
done
check "per-run lines equal those of the chunks run one by one" \
  cmp -s <(sort -n split/modelICL_2_5_30.txt) <(sort -n direct/modelICL_2_5_30.txt)
check "best files equal those of the chunks run one by one" \
  cmp -s split/bestModel_2_5_30.txt direct/bestModel_2_5_30.txt

# A failing chunk (here all of them: no such network) makes the wrapper fail.
sed "s|$network|$work/missing-network.txt|" estimate.conf > broken.conf
status=0
"$wrapper" estimate 0 broken.conf broken 2 1 4 2 2> broken.err || status=$?
check "failed chunks give status 1 (got $status)" test "$status" -eq 1
check "the failure is reported" grep -q "2 chunk(s) failed" broken.err

status=0
"$wrapper" estimate 0 estimate.conf split 2 1 7 0 2> usage.err || status=$?
check "CHUNK 0 is a usage error" test "$status" -eq 2

# Bootstrap of the fitted model, samples 1..5 in chunks of 2: 1-2, 3-4, 5-5.
model=split/bestModel_2_5_30.txt
{ echo 18; echo 2; sed -n '2p;4p;6p;9p;11p' "$model"; } > fitted.txt
printf 'Model_Type\t2\nMax_Num_Of_EM_Iterations\t10\n' > boot.conf
"$wrapper" bootstrap 1 5 fitted.txt boot.conf boot 2
check "one estimates directory per chunk" \
  test "$(cd boot && echo */estimates)" = "1-2/estimates 3-4/estimates 5-5/estimates"
check "every sample refitted once" \
  test "$(cd boot && ls */estimates/parameters*.txt | tr '\n' ' ')" = \
  "1-2/estimates/parameters1.txt 1-2/estimates/parameters2.txt 3-4/estimates/parameters3.txt 3-4/estimates/parameters4.txt 5-5/estimates/parameters5.txt "
"$summary" bootstrap --fitted fitted.txt boot/*/estimates > boot-summary.tsv
check "the summary counts the five samples" \
  test "$(awk -F'\t' '$1 == "alpha[0]" { print $2 }' boot-summary.tsv)" = 5

status=0
"$wrapper" bootstrap 1 5 fitted.txt boot.conf boot 2 2> again.err || status=$?
check "a second bootstrap into the same OUTBASE is refused before any job" \
  test "$status" -eq 2 -a "$(ls boot/1-2/estimates/parameters*.txt | wc -l)" -eq 2
check "the refusal names the existing directory" grep -q "boot/1-2/samples exists" again.err

[ "$failures" -eq 0 ]
