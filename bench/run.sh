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
# mpirun runs with --bind-to none: processes are left unbound so that no run is pinned to the busiest core.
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

bash "$root/scripts/install_packages.sh" time cmake g++ openmpi-bin libopenmpi-dev python3

build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_32BIT=OFF -DVANTREL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantrellite vantrelmpi >/dev/null
lite="$build/vantrellite"
mpi="$build/vantrelmpi"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_btl_vader_single_copy_mechanism=none

source "$root/bench/common.sh"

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

# measure <key> <folder> <log> <command...>: one run of the command in <folder>;
# keeps in best_s, best_max and best_sum[<key>] the seconds, peak kB of the largest
# process and peak kB of all processes of the fastest run so far.  Every process
# writes its own time report.
measure() {
  local key="$1" dir="$2" log="$3"; shift 3
  cd "$dir"
  rm -f "$log".time.*
  local begin end seconds kb_max=0 kb_sum=0 kb f
  begin=$EPOCHREALTIME
  "$@" >"$log" 2>"$log.err" || { echo "failed: $* (see $log.err)" >&2; exit 1; }
  end=$EPOCHREALTIME
  seconds=$(calc "$end - $begin")
  for f in "$log".time.*; do
    [ -f "$f" ] || continue
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$f")
    kb_sum=$((kb_sum + kb))
    [ "$kb" -gt "$kb_max" ] && kb_max=$kb
  done
  if [ -z "${best_s[$key]:-}" ] || [ "$(calc "$seconds < ${best_s[$key]}")" = 1 ]; then
    best_s[$key]=$seconds best_max[$key]=$kb_max best_sum[$key]=$kb_sum
  fi
}

# A program run, alone or under mpirun, with /usr/bin/time around each process.
run_lite() {  # key folder log config
  measure "$1" "$2" "$3" /usr/bin/time -v -o "$3.time.0" "$lite" -Q2 -G0 "$4" result.txt
}
run_mpi() {   # key log config processes; always on the full data set
  measure "$1" "${folder[full]}" "$2" mpirun --oversubscribe --bind-to none -np "$4" bash -c \
    '/usr/bin/time -v -o "$0.time.${OMPI_COMM_WORLD_RANK:-0}" "$@"' "$2" "$mpi" -Q2 -G0 "$3" result.txt
}

# The input files a run reads, from its reading announcements.
files_read() {  # log of a run at console level 0
  sed -n -e 's/^Reading gene info file \(.*\) \.\.\..*$/\1/p' \
         -e 's/^Reading \(orthologs\|homologs\|paralogs\) from \(.*\) \.\.\..*$/\2/p' \
         -e 's/^Reading gene similarity matrix \(.*\) \.\.\..*$/\1/p' \
         -e 's/^Reading orthogroups from \(.*\) \.\.\..*$/\1/p' "$1" | tr -d '\b' | sed 's/ *$//'
}

calc() { awk "BEGIN { print $1 }"; }
fmt() { printf "%.${2:-2}f" "$1"; }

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
  declare -A best_s=() best_max=() best_sum=()
  for ((round = 0; round < repeat; round++)); do
    for set in tenth full; do
      run_lite "${set}_read" "${folder[$set]}" "$out/${mode}_${set}_read.log" "bench_${mode}_read.ini"
    done
    run_lite whole "${folder[full]}" "$out/${mode}_whole.log" "bench_${mode}.ini"
    for np in $processes; do
      run_mpi "np${np}_read" "$out/${mode}_np${np}_read.log" "bench_${mode}_read.ini" "$np"
      run_mpi "np${np}_whole" "$out/${mode}_np${np}_whole.log" "bench_${mode}.ini" "$np"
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
  unset read_s lines bytes files cat_s best_s best_max best_sum
done
say ""
say "Report: $report"
