#!/usr/bin/env bash
# Whole runs on a generated set with the profile of a real one: a plant genome
# compared with itself in mode C (clusters of many sizes, witness 2, 20 kb),
# for the worktree and for the code before (BENCH_BEFORE, see common.sh), and
# MPI jobs of the worktree; each figure beside its target.
#
#   bench/realset.sh                    writes bench/out/realset.txt
#   REALSET_ROUNDS=1 bench/realset.sh   one round instead of five
#   REALSET_PROCESSES="1 4"             the MPI jobs (default: 1 2 4 8)
#   REALSET_CALLGRIND=0 bench/realset.sh   no instruction counts (callgrind, a few minutes)
#
# The set (bench/realset.py, into bench/data/realset/): one species, Ref, of
# 27,660 genes on 5 chromosomes, and about 4,816 clusters, of which 24 have
# more than 64 members and the largest about 695. The real set it stands for,
# measured from outside: 801,150 partner searches, 8,941 groups found and
# 90.6 % of the searches unable to succeed (counted with the program as it was
# before the partner searches learnt to skip what cannot succeed), evaluation
# 73-77 % of the whole run, 87 % of the run's instructions caused by its 24
# families above 64 genes.
#
# Every round runs, interleaved, on either side the whole run with vantrellite
# and with vantrelphase (the same objects, timing its own phases from inside,
# bench/phase_timer.cpp), then each MPI job of the worktree with
# vantrelmpiphase. A single-process figure is the fewest processor seconds of
# any round; its reading and evaluation are those of one run, the run of
# vantrelphase with the fewest; the report adds before / now round by round.
# An MPI figure is the job of the fewest seconds, with the phases of that job,
# and the median job with its own. vantrelcount, run once per side, counts the
# searches, and callgrind, once per side on vantrelfamily, the instructions
# spent on the reference genes of the families above 64 genes. The result
# files of both sides must be the same bytes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${REALSET_ROUNDS:-5}"
processes="${REALSET_PROCESSES:-1 2 4 8}"
data="$root/bench/data/realset"
out="$root/bench/out"
logs="$out/realset"
mkdir -p "$logs" "$data"
callgrind="${REALSET_CALLGRIND:-1}"
packages="time cmake g++ python3 libbenchmark-dev openmpi-bin libopenmpi-dev"
[ "$callgrind" = 0 ] || packages="$packages valgrind"
# shellcheck disable=SC2086
bash "$root/scripts/install_packages.sh" $packages
source "$root/bench/common.sh"

for side in $revisions; do build_programs "$side" ON vantrellite vantrelcount vantrelphase vantrelmpiphase vantrelfamily; done

wanted="$(sha1sum "$root/bench/realset.py" | cut -d' ' -f1)"
if [ "$(cat "$data/.generated" 2>/dev/null)" != "$wanted" ]; then
  echo "Generating the real-set-like genome into $data ..."
  rm -rf "$data" && mkdir -p "$data"
  python3 "$root/bench/realset.py" --out "$data"
  echo "$wanted" > "$data/.generated"
