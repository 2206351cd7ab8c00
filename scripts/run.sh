#!/usr/bin/env bash
# Installs what is missing, builds Calvix and starts it.
#
#   bash scripts/run.sh [program arguments...]
#   bash scripts/run.sh --smoke
#   CALVIX_JOBS=4 bash scripts/run.sh   (compile jobs; by default as many as
#                                        the cores and the memory free hold)
#
# --smoke builds exactly the same way, then starts the program on an X server
# of its own with a temporary HOME, waits for its main window, closes it with
# the window manager's close message and ends with status 0 only when the
# program did too. CI runs it to prove this command.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  shift
fi

bash scripts/install-deps.sh
build="${CALVIX_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVIX_TESTS=OFF
targets=(calvix)
if [ "$smoke" = 1 ]; then targets+=(gui_test_launcher gui_smoke_start); fi
# shellcheck source=scripts/compile-jobs.sh
source "$root/scripts/compile-jobs.sh"
# A compile of this build (one source at a time, optimised, with debug
# information) holds up to about a gigabyte.
jobs="$(compile_jobs 1024)"
compile_jobs_said "$jobs" 1024
log="$build/run-build.log"
if ! cmake --build "$build" -j "$jobs" --target "${targets[@]}" 2>&1 | tee "$log"; then
  echo "The build failed." >&2
  compiler_killed "$log" scripts/run.sh "$jobs" || true
  exit 1
fi

if [ "$smoke" = 1 ]; then
  exec "$build/tools/guitest/gui_test_launcher" \
    "$build/tools/guitest/gui_smoke_start" --title "Calvix " --timeout 120 -- "$build/app/calvix" "$@"
fi
exec "$build/app/calvix" "$@"
