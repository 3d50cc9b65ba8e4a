#!/usr/bin/env bash
# Runs scripts/korvane-parallel on this machine: a run range split into chunks
# must leave one per-run line for every run and the best of all of them, the
# same as running the chunks one after the other; a bootstrap sample range
# split into chunks must give every sample once, which korvane-summary then
# combines. Also: the logs are named by the whole suffix of the result files
# and the range, each job gets its share of the cores, and failed chunks are
# named with their status and log, even when korvane never started.
# Exit status 77 (skipped) when GNU parallel is not installed.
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
check "a log per chunk, named by the suffix and the range" \
  test -s split/log_2_5_30_1-3.txt -a -s split/log_2_4-6.txt -o -s split/log_2_5_30_4-6.txt -a -s split/log_2_5_30_7-7.txt
check "a chunk's log holds its standard error too" \
  grep -q "^Convergence account of 3 runs" split/log_2_5_30_1-3.txt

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

# A second study into the same directory (other limits) keeps the first's logs.
cp split/log_2_5_30_1-3.txt first-study-log.txt
printf 'Max_Num_Of_EM_Iterations\t6\nMax_Num_Of_E_Steps\t4\n' | cat estimate.conf - > second.conf
"$wrapper" --jobs 3 estimate 0 second.conf split 2 1 7 3 2> second.err
check "the second study's logs beside the first's, which are unchanged" \
  test -s split/log_2_6_4_1-3.txt -a -s split/log_2_6_4_7-7.txt -a -s split/log_2_5_30_7-7.txt
check "the first study's log is unchanged" cmp -s first-study-log.txt split/log_2_5_30_1-3.txt
check "one line of account at the end" \
  grep -Eq '^korvane-parallel: 3 of 3 chunks done, 0 failed, [0-9]+\.[0-9] s elapsed$' second.err

# The suffix of the log names is read from the configuration as korvane reads
# it: each case's log must carry the suffix of the result files korvane wrote.
suffix_case() {  # suffix_case NAME CONFIGURATION-LINES
  local name=$1 dir="suffix-$1"
  { cat estimate.conf; printf '%b' "$2"; } > "$dir.conf"
  "$wrapper" estimate 0 "$dir.conf" "$dir" 1 1 1 1 2> /dev/null
  local result log
  result=$(cd "$dir" && ls modelICL_*.txt | sed 's/^modelICL_//; s/\.txt$//')
  log=$(cd "$dir" && ls log_*.txt | sed 's/^log_//; s/_1-1\.txt$//')
  check "suffix of the log name: $name (results $result, log $log)" test -n "$result" -a "$result" = "$log"
}
suffix_case "defaults" 'Max_Num_Of_EM_Iterations_unknown\t3\n'
suffix_case "the later line wins, runs of tabs" \
  'Max_Num_Of_E_Steps\t9\n\tMax_Num_Of_E_Steps\t\t4\t\tignored\n'
suffix_case "a leading number, blanks and a carriage return" \
  'Max_Num_Of_EM_Iterations\t +3x\r\nMax_Num_Of_E_Steps\t12\r\n'
suffix_case "a value that is no number reads as 0" 'Max_Num_Of_E_Steps\tnone\n'

