#!/usr/bin/env bash
# Benchmark of whole runs in modes H, A and Q on generated data.
#
#   bench/run.sh            full scale: 10 species of 30,000 ancestral genes each
#                           (similarity matrices of about 5 million lines in all),
#                           and a data set of a tenth of that for the growth of reading
#   BENCH_GENES=3000 bench/run.sh   a quicker, smaller run
#   BENCH_MODES="h q" BENCH_PROCESSES="1 4"   a choice of modes and process counts
#   BENCH_REPEAT=1 bench/run.sh   one run per figure instead of the fastest of five
#   BENCH_RANGE=25K bench/run.sh   the neighbour window of modes H and A (default 1000K)
#
# The repeats are interleaved: round 1 of every timed run of a mode, then round 2 of
# all, and so on, keeping the fastest of each; a slow spell of the machine then
# touches all figures of a mode alike instead of all repeats of one figure. Five
# rounds, because on a shared virtual machine one process of a job often runs far
# slower than the others for a while, and the job waits for it.
#
# Data go to bench/data/genes<N>/ (generated once per size), logs and the report to
# bench/out/.  For every mode the script times:
#   - cat of the input files the run reads (the floor for reading);
#   - a reading run: the same configuration with the predicate stopped at once
#     (GOTO NO before the first search), so only reading and set-up remain;
#   - the whole run; evaluation time = whole run - reading run;
# with vantrellite, and with vantrelmpi under mpirun -np 1, 2 and 4.
# Peak memory comes from /usr/bin/time -v (per process under mpirun).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
genes="${BENCH_GENES:-30000}"
species="${BENCH_SPECIES:-10}"
extra_hits="${BENCH_EXTRA_HITS:-8}"
processes="${BENCH_PROCESSES:-1 2 4}"
modes="${BENCH_MODES:-h a q}"
repeat="${BENCH_REPEAT:-5}"
range="${BENCH_RANGE:-1000K}"
out="$root/bench/out"
mkdir -p "$out"

bash "$root/scripts/install_packages.sh" time cmake g++ openmpi-bin libopenmpi-dev python3 libbenchmark-dev

source "$root/bench/common.sh"
build_programs now ON vantrellite vantrelmpi
lite="${build_of[now]}/vantrellite"
mpi="${build_of[now]}/vantrelmpi"

# write_configs <folder>: the three configurations, each also as a reading run.
# H and A take neighbours within BENCH_RANGE (1 Mb): a window of 25 kb leaves
# too little evaluation (0.1-0.3 s) to time its speed-up apart from reading.
write_configs() {
  local folder="$1"
  h_config "$range" > "$folder/bench_h.ini"
  { config_head a; cat <<EOF
[predicate]
SET	WIT=2	RANGE=$range	EVAL=1e-10	LAMBDA=1.2
INBK,,,1	Pvar	-NO
ADD	Dmor	Gene,Contig,Start,End,Strand,Product
ADD	Pvar	Gene,Contig,Start,End,Strand
HOLD1	7
INBK	Lsil
ADD	Lsil	Gene,Contig,Start,End,Strand
INBK	Kbor
ADD	Kbor	Gene,Contig,Start,End,Strand
EOF
  } > "$folder/bench_a.ini"
  { config_head q; cat <<EOF
[predicate]
SET	WIT=1	RANGE=20K
IN	*others	-NO
ADD	Dmor	Gene,Contig,Start,End,Strand,#
HOLD1	3
OVER	*others
ADD	*others	Species,Gene,Contig,Start,Strand
ADD	Dmor	-Species,Gene,Contig,Start,End,Strand,#
NEXT
ADD	*others	Species,Gene,Contig,Start,Strand
EOF
  } > "$folder/bench_q.ini"
  local mode
  for mode in h a q; do reading_run "$folder/bench_$mode.ini" "$folder/bench_${mode}_read.ini"; done
}

report="$out/report.txt"
: > "$report"
say() { echo "$*" | tee -a "$report"; }

tenth=$((genes / 10))
# One folder per size, so that runs of other sizes keep their data.
declare -A folder=([full]="$root/bench/data/genes$genes" [tenth]="$root/bench/data/genes$tenth")
generate "${folder[full]}" "$genes"
generate "${folder[tenth]}" "$tenth"
write_configs "${folder[full]}"
write_configs "${folder[tenth]}"

say "Benchmark: $species species, $genes ancestral genes each (tenth: $tenth); H and A within $range; $(nproc) cores;" \
    "load $(cut -d' ' -f1-3 /proc/loadavg); fastest of $repeat runs; $(date -u)"
