# Sourced by the build scripts: how many compilers may run at once, from the
# cores and from the memory free. A unity compile of the sanitized test build
# holds up to 1.3 GB; more of them than the memory holds and the kernel
# kills one, which fails the build after a long wait.
#
#   compile_jobs <megabytes a compile holds> [megabytes kept free]
#     prints the number: the cores this run may use (nproc honours an
#     affinity mask), fewer where the memory free now (MemAvailable) does not
#     hold that many compiles, never fewer than one. CALVIX_JOBS sets it
#     outright.
#   compile_jobs_said <jobs> <megabytes a compile holds> [what]
#     prints the choice as a sentence, for the build's log.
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

compiler_killed() {
  local log="$1" script="$2" ran="$3"
  # GCC's driver names the signal that ended its compiler proper.
  grep -q -E 'Killed signal terminated program|internal compiler error: Killed|signal 9 \[Killed\]' "$log" 2> /dev/null || return 1
  local fewer=$(( ran / 2 > 0 ? ran / 2 : 1 ))
  echo "The kernel killed a compiler, for want of memory most likely: the build ran $ran compile jobs at once." >&2
  echo "Run it again with fewer: CALVIX_JOBS=$fewer bash $script" >&2
  return 0
}
