#!/usr/bin/env bash
# Benchmark of the search shapes that walk long lists (OVER on a long contig,
# the backcheck with rivals, a large family), evaluation alone on genomes built
# in memory; fastest of five repetitions, each figure beside its target.
#   bench/shapes.sh        writes bench/out/shapes.txt
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install_packages.sh" cmake g++ libbenchmark-dev
build="$root/build-bench-shapes"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF \
      -DVANTREL_MPI=OFF -DVANTREL_32BIT=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target engine_shapes >/dev/null
mkdir -p "$root/bench/out"
"$build/engine_shapes" --benchmark_repetitions=5 --benchmark_min_time=0.2 --benchmark_color=false \
  | tee "$root/bench/out/shapes.txt"