fi
cat > "$data/realset.ini" <<'EOF'
; A self-comparison: gene triples of Ref (the gene and two neighbours within
; 20 kb) that have a partner triple elsewhere in Ref, order kept or inverted.
[mode]
C O M
[data]
Info	info/*.tsv
Clusters	clusters.tsv
[fields]
Protein
Gene
Contig
Start
End
Strand
Product
[species]
Ref
[predicate]
SET	WIT=2	RANGE=20K
IN	Ref	-NO
ADD	Ref	Gene,Contig,Start,End,Strand,Product
EOF
reading_run "$data/realset.ini" "$data/realset_read.ini"

# program <side> <name>: the benchmark programs stand in bench/ of the build.
program() {
  case "$2" in
    vantrelcount | vantrelphase | vantrelmpiphase | vantrelfamily | engine_shapes) echo "${build_of[$1]}/bench/$2" ;;
    *) echo "${build_of[$1]}/$2" ;;
  esac
}
: > "$logs/whole.txt"
: > "$logs/phases.txt"
: > "$logs/mpi_phases.txt"
for ((round = 0; round < rounds; round++)); do
  for side in $revisions; do
    run_alone "${side}_whole" "$data" "$logs/${side}_whole.log" "$(program "$side" vantrellite)" \
      realset.ini "result_${side}.txt"
    echo "$side $round $last_cpu" >> "$logs/whole.txt"
    run_alone "${side}_phase" "$data" "$logs/${side}_phase.log" "$(program "$side" vantrelphase)" \
      realset.ini "result_${side}_phase.txt"
    # side, round, processor seconds of the run, of reading and set-up, of the evaluation.
    phases=$(round_seconds "$logs/${side}_phase.log.err" | head -2 | tr '\n' ' ')
    echo "$side $round $last_cpu $phases" >> "$logs/phases.txt"
  done
  for np in $processes; do
    run_job "np${np}" "$data" "$logs/np${np}.log" "$(program now vantrelmpiphase)" realset.ini result_mpi.txt "$np"
    # processes, round, seconds of the job, its phases (start-up, reading, evaluation, end).
    phases=$(job_phases "$logs/np${np}.log.err" "$np" "$last_begin" "$last_end")
    echo "$np $round $last_s $phases" >> "$logs/mpi_phases.txt"
  done
done
for side in $revisions; do
  cd "$data"
  "$(program "$side" vantrelcount)" -Q2 -G0 realset.ini "count_${side}.txt" >"$logs/${side}_count.log" 2>&1
  if [ "$callgrind" != 0 ]; then
    nice valgrind --tool=callgrind --callgrind-out-file="$logs/${side}_callgrind.out" \
      "$(program "$side" vantrelfamily)" -Q2 -G0 realset.ini "family_${side}.txt" >"$logs/${side}_family.log" 2>&1
    callgrind_annotate --inclusive=yes "$logs/${side}_callgrind.out" >"$logs/${side}_callgrind.txt"
  fi
done

report="$out/realset.txt"
: > "$report"
say() { echo "$*" | tee -a "$report"; }
"$(program now vantrellite)" -G0 realset_read.ini result_files.txt >"$logs/files.log" 2>/dev/null
mapfile -t inputs < <(files_read "$logs/files.log")
bytes=$(cat "${inputs[@]}" | wc -c)
genes=$(sed -n 's/^Ref in total: [0-9]* contigs, \([0-9]*\) genes\.$/\1/p' "$logs/files.log")
say "Real-set-like runs: $genes genes of Ref on 5 chromosomes, $((bytes / 1048576)) MiB of input;" \
    "$(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u)"
# The family profile of the set, from its cluster file: clusters, the largest,
# those above 64 genes and their genes, the clusters of each size class.
read -r clusters largest above64 genes64 sizes2 sizes5 sizes10 sizes20 sizes64 clustered < <(awk -F'\t' '
  NR > 1 && NF >= 2 { ++size[$1] }
  END {
    for (c in size) {
      n = size[c]; ++clusters; clustered += n
      if (n > largest) largest = n
      if (n > 64) { ++above; genes += n }
      else if (n == 2) ++s2; else if (n <= 5) ++s5; else if (n <= 10) ++s10; else if (n <= 20) ++s20; else ++s64
    }
    print clusters, largest, above, genes, s2 + 0, s5 + 0, s10 + 0, s20 + 0, s64 + 0, clustered
  }' "$data/clusters.tsv")
say "Families: $clusters clusters (real set: 4,816), the largest of $largest genes (real set: 695)," \
    "$above64 above 64 genes (real set: 24) with $genes64 genes; clusters of 2, 3-5, 6-10, 11-20, 21-64 genes:" \
    "$sizes2, $sizes5, $sizes10, $sizes20, $sizes64; $((genes - clustered)) genes in no cluster"
say "Fastest of $rounds rounds; vantrellite in processor seconds (user and system), MPI jobs in seconds."
for side in $revisions; do say "$side: $(revision_of "$side")"; done
declare -A whole=() memory=() instructions=()
for side in $revisions; do
  count="$logs/${side}_count.log"
  searches=$(counted "$count" searches)
  hopeless=$(counted "$count" hopeless)
  whole[$side]=${best_cpu[${side}_whole]}
  memory[$side]=${best_max[${side}_whole]}
  # The run of vantrelphase with the fewest processor seconds, and its phases.
  read -r _ _ phase_s read_s eval_s < <(awk -v side="$side" '$1 == side' "$logs/phases.txt" | sort -g -k3 | head -1)
  say ""
  say "== $side"
  say "partner searches: $searches ($(fmt "$(calc "$searches / $genes")" 1) a gene), $(counted "$count" found)" \
      "found a group, $(fmt "$(calc "100 * $hopeless / $searches")" 1) % met no partner pair" \
      "(real set, counted with the code before the partner-search work: 801,150, 8,941, 90.6 % unable to succeed)"
  say "whole run (vantrellite) $(fmt "${whole[$side]}")s; the fastest run of vantrelphase $(fmt "$phase_s")s:" \
      "reading and set-up $(fmt "$read_s")s + evaluation $(fmt "$eval_s")s ($(fmt "$(calc "100 * $eval_s / $phase_s")" 0) %" \
      "of that run; real set: 73-77 %); $(fmt "$(calc "$eval_s * 1e9 / $searches")" 0) ns a search"
  if [ "$callgrind" != 0 ]; then
    # Inclusive instructions: the whole run, the main loop, the genes of either kind.
    ir() { awk -v what="$1" 'index($0, what) { gsub(/,/, "", $1); print $1; exit }' "$logs/${side}_callgrind.txt"; }
    total=$(ir "PROGRAM TOTALS") loop=$(ir "run_main_loop()") large=$(ir "evaluate_large_family_gene")
    other=$(ir "evaluate_other_gene")
    instructions[$side]=$total
    say "instructions (callgrind): $total in the run, $(fmt "$(calc "100 * $loop / $total")" 1) % in the main loop;" \
        "the evaluation of the $(sed -n 's/^Families: \([0-9]*\) .*/\1/p' "$logs/${side}_family.log") reference genes" \
        "of the families above 64 genes $(fmt "$(calc "100 * $large / $total")" 1) % of the run (real set: 87 %)," \
        "that of the other genes $(fmt "$(calc "100 * $other / $total")" 1) %"
  fi
  say "peak memory, whole run: $((memory[$side] / 1024)) MiB = $(fmt "$(calc "${memory[$side]} * 1024 / $bytes")")x the input"
