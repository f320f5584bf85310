#!/usr/bin/env bash
# Benchmark of the search shapes (bench/engine_shapes.cpp): evaluation alone on
# genomes built in memory, for the worktree and for the code before
# (BENCH_BEFORE, see common.sh), each figure beside its target.
#
#   bench/shapes.sh                  writes bench/out/shapes.txt (plain text)
#   SHAPES_ROUNDS=1 bench/shapes.sh  one round instead of five
#   BENCH_BEFORE=none bench/shapes.sh   the worktree alone
#
# Each round runs every shape on either side in turn, three repetitions each;
# the fastest of all, in processor time, counts. Both sides run on the same
# core (the last one, with taskset), so that a run does not move between cores
# and their caches; what else the machine runs still moves the figures.
#
# With witness 2 the own-species shape (32 genes all linked to each other)
# finds its group at the first configuration, so its witness 3 / witness 2
# ratio sets the walk of witness 3 against almost no work. Whole runs of
# vantrellite show what a run of that shape costs: one family of 32 genes on
# either side, and 1,000 such families (each on a contig of its own, 32,000
# genes) with the worktree alone, whose evaluation of witness 3 took the code
# before about 2 s a family. Files in bench/data/own32/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${SHAPES_ROUNDS:-5}"
out="$root/bench/out"
logs="$out/shapes"
mkdir -p "$logs"
bash "$root/scripts/install_packages.sh" time cmake g++ libbenchmark-dev
source "$root/bench/common.sh"

