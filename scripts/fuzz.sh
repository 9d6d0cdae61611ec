#!/usr/bin/env bash
# Runs the fuzzers in a scratch working directory: the C interface fuzzer and
# the text reader fuzzer (numbers, lists, sweep axes).  Inputs that crash or
# break an invariant are kept in BUILD_DIR/fuzz-artifacts.
#
#     scripts/fuzz.sh [BUILD_DIR] [SECONDS]
#         A bounded run (default build/fuzz, 60 s in all) on a copy of the
#         seeds and the campaign corpus; the text readers get a sixth of the
#         time (at least 5 s), the C interface the rest.  Nothing in the tree
#         changes.
#
#     scripts/fuzz.sh --jobs N --minutes M [BUILD_DIR]
#         A campaign: N workers for M minutes (libFuzzer's fork mode), then
#         what they found is merged with the campaign corpus into a minimal
#         set that replaces tests/fuzz/campaign-corpus (the seeds in
#         tests/fuzz/corpus stay as the generator writes them).  The figures
#         go to standard output and to BUILD_DIR/fuzz-campaign.txt.
#
# The timeout per input is far above what any input takes, so that it only
# fires on a real hang: an ordinary session runs in about a millisecond, and
# the slowest input of the committed corpora in 5 ms.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

jobs=""
minutes=""
positional=()
while (($#)); do
  case "$1" in
    --jobs) [[ $# -ge 2 ]] || usage; jobs=$2; shift 2 ;;
    --minutes) [[ $# -ge 2 ]] || usage; minutes=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; usage ;;
    *) positional+=("$1"); shift ;;
  esac
done
if [[ -n "$jobs$minutes" ]]; then
  [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: --jobs must be a positive integer, got '$jobs'" >&2; exit 2; }
  [[ "$minutes" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: --minutes must be a positive integer, got '$minutes'" >&2; exit 2; }
  ((${#positional[@]} <= 1)) || usage
else
  ((${#positional[@]} <= 2)) || usage
fi

build=$(realpath "${positional[0]:-build/fuzz}")
fuzzer="$build/tests/fuzz/c_interface_fuzzer"
text_fuzzer="$build/tests/fuzz/text_reader_fuzzer"
text_seeds=tests/fuzz/text-corpus
artifacts="$build/fuzz-artifacts"
seeds=tests/fuzz/corpus
campaign_corpus=tests/fuzz/campaign-corpus
timeout_seconds=10
for target in "$fuzzer" "$text_fuzzer"; do
  [[ -x "$target" ]] || { echo "fuzz.sh: no fuzzer at $target (build the fuzz preset)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts" "$work/run" "$work/corpus"
cp "$seeds"/* "$work/corpus/"
if [[ -d "$campaign_corpus" ]] && compgen -G "$campaign_corpus/*" >/dev/null; then
  cp "$campaign_corpus"/* "$work/corpus/"
fi

# The fuzzer keeps the diagnostic code from matching: no dump may appear.
check_no_dump() {
  if [[ -e "$work/run/test.gamma" ]]; then
    echo "fuzzing FAILED: the fuzzer wrote test.gamma"
    exit 1
  fi
}

# One bounded run of a fuzzer on a corpus directory; its log in $work/$name.log.
bounded_run() {
  local name=$1 target=$2 corpus=$3 seconds=$4 status=0
  (cd "$work/run" && "$target" -max_total_time="$seconds" -timeout="$timeout_seconds" \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$corpus") >"$work/$name.log" 2>&1 ||
    status=$?
  if ((status != 0)); then
    tail -n 60 "$work/$name.log"
    echo "fuzzing FAILED ($name, exit $status); the input is in $artifacts"
    exit 1
  fi
  grep -E '^(Done|stat::)' "$work/$name.log"
  echo "fuzzing $name: $seconds s, corpus $(ls "$corpus" | wc -l) inputs, clean"
}

if [[ -z "$jobs" ]]; then
  seconds=${positional[1]:-60}
  [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: SECONDS must be a positive integer, got '$seconds'" >&2; exit 2; }
  text_seconds=$((seconds / 6 > 5 ? seconds / 6 : 5))
  interface_seconds=$((seconds > text_seconds ? seconds - text_seconds : 1))
  bounded_run c_interface "$fuzzer" "$work/corpus" "$interface_seconds"
  check_no_dump
  mkdir -p "$work/text-corpus"
  cp "$text_seeds"/* "$work/text-corpus/"
  bounded_run text_reader "$text_fuzzer" "$work/text-corpus" "$text_seconds"
  exit 0
fi

# The campaign.  Fork mode runs the workers as child processes, each on a
# share of the corpus, and adds every input that reaches new coverage to
# the first corpus directory; it stops at the first crash.
log="$build/fuzz-campaign.log"
seconds=$((minutes * 60))
start=$(date +%s)
status=0
(cd "$work/run" && "$fuzzer" -fork="$jobs" -max_total_time="$seconds" \
  -timeout="$timeout_seconds" -artifact_prefix="$artifacts/" "$work/corpus") >"$log" 2>&1 ||
  status=$?
elapsed=$(($(date +%s) - start))
check_no_dump

# The last progress line of fork mode:
#   #RUNS: cov: C ft: F corp: K exec/s E oom/timeout/crash: O/T/X time: Ss job: J ...
last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)
if [[ -z "$last" ]]; then
  tail -n 60 "$log"
  echo "fuzzing campaign FAILED (exit $status): no progress line in $log"
  exit 1
fi
read -r runs cov ft corp rate oom timeouts crashes < <(
  sed -E 's/^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+) exec\/s ([0-9]+) oom\/timeout\/crash: ([0-9]+)\/([0-9]+)\/([0-9]+).*/\1 \2 \3 \4 \5 \6 \7 \8/' <<<"$last")

# Merge: a minimal set of the seeds, the old campaign corpus and the finds
# that keeps all their coverage; inputs equal to a seed are left out, as the
# seeds are kept on their own.
merged="$work/merged"
mkdir -p "$merged"
(cd "$work/run" && "$fuzzer" -merge=1 -timeout="$timeout_seconds" "$merged" "$work/corpus") \
  >"$work/merge.log" 2>&1 || {
  tail -n 40 "$work/merge.log"
  echo "fuzzing campaign FAILED: the merge failed"
  exit 1
}
for seed in "$seeds"/*; do
  rm -f "$merged/$(sha1sum "$seed" | cut -d' ' -f1)"
done
rm -rf "$campaign_corpus"
mkdir -p "$campaign_corpus"
cp "$merged"/* "$campaign_corpus/" 2>/dev/null || true
# The merge counts the edges the merged set covers, of all the target's
# instrumented edges ("N inline 8-bit counters" at start-up); fork mode's own
# "cov" figure counts differently and is given as it stands.
merge_line=$(grep -E '^MERGE-OUTER: [0-9]+ new files' "$work/merge.log" | tail -n 1 || true)
edges=$(sed -nE 's/.* ([0-9]+) new coverage edges.*/\1/p' <<<"$merge_line")
instrumented=$(sed -nE 's/.*\(([0-9]+) inline 8-bit counters\).*/\1/p' "$work/merge.log" | head -n 1)

summary="fuzzing campaign: $jobs workers, $minutes min ($elapsed s): $runs executions \
($((runs / (elapsed > 0 ? elapsed : 1) / jobs)) exec/s per worker); coverage ${edges:-?} of \
${instrumented:-?} edges (fork mode: cov $cov, ft $ft); corpus $corp inputs in the run, \
$(ls "$campaign_corpus" | wc -l) in $campaign_corpus after the merge; \
oom/timeout/crash $oom/$timeouts/$crashes"
echo "$summary" | tee "$build/fuzz-campaign.txt"
if ((status != 0 || crashes != 0 || timeouts != 0 || oom != 0)); then
  grep -E 'ERROR|invariant violated|Test unit written' "$log" | head -n 20
  echo "fuzzing campaign FAILED (exit $status); the inputs are in $artifacts, the log in $log"
  exit 1
fi
echo "fuzzing campaign: clean; the log is in $log"