# Each job's share of the cores: a stand-in for korvane reports the
# KORVANE_THREADS it was given.
cores=$(nproc)
printf '#!/bin/sh\necho "threads=$KORVANE_THREADS"\n' > fake-korvane
chmod +x fake-korvane
share() {  # share JOBS CHUNKS: the threads each job should get
  local jobs=$1
  [ "$jobs" -le "$2" ] || jobs=$2
  local threads=$((cores / jobs))
  [ "$threads" -ge 1 ] || threads=1
  echo "$threads"
}
threads_case() {  # threads_case NAME EXPECTED LAST_RUN [ENVIRONMENT...] -- OPTIONS...
  local name=$1 expected=$2 last=$3 dir="threads-$4"
  shift 4
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  env "${environment[@]}" KORVANE="$work/fake-korvane" "$wrapper" "$@" \
    estimate 0 estimate.conf "$dir" 2 1 "$last" 1 2> /dev/null
  local seen
  seen=$(cat "$dir"/log_*.txt | sort -u | tr '\n' ' ')
  check "threads per job: $name ($seen)" test "$seen" = "threads=$expected "
}
half=$((cores / 2)); [ "$half" -ge 1 ] || half=1
threads_case "--jobs 2 of 4 chunks" "$(share 2 4)" 4 jobs2 -u KORVANE_THREADS -- --jobs 2
threads_case "one job per core (default), 4 chunks" "$(share "$cores" 4)" 4 default -u KORVANE_THREADS --
threads_case "--jobs 50% of the cores, 4 chunks" "$(share "$half" 4)" 4 half -u KORVANE_THREADS -- --jobs 50%
threads_case "--jobs +2, 4 chunks" "$(share $((cores + 2)) 4)" 4 plus -u KORVANE_THREADS -- --jobs +2
threads_case "KORVANE_THREADS set by the user" 3 4 user KORVANE_THREADS=3 -- --jobs 2

# A failing chunk (here all of them: no such network) makes the wrapper fail,
# naming each chunk, its status and its log, which holds korvane's message.
sed "s|$network|$work/missing-network.txt|" estimate.conf > broken.conf
status=0
"$wrapper" estimate 0 broken.conf broken 2 1 4 2 2> broken.err || status=$?
check "failed chunks give status 1 (got $status)" test "$status" -eq 1
for range in 1-2 3-4; do
  check "failed chunk $range named with its status and log" grep -Fxq \
    "korvane-parallel: chunk $range failed with exit status 255; log: $work/broken/log_2_5_30_$range.txt" broken.err
done
check "the log says why" grep -q "missing-network.txt cannot be estimated" broken/log_2_5_30_1-2.txt
check "the account counts the failures" grep -Eq '^korvane-parallel: 0 of 2 chunks done, 2 failed, ' broken.err

# A chunk that fails before korvane starts (its host cannot be reached) gets
# a log written by the wrapper.
mkdir -p fake-bin
printf '#!/bin/sh\necho "ssh: connect to host $1: Connection refused" >&2\nexit 255\n' > fake-bin/ssh
chmod +x fake-bin/ssh
status=0
PATH="$work/fake-bin:$PATH" "$wrapper" --sshlogin unreachable estimate 0 estimate.conf unreached 2 1 2 2 \
  2> unreached.err || status=$?
check "an unreachable host fails the chunk (status $status)" test "$status" -eq 1
check "the chunk is named as failed before korvane started" grep -Fq \
  "chunk 1-2 failed before korvane started with exit status 255; log: $work/unreached/log_2_5_30_1-2.txt" unreached.err
check "its log says so" grep -q "failed before korvane started, with exit status 255 on unreachable" \
  unreached/log_2_5_30_1-2.txt

status=0
"$wrapper" estimate 0 estimate.conf split 2 1 7 0 2> usage.err || status=$?
check "CHUNK 0 is a usage error" test "$status" -eq 2

# Mode 3 runs through the wrapper like modes 0 and 1: its result files and
# logs have the same suffix.
status=0
"$wrapper" --jobs 2 estimate 3 estimate.conf grouped 2 1 4 2 2> grouped.err || status=$?
check "mode 3 is accepted (status $status)" test "$status" -eq 0
check "mode 3: one per-run line for each of the runs 1..4" \
  test "$(cut -f1 grouped/modelICL_2_5_30.txt 2> /dev/null | sort -n | tr '\n' ' ')" = "1 2 3 4 "
check "mode 3: a log per chunk" test -s grouped/log_2_5_30_1-2.txt -a -s grouped/log_2_5_30_3-4.txt
check "mode 3: the account" grep -Eq '^korvane-parallel: 2 of 2 chunks done, 0 failed, ' grouped.err

