#!/usr/bin/env bash
# Growth of reading time, evaluation time and peak memory with the size of the input.
#
#   bench/growth.sh               10 species of 3,000 (1x) and 90,000 (30x) ancestral genes each
#   GROWTH_GENES=1000 GROWTH_FACTOR=10 bench/growth.sh   a quicker, smaller comparison
#   GROWTH_MODES="h q"            a choice of the reading modes (default: h a q)
#   GROWTH_REPEAT=1 bench/growth.sh   one run per figure instead of the fastest of three
#
# The 30x data set takes about 1 GB on disk (the similarity matrices of mode A are
# 0.6 GB) and a few minutes to generate; it is made once per size in
# bench/data/genes<N>/, the folders bench/run.sh uses too. The report goes to
# bench/out/growth.txt, logs to bench/out/growth/.
#
# For every mode the script times a reading run of either size with vantrellite (the
# predicate stopped at once by GOTO NO, so that only reading and set-up remain), and in
# mode H the whole run too (evaluation = whole run - reading run, neighbours within
# 1 Mb). The runs are interleaved: round 1 of every run, then round 2 of all, keeping
# the fastest of each, so that a slow spell of the machine touches all figures alike.
# Peak memory (/usr/bin/time -v) is given as a multiple of the bytes of the input files
# the run reads: the whole run in mode H, the reading run in modes A and Q.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
genes="${GROWTH_GENES:-3000}"
factor="${GROWTH_FACTOR:-30}"
modes="${GROWTH_MODES:-h a q}"
repeat="${GROWTH_REPEAT:-3}"
species=10
extra_hits=8
big=$((genes * factor))
out="$root/bench/out"
logs="$out/growth"
mkdir -p "$logs"

bash "$root/scripts/install_packages.sh" time cmake g++ python3

build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_32BIT=OFF -DVANTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantrellite >/dev/null
lite="$build/vantrellite"

source "$root/bench/common.sh"

# write_configs <folder>: growth_<mode>.ini and its reading run growth_<mode>_read.ini.
write_configs() {
  local folder="$1"
  h_config "1000K" > "$folder/growth_h.ini"
  { config_head a; cat <<EOF
[predicate]
SET	WIT=2	RANGE=1000K	EVAL=1e-10	LAMBDA=1.2
INBK,,,1	Pvar	-NO
ADD	Dmor	Gene,Contig,Start,End,Strand,Product
ADD	Pvar	Gene,Contig,Start,End,Strand
EOF
  } > "$folder/growth_a.ini"
  { config_head q; cat <<EOF
[predicate]
SET	WIT=1	RANGE=20K
IN	*others	-NO
ADD	Dmor	Gene,Contig,Start,End,Strand,#
EOF
  } > "$folder/growth_q.ini"
  local mode
  for mode in h a q; do reading_run "$folder/growth_$mode.ini" "$folder/growth_${mode}_read.ini"; done
}

calc() { awk "BEGIN { print $1 }"; }
fmt() { printf "%.${2:-2}f" "$1"; }

declare -A best_s=() best_kb=()
# measure <key> <folder> <config>: one run; keeps the fastest seconds and its peak kB.
# The result file is named relative to the folder: a leading / would read as an option.
measure() {
  local key="$1" dir="$2" config="$3" log="$logs/$1.log" begin end seconds kb
  cd "$dir"
  begin=$EPOCHREALTIME
  /usr/bin/time -v -o "$log.time" "$lite" -Q2 -G0 "$config" growth_result.txt >"$log" 2>"$log.err" ||
    { echo "failed: $lite $config in $dir (see $log.err)" >&2; exit 1; }
  end=$EPOCHREALTIME
  seconds=$(calc "$end - $begin")
  kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log.time")
  if [ -z "${best_s[$key]:-}" ] || [ "$(calc "$seconds < ${best_s[$key]}")" = 1 ]; then
    best_s[$key]=$seconds best_kb[$key]=$kb
  fi
}

# The input files a run reads, from its reading announcements.
files_read() {  # log of a run at console level 0
  sed -n -e 's/^Reading gene info file \(.*\) \.\.\..*$/\1/p' \
         -e 's/^Reading \(orthologs\|homologs\|paralogs\) from \(.*\) \.\.\..*$/\2/p' \
         -e 's/^Reading gene similarity matrix \(.*\) \.\.\..*$/\1/p' \
         -e 's/^Reading orthogroups from \(.*\) \.\.\..*$/\1/p' "$1" | tr -d '\b' | sed 's/ *$//'
}

