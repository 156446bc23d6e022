#!/usr/bin/env bash
# Redraws the program's pictures into src/ui/pictures/ (they are kept in the tree).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-pictures
cmake -S . -B "$dir" -DITEMED_TESTS=OFF >/dev/null
cmake --build "$dir" --target itemed-pictures -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$dir/bin/itemed-pictures" src/ui/pictures
echo "Pictures written to src/ui/pictures/"