for mode in $modes; do
  upper=$(echo "$mode" | tr a-z A-Z)
  say ""
  say "== Mode $upper"
  declare -A read_s=() lines=() bytes=() files=() cat_s=()
  for set in tenth full; do
    cd "${folder[$set]}"
    # Which files this mode reads, and their size.
    "$lite" -G0 "bench_${mode}_read.ini" result.txt >"$out/${mode}_${set}_files.log" 2>/dev/null
    mapfile -t inputs < <(files_read "$out/${mode}_${set}_files.log")
    files[$set]=${#inputs[@]}
    lines[$set]=$(cat "${inputs[@]}" | wc -l)
    bytes[$set]=$(cat "${inputs[@]}" | wc -c)
    begin=$EPOCHREALTIME; cat "${inputs[@]}" >/dev/null; end=$EPOCHREALTIME
    cat_s[$set]=$(calc "$end - $begin")
  done

  # The timed runs of this mode, round by round, so that a slow spell falls on all of them.
  declare -A best_s=() best_max=() best_sum=() best_cpu=()
  for ((round = 0; round < repeat; round++)); do
    for set in tenth full; do
      run_alone "${set}_read" "${folder[$set]}" "$out/${mode}_${set}_read.log" "$lite" "bench_${mode}_read.ini" result.txt
    done
    run_alone whole "${folder[full]}" "$out/${mode}_whole.log" "$lite" "bench_${mode}.ini" result.txt
    for np in $processes; do
      run_job "np${np}_read" "${folder[full]}" "$out/${mode}_np${np}_read.log" "$mpi" "bench_${mode}_read.ini" \
        result.txt "$np"
      run_job "np${np}_whole" "${folder[full]}" "$out/${mode}_np${np}_whole.log" "$mpi" "bench_${mode}.ini" \
        result.txt "$np"
    done
  done

  for set in tenth full; do
    read_s[$set]=${best_s[${set}_read]}
    read_kb=${best_max[${set}_read]}
    say "$set: ${files[$set]} files, ${lines[$set]} lines, $((bytes[$set] / 1048576)) MiB;" \
        "cat $(fmt "${cat_s[$set]}")s; reading run $(fmt "${read_s[$set]}")s" \
        "($(fmt "$(calc "${lines[$set]} / ${read_s[$set]}")" 0) lines/s), peak $((read_kb / 1024)) MiB"
  done
  growth=$(calc "${read_s[full]} / ${read_s[tenth]}")
  line_ratio=$(calc "${lines[full]} / ${lines[tenth]}")
  say "reading growth: $(fmt "$line_ratio" 1)x the lines took $(fmt "$growth" 1)x the time" \
      "(target: at most $(fmt "$(calc "$line_ratio * 1.1")" 1)x)"

  genes_ref=$(sed -n 's/^Dmor in total: [0-9]* contigs, \([0-9]*\) genes\.$/\1/p' "$out/${mode}_full_files.log")
  whole_s=${best_s[whole]}
  whole_kb=${best_max[whole]}
  eval_s=$(calc "$whole_s - ${read_s[full]}")
  selected=$(sed -n 's/^Dmor candidate genes selected: //p' "$out/${mode}_whole.log")
  say "vantrellite: whole run $(fmt "$whole_s")s = reading $(fmt "${read_s[full]}")s + evaluation $(fmt "$eval_s")s;" \
      "$genes_ref reference genes ($(fmt "$(calc "$genes_ref / $eval_s")" 0) genes/s evaluated), $selected selected;" \
      "peak $((whole_kb / 1024)) MiB = $(fmt "$(calc "$whole_kb * 1024 / ${bytes[full]}")")x the input (target: at most 3x)"
  eval_one=""
  for np in $processes; do
    r_s=${best_s[np${np}_read]}
    w_s=${best_s[np${np}_whole]}
    w_max=${best_max[np${np}_whole]}
    w_sum=${best_sum[np${np}_whole]}
    e_s=$(calc "$w_s - $r_s")
    [ -z "$eval_one" ] && eval_one=$e_s
    say "mpirun -np $np: whole $(fmt "$w_s")s = reading $(fmt "$r_s")s + evaluation $(fmt "$e_s")s" \
        "(speed-up $(fmt "$(calc "$eval_one / $e_s")" 1)x);" \
        "peak $((w_max / 1024)) MiB per process, $((w_sum / 1024)) MiB in all"
  done
  unset read_s lines bytes files cat_s best_s best_max best_sum best_cpu
done
say ""
say "Report: $report"
