#!/usr/bin/env bash
# Builds the library and the hpsvrml program, then shows the bundled example
# scene as the host scene graph it becomes, checks every bundled example and
# draws the first one as a picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target hpsvrml walk_scene -j "$(nproc)"

hpsvrml=./build/default/tools/hpsvrml
echo "== hpsvrml show examples/table.wrl"
"$hpsvrml" show examples/table.wrl
echo
echo "== hpsvrml check examples/*.wrl"
"$hpsvrml" check examples/*.wrl
echo
"$hpsvrml" render examples/table.wrl build/default/table.svg
echo "== hpsvrml render examples/table.wrl build/default/table.svg (open it in a browser)"
