#!/usr/bin/env bash
# Installs what is missing, builds Calvix and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
build="${CALVIX_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

if [ -x "$build/app/calvix" ]; then
  exec "$build/app/calvix" "$@"
fi
echo "Built the framework libraries in $build. The Calvix application itself is not built yet, so there is nothing to start."
