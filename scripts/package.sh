#!/usr/bin/env bash
# Release package of the client for the updater: build/package/com.zemora.update.zip holds the
# stripped ZemoraRetail, its web module, the libraries of its PDV tools (base64dll.dll,
# Exportacao.dll) and the manifest naming them; the stripped install of the three programs and
# those libraries is left in build/package/install/bin, their debug information in build/debug/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEMORA_BUILD_DIR:-$top/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "${ZEMORA_BUILD_JOBS:-$(nproc)}" --target ZemoraRetail deploy ZemoraInterfaceSAP
out=$build/package
rm -rf "$out"
cmake --install "$build" --prefix "$out/install" --strip >/dev/null
mkdir -p "$out/zip"
files=(ZemoraRetail zemora_web.so base64dll.dll Exportacao.dll)
for f in "${files[@]}"; do cp "$out/install/bin/$f" "$out/zip/"; done
printf '%s\n' "${files[@]}" >"$out/zip/com.zemora.update.manifest"
(cd "$out/zip" && cmake -E tar cf ../com.zemora.update.zip --format=zip "${files[@]}" \
    com.zemora.update.manifest)
rm -rf "$out/zip"
echo "package: $out/com.zemora.update.zip ($(du -h "$out/com.zemora.update.zip" | cut -f1))"
for f in "$out"/install/bin/*; do echo "installed: $f ($(du -h "$f" | cut -f1))"; done
