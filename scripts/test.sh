#!/usr/bin/env bash
# Builds into build/ and runs every test against the servers that setup.sh started.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
. scripts/servers.sh
export ZEMORA_PG_DATA ZEMORA_FB_DIR
export QT_QPA_PLATFORM=offscreen
export ZEMORA_SOURCE_DIR="$top"

# Every GoogleTest binary runs its tests in a shuffled order, so a test that leans on another's
# leftovers fails. The seed comes from the commit under test (or ZEMORA_TEST_SEED): the same
# commit gives the same order, and a failing order is replayed with that seed.
if [ -z "${ZEMORA_TEST_SEED:-}" ]; then
    commit=$(git rev-parse HEAD 2>/dev/null || date +%s)
    ZEMORA_TEST_SEED=$(( 16#${commit:0:7} % 99999 + 1 ))
fi
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$ZEMORA_TEST_SEED
echo "test: GoogleTest shuffle seed $GTEST_RANDOM_SEED (replay: ZEMORA_TEST_SEED=$GTEST_RANDOM_SEED scripts/test.sh)"

jobs=$(nproc)
started=$SECONDS
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$jobs"
built=$SECONDS
echo "test: build took $((built - started)) s"
cd build
rc=0
ctest --output-on-failure --parallel "$jobs" "$@" || rc=$?
echo "test: tests took $((SECONDS - built)) s"
exit $rc
