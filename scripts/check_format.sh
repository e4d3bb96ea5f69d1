#!/usr/bin/env bash
# Fails when a C++ file (tracked, or new and not ignored) differs from what clang-format makes of
# it (.clang-format at the top); prints the differing lines. Fix with: clang-format -i <file>...
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format not installed" >&2; exit 2; }
git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' |
    while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done |
    sort -zu | xargs -0 -r -P 3 -n 50 clang-format --dry-run -Werror
