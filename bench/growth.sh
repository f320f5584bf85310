#!/usr/bin/env bash
# Growth of reading time, evaluation time and peak memory with the size of the
# input, for the worktree and for the code before (BENCH_BEFORE, see common.sh),
# each figure beside its target.
#
#   bench/growth.sh               10 species of 3,000 (1x) and 90,000 (30x) ancestral genes each
#   GROWTH_GENES=1000 GROWTH_FACTOR=10 bench/growth.sh   a quicker, smaller comparison
#   GROWTH_MODES="h q"            a choice of the reading modes (default: h a q)
#   GROWTH_REPEAT=1 bench/growth.sh   one run per figure instead of the fastest of three
#   GROWTH_CHROMOSOMES=12 bench/growth.sh   the large set on 12 chromosomes, as many as the small one
#   GROWTH_EVAL_RUNS=3 GROWTH_EVAL_SECONDS=1   the runs that time the evaluation in mode H (default 5, 2)
#
# Like for like: the large set has GROWTH_FACTOR times the chromosomes of the
# small one (12 and 360), so its chromosomes are as long (about 1.3 Mb). With
# 12 chromosomes at both sizes the large set's are 30 times as long, and a
# 1 Mb window, which the ends of the small set's chromosomes cut, holds more
# genes there: each gene makes more searches, and evaluation grows faster
# than the input for that alone.
#
# The 30x data set takes about 1 GB on disk (the similarity matrices of mode A
# are 0.6 GB) and a few minutes to generate; it is made once in bench/data/.
# The report goes to bench/out/growth.txt, logs to bench/out/growth/.
#
# For every mode the script times a reading run of either size with vantrellite
# (the predicate stopped at once by GOTO NO, so that only reading and set-up
# remain), and in mode H the whole run too (neighbours within 1 Mb);
# vantrelcount, run once per set and side, counts the partner searches.
# The evaluation in mode H is timed from inside the run, by vantrelphase (the
# same objects, bench/phase_timer.cpp): its main loop (every reference gene
# evaluated, the result blocks written) runs again and again in one process
# until it has taken GROWTH_EVAL_SECONDS processor seconds, so that the 1x
# evaluation, a few hundredths of a second, is timed over some 70 rounds
# instead of as the difference of two runs. GROWTH_EVAL_RUNS such runs of
# either size and side, in turn, all on the machine's last core (taskset);
# the report gives the spread of the rounds and of the ratio. The runs are interleaved: round 1 of every run, then round 2
# of all, keeping the fastest of each, so that a slow spell of the machine
# touches all figures alike. Times are given in seconds and in processor
# seconds, which waiting for a core on a shared machine does not lengthen.
# Peak memory (/usr/bin/time -v) is given as a
# multiple of the bytes of the input files the run reads: the whole run in
# mode H, the reading run in modes A and Q.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
genes="${GROWTH_GENES:-3000}"
factor="${GROWTH_FACTOR:-30}"
modes="${GROWTH_MODES:-h a q}"
repeat="${GROWTH_REPEAT:-3}"
eval_runs="${GROWTH_EVAL_RUNS:-5}"
eval_seconds="${GROWTH_EVAL_SECONDS:-2}"
chromosomes_big="${GROWTH_CHROMOSOMES:-$((12 * factor))}"
species=10
extra_hits=8
big=$((genes * factor))
out="$root/bench/out"
logs="$out/growth"
mkdir -p "$logs"

bash "$root/scripts/install_packages.sh" time cmake g++ python3 libbenchmark-dev
source "$root/bench/common.sh"
for side in $revisions; do build_programs "$side" OFF vantrellite vantrelcount vantrelphase; done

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

big_folder="$root/bench/data/genes$big"
[ "$chromosomes_big" = 12 ] || big_folder="$big_folder-chr$chromosomes_big"
declare -A folder=([1x]="$root/bench/data/genes$genes" [big]="$big_folder")
generate "${folder[1x]}" "$genes"
generate "${folder[big]}" "$big" "$chromosomes_big"
for set in 1x big; do write_configs "${folder[$set]}"; done

lite() { echo "${build_of[$1]}/vantrellite"; }
declare -A lines=() bytes=()
for mode in $modes; do
  for set in 1x big; do
    cd "${folder[$set]}"
    "$(lite now)" -G0 "growth_${mode}_read.ini" growth_result.txt >"$logs/${mode}_${set}_files.log" 2>/dev/null
    mapfile -t inputs < <(files_read "$logs/${mode}_${set}_files.log")
    lines[${mode}_$set]=$(cat "${inputs[@]}" | wc -l)
    bytes[${mode}_$set]=$(cat "${inputs[@]}" | wc -c)
  done
done

