# Sourced by the build scripts: how many compilers may run at once, from the
# cores and from the memory free. The largest compile of the sanitized test
# build holds up to 1.55 GB; more of them than the memory holds and the
# kernel kills one, which fails the build after a long wait.
#
#   compile_jobs <megabytes a compile holds> [megabytes kept free]
#     prints the number: the cores this run may use (nproc honours an
#     affinity mask), fewer where the memory free now (MemAvailable) does not
#     hold that many compiles, never fewer than one. CALVIX_JOBS sets it
#     outright.
#   compile_jobs_said <jobs> <megabytes a compile holds> [what]
#     prints the choice as a sentence, for the build's log.
#   compile_jobs_beside <megabytes a compile holds> <megabytes kept free>
#                       <builds starting together> <most jobs>
#     the jobs of each of several builds started beside other work: the
#     compiles the memory free now holds beside what is kept, shared among
#     them, at most <most jobs> each; 0 when it does not hold one for each.
#   when_memory_holds <megabytes a compile holds> <megabytes kept free>
#                     <builds starting together> <most jobs> <command...>
#     waits until compile_jobs_beside gives one job at least, looking again
#     every CALVIX_MEMORY_POLL seconds (2), then runs the command with
#     CALVIX_JOBS set to it: a build beside others starts when the memory
#     holds it, never below it.
#   compiler_killed <build log> <script> <jobs it ran>
#     when a compiler in the log was killed by the kernel, says so and how to
#     run again with fewer jobs; status 0 then.

# The memory free, in megabytes; CALVIX_MEMINFO names another file than
# /proc/meminfo (the scripts' tests).
memory_free_mb() {
  awk '/^MemAvailable:/ { printf "%d\n", $2 / 1024; found = 1 } END { if (!found) print 0 }' \
    "${CALVIX_MEMINFO:-/proc/meminfo}" 2> /dev/null || echo 0
}

compile_jobs() {
  local per_job="$1" keep="${2:-0}"
  if [ -n "${CALVIX_JOBS:-}" ]; then
    echo "$CALVIX_JOBS"
    return
  fi
  local cores free fit
  cores="$(nproc)"
  free="$(memory_free_mb)"
  # A machine whose memory cannot be read is taken by its cores alone.
  if [ "$free" -le 0 ]; then
    echo "$cores"
    return
  fi
  fit=$(( (free - keep) / per_job ))
  [ "$fit" -ge 1 ] || fit=1
  echo $(( fit < cores ? fit : cores ))
}

compile_jobs_said() {
  local jobs="$1" per_job="$2" what="${3:-The build}"
  if [ -n "${CALVIX_JOBS:-}" ]; then
    echo "$what compiles $jobs at a time (CALVIX_JOBS)."
    return
  fi
  local free
  free="$(memory_free_mb)"
  echo "$what compiles $jobs at a time ($(nproc) cores, $(awk -v m="$free" 'BEGIN { printf "%.1f", m / 1024 }') GB of memory free, about $(awk -v m="$per_job" 'BEGIN { printf "%.1f", m / 1024 }') GB a compile)."
}

compile_jobs_beside() {
  local per_job="$1" keep="$2" builds="$3" most="$4" free fit
  free="$(memory_free_mb)"
  # A machine whose memory cannot be read is taken by its cores alone.
  if [ "$free" -le 0 ]; then
    echo "$most"
    return
  fi
  fit=$(( (free - keep) / per_job / builds ))
  [ "$fit" -ge 0 ] || fit=0
  echo $(( fit < most ? fit : most ))
}

when_memory_holds() {
  local per_job="$1" keep="$2" builds="$3" most="$4" each waited=0
  shift 4
  while each="$(compile_jobs_beside "$per_job" "$keep" "$builds" "$most")"; [ "$each" -lt 1 ]; do
    [ "$waited" = 1 ] || echo "(waiting until the memory free holds a compile of about $(awk -v m="$per_job" 'BEGIN { printf "%.1f", m / 1024 }') GB beside what the other work keeps)"
    waited=1
    sleep "${CALVIX_MEMORY_POLL:-2}"
  done
  echo "(compiles $each at a time, $(awk -v m="$(memory_free_mb)" 'BEGIN { printf "%.1f", m / 1024 }') GB of memory free)"
  CALVIX_JOBS="$each" "$@"
}

compiler_killed() {
  local log="$1" script="$2" ran="$3"
  # GCC's driver names the signal that ended its compiler proper.
  grep -q -E 'Killed signal terminated program|internal compiler error: Killed|signal 9 \[Killed\]' "$log" 2> /dev/null || return 1
  local fewer=$(( ran / 2 > 0 ? ran / 2 : 1 ))
  echo "The kernel killed a compiler, for want of memory most likely: the build ran $ran compile jobs at once." >&2
  echo "Run it again with fewer: CALVIX_JOBS=$fewer bash $script" >&2
  return 0
}

# Run as a program (scripts/test.sh starts its side builds so, in processes
# of their own): compile-jobs.sh when-memory-holds <arguments as above>.
if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = when-memory-holds ]; then
  shift
  when_memory_holds "$@"
fi
