#!/usr/bin/env bash
# The lines of a failed first run that the test command's re-run summary
# shows (failure_lines in scripts/test.sh, taken from the script itself):
# a program run's own "FAIL n:" lines, which name the step that failed, come
# first and once each, however many expectations printed the run's checks;
# gtest's own lines follow, twelve lines at most in all.
set -euo pipefail
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The function as the script defines it, from its first line to its closing brace.
awk '/^failure_lines\(\) \{/ { inside = 1 } inside { print } inside && /^\}/ { exit }' "$source_root/scripts/test.sh" > "$work/lines.sh"
# shellcheck source=/dev/null
source "$work/lines.sh"

# A program run's output as ctest shows it: its checks printed with each of
# three expectations, with notes and many gtest lines before the step's line.
{
  echo "[ RUN      ] SequencerPath.ASequenceBuiltThroughThePickerRunsAndPasses"
  for at in 356 357 358; do
    echo "../app/tests/SequencerPathTest.cpp:$at: Failure"
    echo "Expected equality of these values:"
    echo "  result.status"
    echo "    Which is: 101"
    for n in 1 2 3 4; do echo "NOTE box Calvix: | step $n"; echo "Expected: the box $n of $at"; done
    echo "FAIL 0: a click on the status label brings the first sequencer to the front"
    echo "FAIL 3: the second sequencer closes"
  done
  echo "[  FAILED  ] SequencerPath.ASequenceBuiltThroughThePickerRunsAndPasses (33167 ms)"
} > "$work/program-run.txt"
printf '%s\n' "x.cpp:1: Failure" "Expected: 1" "[  FAILED  ] Suite.Plain (5 ms)" > "$work/plain.txt"

failures=0
expect() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: got"
    sed 's/^/    /' <<< "$2"
    echo "  wanted"
    sed 's/^/    /' <<< "$3"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
lines="$(failure_lines "$work/program-run.txt")"
expect "the run's step lines come first, once each" "$(head -n 2 <<< "$lines")" \
  "FAIL 0: a click on the status label brings the first sequencer to the front
FAIL 3: the second sequencer closes"
expect "gtest's lines follow, each once" "$(sed -n 3,5p <<< "$lines")" \
  "../app/tests/SequencerPathTest.cpp:356: Failure
Expected equality of these values:
    Which is: 101"
expect "twelve lines at most" "$(wc -l <<< "$lines" | tr -d ' ')" 12
expect "a plain test's lines are gtest's" "$(failure_lines "$work/plain.txt")" "x.cpp:1: Failure
Expected: 1"

[ "$failures" = 0 ] || { echo "$failures of the cases failed."; exit 1; }
echo "Every case passed."