# The runs of the small set take a second or less: a round runs them thrice.
for ((round = 0; round < repeat; round++)); do
  for mode in $modes; do
    for set in 1x big; do
      times=1
      [ "$set" = 1x ] && times=3
      for ((time = 0; time < times; time++)); do
        for side in $revisions; do
          run_alone "${side}_${mode}_${set}_read" "${folder[$set]}" "$logs/${side}_${mode}_${set}_read.log" \
            "$(lite "$side")" "growth_${mode}_read.ini" growth_result.txt
          [ "$mode" = h ] && run_alone "${side}_h_${set}_whole" "${folder[$set]}" \
            "$logs/${side}_h_${set}_whole.log" "$(lite "$side")" growth_h.ini "growth_result_$side.txt"
        done
      done
    done
  done
done
if [[ " $modes " == *" h "* ]]; then
  pin=""
  command -v taskset >/dev/null && pin="taskset -c $(($(nproc) - 1))"
  for ((run = 0; run < eval_runs; run++)); do
    for side in $revisions; do
      for set in 1x big; do
        cd "${folder[$set]}"
        log="$logs/${side}_h_${set}_phase_$run.log"
        VANTREL_BENCH_SECONDS="$eval_seconds" $pin "${build_of[$side]}/bench/vantrelphase" -Q2 -G0 growth_h.ini \
          growth_result_phase.txt >"$log" 2>"$log.err" || { echo "failed: vantrelphase (see $log.err)" >&2; exit 1; }
        rm -f growth_result_phase.txt
        # The rounds of the main loop, in processor seconds and in seconds.
        round_seconds "$log.err" | tail -n +2 > "$logs/${side}_h_${set}_rounds_$run.txt"
        round_seconds "$log.err" wall | tail -n +2 > "$logs/${side}_h_${set}_wall_$run.txt"
      done
    done
  done
  for set in 1x big; do
    for side in $revisions; do
      cd "${folder[$set]}"
      "${build_of[$side]}/bench/vantrelcount" -Q2 -G0 growth_h.ini growth_count.txt \
        >"$logs/${side}_h_${set}_count.log" 2>&1
    done
  done
fi

report="$out/growth.txt"
: > "$report"
say() { echo "$*" | tee -a "$report"; }
declare -A eval_low=()
# seconds <key>: the fastest seconds and, in brackets, the fewest processor seconds.
seconds() { echo "$(fmt "${best_s[$1]}")s ($(fmt "${best_cpu[$1]}")s)"; }
target=$(calc "$factor * 1.2")
say "Growth: $species species, $genes and $big ancestral genes each (${factor}x), on 12 and $chromosomes_big" \
    "chromosomes; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u)"