# Chunks ended by a signal are named with it, and bash's own line about the
# signal ("Killed", "Segmentation fault") does not come before the account.
cat > signalled-korvane <<'EOF'
#!/bin/sh
case $5 in 1) kill -KILL $$ ;; 2) kill -SEGV $$ ;; esac
EOF
chmod +x signalled-korvane
status=0
KORVANE="$work/signalled-korvane" "$wrapper" --jobs 3 estimate 0 estimate.conf signalled 2 1 3 1 \
  2> signalled.err || status=$?
check "chunks ended by a signal fail the job (status $status)" test "$status" -eq 1
check "a chunk killed by SIGKILL is named with the signal" grep -Fxq \
  "korvane-parallel: chunk 1-1 failed with signal SIGKILL (9); log: $work/signalled/log_2_5_30_1-1.txt" signalled.err
check "a chunk ended by SIGSEGV is named with the signal" grep -Fxq \
  "korvane-parallel: chunk 2-2 failed with signal SIGSEGV (11); log: $work/signalled/log_2_5_30_2-2.txt" signalled.err
check "no line of bash about the signals" test "$(grep -c 'Killed\|Segmentation' signalled.err)" = 0
check "the account counts them" grep -Eq '^korvane-parallel: 1 of 3 chunks done, 2 failed, ' signalled.err

# A signal to the wrapper stops it: no more chunks start, the running ones
# get the signal and are waited for, and the account follows; the wrapper
# then ends by the same signal. The stand-in for korvane notes its process
# and sleeps far longer than the test waits.
cat > sleeping-korvane <<'EOF'
#!/bin/sh
echo "$$" >> "$3.pids"
exec sleep 120
EOF
chmod +x sleeping-korvane
stop_case() {  # stop_case SIGNAL
  local signal=$1 number out="stopped-$1"
  number=$(kill -l "$signal")
  # A background job of a script ignores SIGINT unless given it back.
  (trap - INT; KORVANE="$work/sleeping-korvane" exec "$wrapper" --jobs 2 estimate 0 estimate.conf \
    "$out" 2 1 6 1 2> "$out.err") &
  local pid=$! waited=0
  while [ "$(cat "$out.pids" 2>/dev/null | wc -l)" -lt 2 ] && [ "$waited" -lt 100 ]; do
    sleep 0.1; waited=$((waited + 1))
  done
  kill -s "$signal" "$pid"
  local status=0 started=$SECONDS
  # The stand-ins sleep for two minutes: a wrapper that did not pass the
  # signal on would still be waiting for them.
  waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 200 ]; do sleep 0.1; waited=$((waited + 1)); done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  check "SIG$signal: the wrapper ends by the signal (status $status)" test "$status" -eq $((128 + number))
  check "SIG$signal: it ended within 20 s ($((SECONDS - started)) s)" test $((SECONDS - started)) -lt 20
  check "SIG$signal: it says what it does" grep -Fxq \
    "korvane-parallel: SIG$signal received: no more chunks start; the running ones get SIG$signal, and the account follows when they have ended" \
    "$out.err"
  check "SIG$signal: the two running chunks got it" \
    test "$(grep -c "^korvane-parallel: chunk [12]-[12] failed with signal SIG$signal ($number); log: " "$out.err")" = 2
  check "SIG$signal: the other four were not run" \
    test "$(grep -c '^korvane-parallel: chunk [3-6]-[3-6] was not run$' "$out.err")" = 4
  check "SIG$signal: the account is the last line" grep -Eq \
    '^korvane-parallel: 0 of 6 chunks done, 2 failed, 4 not run, [0-9]+\.[0-9] s elapsed$' <(tail -n 1 "$out.err")
  local left=0 sleeper
  while read -r sleeper; do
    if kill -0 "$sleeper" 2>/dev/null; then left=$((left + 1)); kill -KILL "$sleeper"; fi
  done < "$out.pids"
  check "SIG$signal: no chunk goes on running ($left left)" test "$left" = 0
}
stop_case TERM
stop_case INT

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
