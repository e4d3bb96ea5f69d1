#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (.clang-format at the
# top); prints the differing lines. Fix with: clang-format -i <file>...
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format not installed" >&2; exit 2; }
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -P 3 -n 50 clang-format --dry-run -Werror
