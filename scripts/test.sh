#!/usr/bin/env bash
# Builds into build/ and runs every test against the servers that setup.sh started.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
. scripts/servers.sh
export ZEMORA_PG_DATA ZEMORA_FB_DIR
export QT_QPA_PLATFORM=offscreen
export ZEMORA_SOURCE_DIR="$top"

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$jobs"
cd build
exec ctest --output-on-failure --parallel "$jobs" "$@"
