#!/usr/bin/env bash
# The ThreadSanitizer phase's rules (app/gui/install/tests/tsan-runs.sh)
# against a stand-in test program: a whole run that fails gets a second run
# only for a realtime test without a race report; a run that crashed, that
# the bound ended or that exited 0 before gtest's closing line is final,
# whatever its second run would say; a program
# that cannot list its tests runs its filter as one, by the same rules.
set -euo pipefail
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build="$work/build"
mkdir -p "$build"

# The launcher's stand-in runs what follows its "--".
cat > "$work/launcher" <<'STUB'
#!/usr/bin/env bash
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do shift; done
shift
exec "$@"
STUB
# The program's stand-in: each test name acts as it says. Runs are counted in
# the work folder, so a flaky test passes its second run.
cat > "$work/program" <<STUB
#!/usr/bin/env bash
counts="$work"
STUB
cat >> "$work/program" <<'STUB'
filter="" list=0
for a in "$@"; do
  case "$a" in
    --gtest_filter=*) filter="${a#--gtest_filter=}" ;;
    --gtest_list_tests) list=1 ;;
  esac
done
if [ "$list" = 1 ]; then
  [ -z "${UNLISTED:-}" ] || exit 1
  echo "Suite."
  echo "  ${filter#Suite.}"
  exit 0
fi
closing() { echo "[==========] 1 test from 1 test suite ran. (5 ms total)"; }
failed() { echo "x.cpp:1: Failure"; echo "Expected: 1"; echo "[  FAILED  ] $1 (5 ms)"; }
run=$(( $(cat "$counts/$filter.runs" 2> /dev/null || echo 0) + 1 ))
echo "$run" > "$counts/$filter.runs"
case "$filter" in
  Suite.Passes) closing; echo "[  PASSED  ] 1 test." ;;
  Suite.Flaky | Suite.FlakyPlain)
    if [ "$run" = 1 ]; then failed "$filter"; closing; exit 1; fi
    closing ;;
  Suite.Races) echo "WARNING: ThreadSanitizer: data race"; failed "$filter"; closing; exit 66 ;;
  Suite.FailsThenCrashes | Suite.*:Suite.*)
    # A realtime test fails, then the program dies before its end.
    failed Suite.Flaky
    [ "$run" = 1 ] && kill -SEGV $$
    closing ;;
  Suite.Hangs) exec sleep 600 ;;
  # The program ends part-way with status 0, as a test calling exit(0) does.
  Suite.EndsEarly) echo "[ RUN      ] Suite.EndsEarly"; exit 0 ;;
  Suite.FlakyThenEndsEarly)
    if [ "$run" = 1 ]; then failed "$filter"; closing; exit 1; fi
    exit 0 ;;
esac
STUB
chmod +x "$work/launcher" "$work/program"

failures=0
# check <name> <want status> <want pattern in the output> [<pattern it must not show>] -- <filter> [UNLISTED]
check() {
  local name="$1" want="$2" pattern="$3" unwanted="$4" filter="$5" unlisted="${6:-}"
  rm -f "$work"/*.runs
  local out got
  out="$(
    export CALVIX_TEST_LAUNCHER="$work/launcher" CALVIX_TSAN_TEST_TIMEOUT=3 UNLISTED="$unlisted"
    # shellcheck source=app/gui/install/tests/tsan-runs.sh
    source "$source_root/app/gui/install/tests/tsan-runs.sh"
    realtime_names() {
      printf '%s\n' Suite.Flaky Suite.Races Suite.FailsThenCrashes Suite.Hangs Suite.EndsEarly Suite.FlakyThenEndsEarly
    }
    run_tests "$work/program" "$filter" 2>&1
    echo "status=$status"
  )"
  got="$(sed -n 's/^status=//p' <<< "$out")"
  if [ "$got" != "$want" ] || ! grep -qE -- "$pattern" <<< "$out" ||
    { [ -n "$unwanted" ] && grep -qE -- "$unwanted" <<< "$out"; }; then
    echo "FAIL: $name: status $got (wanted $want), output:"
    sed 's/^/    /' <<< "$out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

check "a whole passing run" 0 'PASSED' 'RE-RUN' Suite.Passes
check "a realtime test that fails once passes its second run" 0 \
  'RE-RUN: Suite.Flaky passed on its second run' '' Suite.Flaky
check "the second run is followed by the first failure's lines" 0 'RE-RUN-FIRST: Expected: 1' '' Suite.Flaky
check "a test not labelled realtime fails for good" 1 'FAILED: Suite.FlakyPlain' 'RE-RUN' Suite.FlakyPlain
check "a race report is final, realtime or not" 1 'a race report' 'RE-RUN' Suite.Races
check "a crash after a realtime test failed is final" 1 'no second run' 'RE-RUN' Suite.FailsThenCrashes
check "a program that cannot list runs its filter as one, by the same rules" 1 'no second run' 'RE-RUN' \
  'Suite.Flaky:Suite.Passes' 1
check "a first run that exits 0 without gtest's closing line fails for good" 1 \
  'FAILED: Suite.EndsEarly \(the program exited 0 before' 'RE-RUN' Suite.EndsEarly
check "a second run that exits 0 without gtest's closing line fails" 1 \
  'RE-RUN: Suite.FlakyThenEndsEarly failed again' '' Suite.FlakyThenEndsEarly
start=$(date +%s)
check "a hung test is ended at the bound" 1 'still ran after 3 s' 'RE-RUN' Suite.Hangs
[ $(( $(date +%s) - start )) -lt 60 ] || { echo "FAIL: the bound did not end the hung test in time"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || { echo "$failures of the cases failed."; exit 1; }
echo "Every case passed."
