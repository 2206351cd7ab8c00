#!/usr/bin/env bash
# The build scripts' choice of compile jobs (scripts/compile-jobs.sh): the
# cores, fewer where the memory free does not hold that many compiles, never
# none; builds beside others, which wait for the memory rather than start
# below it; and the message when the kernel killed a compiler.
set -euo pipefail
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=scripts/compile-jobs.sh
source "$source_root/scripts/compile-jobs.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
expect() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: got '$2', wanted '$3'"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
cores="$(nproc)"
unset CALVIX_JOBS
meminfo() { printf 'MemTotal: 99999999 kB\nMemAvailable: %d kB\n' "$(( $1 * 1024 ))" > "$work/meminfo"; }
export CALVIX_MEMINFO="$work/meminfo"
meminfo $(( 1300 * (cores + 8) ))
expect "memory for more compiles than cores: one a core" "$(compile_jobs 1300)" "$cores"
meminfo 4000
want=$(( cores < 3 ? cores : 3 ))
expect "4 GB at 1.3 GB a compile" "$(compile_jobs 1300)" "$want"
expect "what is kept free counts" "$(compile_jobs 1300 2048)" 1
meminfo 500
expect "too little memory for one: still one" "$(compile_jobs 1300)" 1
printf 'MemTotal: 1 kB\n' > "$work/meminfo"
expect "no MemAvailable line: the cores" "$(compile_jobs 1300)" "$cores"
expect "CALVIX_JOBS sets it" "$(CALVIX_JOBS=5 compile_jobs 1300)" 5
meminfo 4000
said="$(compile_jobs_said 3 1300)"
expect "the choice is said" "$said" "The build compiles 3 at a time ($cores cores, 3.9 GB of memory free, about 1.3 GB a compile)."

# Builds started beside others: the memory beside what is kept, shared.
meminfo $(( 2048 + 1600 * 4 ))
expect "two side builds share what the memory holds" "$(compile_jobs_beside 1600 2048 2 8)" 2
expect "at most the most jobs each" "$(compile_jobs_beside 1600 2048 1 3)" 3
meminfo 3000
expect "memory for none beside what is kept: none, not one" "$(compile_jobs_beside 1600 2048 2 8)" 0
printf 'MemTotal: 1 kB\n' > "$work/meminfo"
expect "memory that cannot be read: the most" "$(compile_jobs_beside 1600 2048 2 4)" 4
# A side build waits while the memory does not hold it, then runs with its
# jobs; run as a program, as scripts/test.sh starts it.
meminfo 3000
CALVIX_MEMORY_POLL=0.05 bash "$source_root/scripts/compile-jobs.sh" when-memory-holds 1600 2048 1 4 \
  bash -c 'echo "$CALVIX_JOBS" > "$0"' "$work/ran" > "$work/side.log" 2>&1 &
side=$!
# until it says it waits (ten seconds at most)
for _ in $(seq 200); do grep -q waiting "$work/side.log" && break; sleep 0.05; done
expect "it says it waits for the memory" "$(grep -c waiting "$work/side.log")" 1
expect "it does not start below the memory" "$([ -e "$work/ran" ] && echo started || echo waiting)" waiting
meminfo $(( 2048 + 1600 * 2 ))
wait "$side"
expect "it starts with the jobs the memory holds once it holds them" "$(cat "$work/ran" 2> /dev/null)" 2

printf '[12/99] Building CXX object a.o\nFAILED: a.o\ng++: fatal error: Killed signal terminated program cc1plus\n' > "$work/killed.log"
message="$(compiler_killed "$work/killed.log" scripts/test.sh 16 2>&1)" && found=1 || found=0
expect "a killed compiler is found" "$found" 1
expect "its message says how to run again" "$(tail -n 1 <<< "$message")" "Run it again with fewer: CALVIX_JOBS=8 bash scripts/test.sh"
printf 'FAILED: a.o\na.cpp:1: error: expected ;\n' > "$work/error.log"
compiler_killed "$work/error.log" scripts/test.sh 16 > /dev/null 2>&1 && found=1 || found=0
expect "a compile error is not taken for a kill" "$found" 0

[ "$failures" = 0 ] || { echo "$failures of the cases failed."; exit 1; }
echo "Every case passed."
