#!/usr/bin/env bash
# gclkgamma sweep --settings from standard input ("-") and from a pipe: read
# once, as the rows come, with the same rows as the grid; a bad row stops the
# sweep with its line (with -o nothing is written); a row past the length
# limit is refused without reading the rest; on a terminal the progress line
# counts rows without a total.
#   settings_stream_test.sh TOOL WORK_DIR
set -euo pipefail
tool=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
failures=0
check() {  # check <what> <condition...>
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

printf 'gclk,frame-fre,refresh-fre,gamma\n64,60,960,2.2\n64,60,1920,2.2\n130,60,960,2.2\n130,60,1920,2.2\n' >panels.csv
"$tool" sweep --gclk 64,130 --frame-fre 60 --refresh-fre 960,1920 --gamma 2.2 >grid.csv

# Standard input, from a pipe.
cat panels.csv | "$tool" sweep --settings - >stdin.csv
check "--settings - gives the grid's rows" cmp -s stdin.csv grid.csv

# A named pipe, read once.
mkfifo fifo
cat panels.csv >fifo &
"$tool" sweep --settings fifo -o fifo-rows.csv
wait
check "a named pipe gives the grid's rows" cmp -s fifo-rows.csv grid.csv

# A bad row after good ones: its line on stderr, exit 1, -o left as it was.
echo previous >kept.csv
status=0
{ cat panels.csv; echo '130,60,x,2.2'; } | "$tool" sweep --settings - -o kept.csv 2>err.txt || status=$?
check "a bad streamed row exits 1" test "$status" -eq 1
check "a bad streamed row is named" grep -qx "gclkgamma: standard input line 6: refresh-fre: 'x' is not a whole decimal number" err.txt
check "a bad streamed row leaves -o as it was" test "$(cat kept.csv)" = previous

# 100 MB of commas on one line: refused at the limit, without reading it all
# (the writer then gets SIGPIPE, which is fine).
status=0
{ echo 'gclk,frame-fre,refresh-fre'; head -c 100000000 /dev/zero | tr '\0' ','; } |
  "$tool" sweep --settings - 2>err.txt >/dev/null || status=$?
check "an endless row exits 1" test "$status" -eq 1
check "an endless row is named with its line" grep -qx "gclkgamma: standard input line 2: the row is longer than 65536 bytes, the longest a settings row may be" err.txt

# The progress line on a terminal: a count, no total, for rows from a pipe.
# The rows come in two parts a second and a half apart, so the sweep runs
# past the second after which the line appears.
if command -v script >/dev/null; then
  { echo 'gclk,frame-fre,refresh-fre'; for g in $(seq 64 363); do echo "$g,60,960"; done; } >first.csv
  { for g in $(seq 364 663); do echo "$g,60,960"; done; } >second.csv
  script -qec "sh -c '(cat first.csv; sleep 1.5; cat second.csv) | \"$tool\" sweep --settings - -o streamed.csv'" \
    /dev/null >terminal.txt </dev/null || true
  check "the progress line counts rows" grep -Eq $'\r''[0-9]+ rows, [0-9]+ rows/s' terminal.txt
  check "the progress line has no total for a pipe" bash -c '! grep -q "/[0-9]* rows" terminal.txt'
  check "the streamed rows are all there" test "$(wc -l <streamed.csv)" -eq 601
else
  echo "script not found (util-linux): the progress line on a terminal not checked"
fi

if ((failures)); then
  exit 1
fi
echo "settings streams: pipes, standard input, bad and endless rows, the progress count: clean"