for side in $revisions; do build_programs "$side" OFF engine_shapes vantrellite; done
rm -f "$logs"/*.csv "$logs"/*.log
pin=""
command -v taskset >/dev/null && pin="taskset -c $(($(nproc) - 1))"
# Every shape runs in a process of its own, on either side one after the
# other: the machine has spells, of seconds to minutes, in which the same code
# runs nearly twice as fast (one OVER shape took 3.5 ms in some and 6.3 ms in
# others), and the two runs of a shape should meet the same spell.
mapfile -t shape_names < <("${build_of[now]}/bench/engine_shapes" --benchmark_list_tests)
for ((round = 1; round <= rounds; round++)); do
  for ((n = 0; n < ${#shape_names[@]}; ++n)); do
    for side in $revisions; do
      run="$logs/${side}_${round}_$n"
      $pin "${build_of[$side]}/bench/engine_shapes" --benchmark_filter="^${shape_names[$n]}\$" \
        --benchmark_repetitions=3 --benchmark_min_time=0.2 --benchmark_color=false \
        --benchmark_out="$run.csv" --benchmark_out_format=csv >"$run.log" 2>&1 ||
        { echo "failed: engine_shapes (see $run.log)" >&2; exit 1; }
    done
  done
done

# own_family_set <families>: into the current folder, one species, Own, with
# families of 32 genes 300 bp apart, one contig and one cluster each, and the
# configurations own_<witness>.ini (IN in its own species within 1 kb) with
# their reading runs.
own_family_set() {
  local families="$1"
  mkdir -p info
  awk -v families="$families" 'BEGIN {
    OFS = "\t"
    print "Protein", "Gene", "Contig", "Start", "End", "Strand", "Product" > "info/Own.tsv"
    print "Cluster", "Protein" > "clusters.tsv"
    for (f = 1; f <= families; ++f) {
      for (k = 0; k < 32; ++k) {
        gene = sprintf("Own%04dg%02d", f, k)
        print gene ".1", gene, sprintf("c%04d", f), 1000 + 300 * k, 1800 + 300 * k, 1, "family " f > "info/Own.tsv"
        print sprintf("CL%04d", f), gene ".1" > "clusters.tsv"
      }
      print "" > "clusters.tsv"
    }
  }' </dev/null
  local witness
  for witness in 2 3; do
    printf '[mode]\nC\n[data]\nInfo\tinfo/*.tsv\nClusters\tclusters.tsv\n[fields]\n%s\n[species]\nOwn\n' \
      $'Protein\nGene\nContig\nStart\nEnd\nStrand\nProduct' > "own_$witness.ini"
    printf '[predicate]\nSET\tWIT=%s\tRANGE=1K\nIN\tOwn\t-NO\nADD\tOwn\tGene,Contig,Start,End,Strand\n' \
      "$witness" >> "own_$witness.ini"
    reading_run "own_$witness.ini" "own_${witness}_read.ini"
  done
}
own="$root/bench/data/own32"
declare -A own_sides=([one]="$revisions" [many]="now")
for set in one many; do
  families=1
  [ "$set" = many ] && families=1000
  mkdir -p "$own/$set"
  (cd "$own/$set" && own_family_set "$families")
done
for ((round = 1; round <= rounds; round++)); do
  for set in one many; do
    for side in ${own_sides[$set]}; do
      for witness in 2 3; do
        for run in whole read; do
          ini="own_$witness.ini" result="result_${side}_$witness.txt"
          [ "$run" = read ] && ini="own_${witness}_read.ini" result="result_read.txt"
          run_alone "own_${set}_${side}_${witness}_$run" "$own/$set" "$logs/own_${set}_${side}_${witness}_$run.log" \
            "${build_of[$side]}/vantrellite" "$ini" "$result"
        done
      done
    done
  done
done

# The fewest processor milliseconds of every shape on either side ("side name
# ms" lines): waiting for a core on a shared machine does not lengthen them.
fastest() {
  local side file
  for side in $revisions; do
    for file in "$logs/${side}"_*.csv; do
      awk -F, -v side="$side" '$1 ~ /^"/ && $1 !~ /_(mean|median|stddev|cv)"$/ {
        gsub(/"/, "", $1); print side, $1, $4 }' "$file"
    done
  done | awk '{ key = $1 " " $2; if (!(key in best) || $3 < best[key]) best[key] = $3 }
             END { for (key in best) print key, best[key] }' | sort
}

# Each figure: label | numerator shape | denominator shape (none: the time in
# seconds) | upper limit of the target (empty: no verdict) | target text.
figures='OVER witness 2 / its HOLD1-3 form, contig of 5,000 genes|over5000/over|over5000/hold13|4|<= 4x
OVER witness 2, contig of 20,000 genes (s)|over20000/over||2|< 2 s
backcheck (INBK) / IN form, contig of 8,000 rivals|backcheck8000/inbk|backcheck8000/in|3|<= 3x
backcheck, 8,000 rivals / 4,000 rivals|backcheck8000/inbk|backcheck4000/inbk||about 2x: linear in n
OVER HOLD1-3, mode Q, family of 2,000 / of 1,000|family2000/hold13|family1000/hold13|4.5|<= 4.5x
IN witness 2, tandem family of 400 / of 200 (mode C)|tandem400/in|tandem200/in||about 2x: linear in n
IN in its own species, 32 genes all linked, witness 3 / witness 2|own32/witness3|own32/witness2|2|<= 2x'

report="$out/shapes.txt"
fastest >"$logs/fastest.txt"
{
  echo "Search shapes: processor time, fastest of $rounds rounds of 3 repetitions; $(nproc) cores;" \
       "load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u)"
  for side in $revisions; do echo "$side: $(revision_of "$side")"; done
  echo ""
  two=0
  [[ "$revisions" == *before* ]] && two=1
  if [ $two = 1 ]; then printf '%-22s %12s %12s %10s   %s\n' shape "before ms" "now ms" now/before target
  else printf '%-22s %12s\n' shape "now ms"; fi
  awk '{ ms[$1 " " $2] = $3; names[$2] = 1 }
       END { for (name in names) print name, ms["before " name], ms["now " name] }' "$logs/fastest.txt" | sort |
    while read -r name before now; do
      if [ $two = 0 ]; then printf '%-22s %12.3f\n' "$name" "$now"; continue; fi
      ratio=$(calc "$now / $before")
      printf '%-22s %12.3f %12.3f %9.2fx   <= 1.05x: %s\n' "$name" "$before" "$now" "$ratio" \
             "$(verdict "$ratio <= 1.05")"
    done
  echo ""
  printf '%-66s' "figure"
  for side in $revisions; do printf '%10s' "$side"; done
  echo "   target"
  while IFS='|' read -r label top bottom limit target; do
    printf '%-66s' "$label"
    value=""
    for side in $revisions; do
      value=$(awk -v side="$side" -v top="$top" -v bottom="$bottom" '
        $1 == side && $2 == top { t = $3 } $1 == side && $2 == bottom { b = $3 }
        END { if (bottom == "") printf "%.3f", t / 1000; else if (b > 0) printf "%.2f", t / b; else print "?" }' \
        "$logs/fastest.txt")
      printf '%10s' "$value"
    done
    met=""
    [ -n "$limit" ] && met=": $(verdict "$value <= $limit")"
    echo "   $target$met"
  done <<<"$figures"
  echo ""
  echo "Whole runs of the own-species shape, IN in its own species within 1 kb (vantrellite, fastest of"
  echo "$rounds rounds: seconds, which time runs of a few milliseconds closer than processor seconds in"
  echo "hundredths, and in brackets processor seconds; the reading run stops every gene at once):"
  for set in one many; do
    label="1 family of 32 genes"
    [ "$set" = many ] && label="1,000 families of 32 genes"
    for side in ${own_sides[$set]}; do
      line="$label, $side:"
      for witness in 2 3; do
        key="own_${set}_${side}_$witness"
        line="$line witness $witness $(fmt "${best_s[${key}_whole]}" 3)s ($(fmt "${best_cpu[${key}_whole]}")s)"
        line="$line, its reading run $(fmt "${best_s[${key}_read]}" 3)s;"
      done
      ratio=$(calc "${best_s[own_${set}_${side}_3_whole]} / ${best_s[own_${set}_${side}_2_whole]}")
      echo "$line witness 3 / witness 2: $(fmt "$ratio")x (target <= 2x: $(verdict "$ratio <= 2"))"
    done
  done
  if [[ "$revisions" == *before* ]]; then
    same=identical
    for witness in 2 3; do
      cmp -s "$own/one/result_before_$witness.txt" "$own/one/result_now_$witness.txt" || same=DIFFERENT
    done
    echo "result files of before and now, 1 family: $same"
  fi
} | tee "$report"