say "Fastest of $repeat rounds (1x: thrice a round): seconds, and in brackets processor seconds (user and"
say "system), which waiting for a core does not lengthen. Reading growth is read in seconds, the evaluation"
say "and the comparison of before and now in processor seconds (the evaluation in seconds too)."
for side in $revisions; do say "$side: $(revision_of "$side")"; done
for mode in $modes; do
  upper=$(echo "$mode" | tr a-z A-Z)
  line_ratio=$(calc "${lines[${mode}_big]} / ${lines[${mode}_1x]}")
  say ""
  say "== Mode $upper: ${lines[${mode}_1x]} and ${lines[${mode}_big]} lines ($(fmt "$line_ratio" 1)x)," \
      "$((bytes[${mode}_1x] / 1048576)) and $((bytes[${mode}_big] / 1048576)) MiB"
  for side in $revisions; do
    small="${side}_${mode}_1x_read" large="${side}_${mode}_big_read"
    growth=$(calc "${best_s[$large]} / ${best_s[$small]}")
    say "$side: reading runs $(seconds "$small") and $(seconds "$large"); reading $upper ${factor}x/1x:" \
        "$(fmt "$growth" 1)x ($(fmt "$(calc "${best_cpu[$large]} / ${best_cpu[$small]}")" 1)x)" \
        "(target <= $(fmt "$target" 0)x: $(verdict "$growth <= $target"))"
    if [ "$mode" = h ]; then
      say "$side: evaluation H (the main loop, in $eval_runs runs of either size, each of as many rounds as" \
          "take ${eval_seconds} processor seconds, the first included): a round min / median / max"
      declare -A eval_cpu=() eval_s=()
      for set in 1x big; do
        whole_key="${side}_h_${set}_whole"
        cat "$logs/${side}_h_${set}"_rounds_*.txt > "$logs/${side}_h_${set}_rounds.txt"
        cat "$logs/${side}_h_${set}"_wall_*.txt > "$logs/${side}_h_${set}_wall.txt"
        read -r low median high count < <(spread "$logs/${side}_h_${set}_rounds.txt")
        read -r _ wall_median _ _ < <(spread "$logs/${side}_h_${set}_wall.txt")
        eval_cpu[$set]=$median eval_s[$set]=$wall_median eval_low[$set]=$low
        count_log="$logs/${side}_h_${set}_count.log"
        evaluated=$(counted "$count_log" genes) searches=$(counted "$count_log" searches)
        say "$side: h $set: whole run $(seconds "$whole_key"); evaluation $(fmt "$low" 3) / $(fmt "$median" 3) /" \
            "$(fmt "$high" 3)s in processor seconds ($count rounds; median in seconds $(fmt "$wall_median" 3)s);" \
            "$searches partner searches, $(fmt "$(calc "$searches / $evaluated")" 0) a gene," \
            "$(fmt "$(calc "100 * $(counted "$count_log" hopeless) / $searches")" 1) % met no partner pair;" \
            "median $(fmt "$(calc "$median * 1000 / $evaluated")" 4) ms a gene, $(fmt "$(calc "$median * 1e9 / $searches")" 1) ns a search"
      done
      # The ratio of the medians of every round, of the fastest rounds, of the
      # first rounds alone, and run by run (the median round of the big set's
      # run over that of the 1x run before it).
      for ((run = 0; run < eval_runs; run++)); do
        read -r _ big_median _ _ < <(spread "$logs/${side}_h_big_rounds_$run.txt")
        read -r _ small_median _ _ < <(spread "$logs/${side}_h_1x_rounds_$run.txt")
        calc "$big_median / $small_median"
      done > "$logs/${side}_h_ratios.txt"
      for set in 1x big; do
        for ((run = 0; run < eval_runs; run++)); do head -1 "$logs/${side}_h_${set}_rounds_$run.txt"; done \
          > "$logs/${side}_h_${set}_first.txt"
      done
      read -r ratio_low ratio_median ratio_high _ < <(spread "$logs/${side}_h_ratios.txt")
      read -r _ first_big _ _ < <(spread "$logs/${side}_h_big_first.txt")
      read -r _ first_small _ _ < <(spread "$logs/${side}_h_1x_first.txt")
      growth=$(calc "${eval_cpu[big]} / ${eval_cpu[1x]}")
      growth_s=$(calc "${eval_s[big]} / ${eval_s[1x]}")
      say "$side: evaluation H ${factor}x/1x: $(fmt "$growth" 1)x in processor seconds (medians; in seconds" \
          "$(fmt "$growth_s" 1)x), fastest rounds $(fmt "$(calc "${eval_low[big]} / ${eval_low[1x]}")" 1)x," \
          "first rounds alone (medians) $(fmt "$(calc "$first_big / $first_small")" 1)x; run by run" \
          "$(fmt "$ratio_low" 1) / $(fmt "$ratio_median" 1) / $(fmt "$ratio_high" 1)x (min / median / max)" \
          "(target <= $(fmt "$target" 0)x: medians $(verdict "$growth <= $target"), in seconds" \
          "$(verdict "$growth_s <= $target"), every run $(verdict "$ratio_high <= $target"))"
      kb=${best_max[${side}_h_big_whole]}
      ratio=$(calc "$kb * 1024 / ${bytes[h_big]}")
      say "$side: peak memory H ${factor}x (whole run): $((kb / 1024)) MiB = $(fmt "$ratio")x the input" \
          "(target <= 4x: $(verdict "$ratio <= 4"))"
    else
      kb=${best_max[${side}_${mode}_big_read]}
      ratio=$(calc "$kb * 1024 / ${bytes[${mode}_big]}")
      limit=""
      [ "$mode" = q ] && limit=" (target <= 5x: $(verdict "$ratio <= 5"))"
      say "$side: peak memory $upper ${factor}x (reading run): $((kb / 1024)) MiB = $(fmt "$ratio")x the input$limit"
    fi
  done
done
if [ "$revisions" != now ] && [[ " $modes " == *" h "* ]]; then
  say ""
  for set in 1x big; do
    faster=$(calc "${best_cpu[before_h_${set}_whole]} / ${best_cpu[now_h_${set}_whole]}")
    same=identical
    cmp -s "${folder[$set]}/growth_result_before.txt" "${folder[$set]}/growth_result_now.txt" || same=DIFFERENT
    aim=""
    [ "$set" = 1x ] && aim=" (target >= 5x: $(verdict "$faster >= 5"))"
    say "whole run H $set, 1 Mb window, before / now: $(fmt "$faster")x faster in processor seconds$aim" \
        "($(fmt "$(calc "${best_s[before_h_${set}_whole]} / ${best_s[now_h_${set}_whole]}")")x in seconds);" \
        "result files $same"
  done
fi
say ""
say "Report: $report"