declare -A folder=([1x]="$root/bench/data/genes$genes" [big]="$root/bench/data/genes$big")
for set in 1x big; do
  generate "${folder[$set]}" "$([ "$set" = 1x ] && echo "$genes" || echo "$big")"
  write_configs "${folder[$set]}"
done

declare -A lines=() bytes=()
for mode in $modes; do
  for set in 1x big; do
    cd "${folder[$set]}"
    "$lite" -G0 "growth_${mode}_read.ini" growth_result.txt >"$logs/${mode}_${set}_files.log" 2>/dev/null
    mapfile -t inputs < <(files_read "$logs/${mode}_${set}_files.log")
    lines[${mode}_$set]=$(cat "${inputs[@]}" | wc -l)
    bytes[${mode}_$set]=$(cat "${inputs[@]}" | wc -c)
  done
done

for ((round = 0; round < repeat; round++)); do
  for mode in $modes; do
    for set in 1x big; do
      measure "${mode}_${set}_read" "${folder[$set]}" "growth_${mode}_read.ini"
      [ "$mode" = h ] && measure "h_${set}_whole" "${folder[$set]}" growth_h.ini
    done
  done
done

report="$out/growth.txt"
: > "$report"
say() { echo "$*" | tee -a "$report"; }
say "Growth: $species species, $genes and $big ancestral genes each (${factor}x); $(nproc) cores;" \
    "load $(cut -d' ' -f1-3 /proc/loadavg); fastest of $repeat rounds; $(date -u)"
target=$(calc "$factor * 1.2")
for mode in $modes; do
  upper=$(echo "$mode" | tr a-z A-Z)
  line_ratio=$(calc "${lines[${mode}_big]} / ${lines[${mode}_1x]}")
  say ""
  say "== Mode $upper: ${lines[${mode}_1x]} and ${lines[${mode}_big]} lines ($(fmt "$line_ratio" 1)x)," \
      "$((bytes[${mode}_1x] / 1048576)) and $((bytes[${mode}_big] / 1048576)) MiB"
  r1=${best_s[${mode}_1x_read]} rb=${best_s[${mode}_big_read]}
  say "reading runs: $(fmt "$r1")s and $(fmt "$rb")s"
  say "reading $upper ${factor}x/1x: $(fmt "$(calc "$rb / $r1")" 1)x (target <= $(fmt "$target" 0)x)"
  if [ "$mode" = h ]; then
    e1=$(calc "${best_s[h_1x_whole]} - $r1") eb=$(calc "${best_s[h_big_whole]} - $rb")
    g1=$(sed -n 's/^Dmor in total: [0-9]* contigs, \([0-9]*\) genes\.$/\1/p' "$logs/h_1x_files.log")
    gb=$(sed -n 's/^Dmor in total: [0-9]* contigs, \([0-9]*\) genes\.$/\1/p' "$logs/h_big_files.log")
    [ -n "$g1" ] || g1=$(grep -o 'genes: [0-9]*' "$logs/h_1x_files.log" | head -1 | cut -d' ' -f2)
    [ -n "$gb" ] || gb=$(grep -o 'genes: [0-9]*' "$logs/h_big_files.log" | head -1 | cut -d' ' -f2)
    say "evaluation runs: $(fmt "$e1")s and $(fmt "$eb")s;" \
        "$(fmt "$(calc "$e1 * 1000 / $g1")" 3) and $(fmt "$(calc "$eb * 1000 / $gb")" 3) ms per reference gene"
    say "evaluation H ${factor}x/1x: $(fmt "$(calc "$eb / $e1")" 1)x (target <= $(fmt "$target" 0)x)"
    kb=${best_kb[h_big_whole]}
    say "peak memory H ${factor}x (whole run): $((kb / 1024)) MiB =" \
        "$(fmt "$(calc "$kb * 1024 / ${bytes[h_big]}")")x the input (target <= 4x)"
  else
    kb=${best_kb[${mode}_big_read]}
    limit=""
    [ "$mode" = q ] && limit=" (target <= 5x)"
    say "peak memory $upper ${factor}x (reading run): $((kb / 1024)) MiB =" \
        "$(fmt "$(calc "$kb * 1024 / ${bytes[${mode}_big]}")")x the input$limit"
  fi
done
say ""
say "Report: $report"
