#!/usr/bin/env bash
# Builds the library and reads the bundled examples.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
for f in examples/*.wrl; do
  echo "== $f"
  ./build/default/examples/hps_example "$f"
done
