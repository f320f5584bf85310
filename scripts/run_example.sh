#!/usr/bin/env bash
# Builds vantrellite if needed and runs one example job on the data in examples/.
#   scripts/run_example.sh [h|pairwise|c|q|a|w] [program options...]
# The mode defaults to h (the main job); the result goes to examples/out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-h}"
[ $# -gt 0 ] && shift
config="mode_${mode}.ini"
if [ ! -f "$root/examples/$config" ]; then
  echo "No example configuration examples/$config (choose h, pairwise, c, q, a or w)" >&2
  exit 1
fi

bash "$root/scripts/install_packages.sh" g++ cmake make

build="$root/build-example"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DVANTREL_MPI=OFF -DVANTREL_32BIT=OFF -DVANTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantrellite >/dev/null

# The configurations name their data relative to examples/.
cd "$root/examples"
mkdir -p out
result="out/mode_${mode}.txt"
status=0
"$build/vantrellite" "$@" "$config" "$result" || status=$?
if [ "$status" -ne 0 ]; then
  echo "vantrellite ended with exit code $status" >&2
  exit "$status"
fi
echo
echo "Result file: $root/examples/$result"