done
if [ "$revisions" != now ]; then
  say ""
  same="identical"
  cmp -s "$data/result_before.txt" "$data/result_now.txt" || same="DIFFERENT"
  for side in $revisions; do cmp -s "$data/result_${side}_phase.txt" "$data/result_now.txt" || same="DIFFERENT"; done
  speedup=$(calc "${whole[before]} / ${whole[now]}")
  lower=$(calc "100 * (1 - ${memory[now]} / ${memory[before]})")
  # Round by round: the two sides of a round ran one after the other.
  awk '{ cpu[$2, $1] = $3; rounds[$2] = 1 } END { for (r in rounds) print cpu[r, "before"] / cpu[r, "now"] }' \
    "$logs/whole.txt" > "$logs/whole_ratios.txt"
  read -r ratio_low ratio_median ratio_high _ < <(spread "$logs/whole_ratios.txt")
  say "result files of before and now (and of vantrelphase): $same"
  say "whole run, before / now: $(fmt "$speedup")x faster (target >= 1.2x: $(verdict "$speedup >= 1.2"));" \
      "round by round $(fmt "$ratio_low") / $(fmt "$ratio_median") / $(fmt "$ratio_high")x (min / median / max)"
  if [ "$callgrind" != 0 ]; then
    say "instructions of the whole run, before / now: $(fmt "$(calc "${instructions[before]} / ${instructions[now]}")")x fewer"
  fi
  say "peak memory, whole run: $(fmt "$lower" 1) % lower (target >= 10 %: $(verdict "$lower >= 10"))"
fi
say ""
say "== MPI jobs of now (vantrelmpiphase), in seconds: every process reads all data and only the evaluation"
say "   is divided. For each np the job of the fewest seconds and the median job, each split into its own"
say "   phases, each until the last process reached its end: start-up (the launcher, until the last process"
say "   started), reading and MPI set-up (until the last began its main loop), evaluation (until the last"
say "   ended it) and end (until the job ended). 'free cores' is start-up + reading + end + evaluation / np"
say "   of np $(echo "$processes" | cut -d' ' -f1)'s fastest job, what a job takes where each process has a core of its own (a busy"
say "   machine makes the jobs slower). Every job: $logs/mpi_phases.txt"
one="" one_median=""
for np in $processes; do
  read -r _ _ w_s l_s r_s e_s x_s < <(awk -v np="$np" '$1 == np' "$logs/mpi_phases.txt" | sort -g -k3 | head -1)
  read -r _ _ w_max _ < <(awk -v np="$np" '$1 == np { print $3 }' "$logs/mpi_phases.txt" > "$logs/np$np.seconds"
                                      spread "$logs/np$np.seconds")
  if [ -z "$one" ]; then one=$w_s one_fixed=$(calc "$l_s + $r_s + $x_s") one_eval=$e_s; fi
  free=$(calc "$one_fixed + $one_eval / $np")
  say "np $np: whole $(fmt "$w_s")s = start-up $(fmt "$l_s")s + reading and MPI set-up $(fmt "$r_s")s" \
      "+ evaluation $(fmt "$e_s")s + end $(fmt "$x_s")s (all but evaluation $(fmt "$(calc "100 * ($w_s - $e_s) / $w_s")" 0) %);" \
      "speed-up $(fmt "$(calc "$one / $w_s")" 1)x (free cores: $(fmt "$free")s, $(fmt "$(calc "$one / $free")" 1)x);" \
      "peak $((best_max[np${np}] / 1024)) MiB a process, $((best_sum[np${np}] / 1024)) MiB in all"
  # The job of the median seconds (of an even number, the faster of the two in the middle), with its phases.
  read -r _ _ w_s l_s r_s e_s x_s < <(awk -v np="$np" '$1 == np' "$logs/mpi_phases.txt" | sort -g -k3 |
                                      awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }')
  [ -z "$one_median" ] && one_median=$w_s
  say "      median job $(fmt "$w_s")s = $(fmt "$l_s")s + $(fmt "$r_s")s + $(fmt "$e_s")s + $(fmt "$x_s")s," \
      "speed-up $(fmt "$(calc "$one_median / $w_s")" 1)x over the median job of np $(echo "$processes" | cut -d' ' -f1);" \
      "slowest $(fmt "$w_max")s"
done
say ""
say "Report: $report"
