#!/usr/bin/env bash
# Whole runs on a generated set with the profile of a real one: a plant genome
# compared with itself in mode C (clusters of many sizes, witness 2, 20 kb),
# for the worktree and for the code before (BENCH_BEFORE, see common.sh), and
# MPI jobs of the worktree; each figure beside its target.
#
#   bench/realset.sh                    writes bench/out/realset.txt
#   REALSET_ROUNDS=1 bench/realset.sh   one round instead of five
#   REALSET_PROCESSES="1 4"             the MPI jobs (default: 1 2 4 8)
#
# The set (bench/realset.py, into bench/data/realset/): one species, Ref, of
# 27,660 genes on 5 chromosomes, and 4,816 clusters of 2 to 207 members. The
# real set it stands for, measured from outside: 801,150 partner searches,
# 8,941 groups found, 90.6 % of the searches unable to succeed, evaluation
# 73-77 % of the whole run.
#
# Every round times, interleaved, a reading run (the predicate stopped at once
# by GOTO NO) and the whole run with vantrellite on either side, then each MPI
# job of the worktree (reading run and whole run); the fastest of each counts.
# vantrelcount, run once per side, counts the searches. The result files of
# both sides must be the same bytes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${REALSET_ROUNDS:-5}"
processes="${REALSET_PROCESSES:-1 2 4 8}"
data="$root/bench/data/realset"
out="$root/bench/out"
logs="$out/realset"
mkdir -p "$logs" "$data"
bash "$root/scripts/install_packages.sh" time cmake g++ python3 libbenchmark-dev openmpi-bin libopenmpi-dev
source "$root/bench/common.sh"

for side in $revisions; do build_programs "$side" ON vantrellite vantrelmpi vantrelcount; done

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
    vantrelcount | engine_shapes) echo "${build_of[$1]}/bench/$2" ;;
    *) echo "${build_of[$1]}/$2" ;;
  esac
}
for ((round = 0; round < rounds; round++)); do
  for side in $revisions; do
    run_alone "${side}_read" "$data" "$logs/${side}_read.log" "$(program "$side" vantrellite)" \
      realset_read.ini "result_${side}.txt"
    run_alone "${side}_whole" "$data" "$logs/${side}_whole.log" "$(program "$side" vantrellite)" \
      realset.ini "result_${side}.txt"
  done
  for np in $processes; do
    run_job "np${np}_launch" "$data" "$logs/np${np}_launch.log" /bin/true "" "" "$np"
    run_job "np${np}_read" "$data" "$logs/np${np}_read.log" "$(program now vantrelmpi)" realset_read.ini \
      result_mpi.txt "$np"
    run_job "np${np}_whole" "$data" "$logs/np${np}_whole.log" "$(program now vantrelmpi)" realset.ini \
      result_mpi.txt "$np"
  done
done
for side in $revisions; do
  cd "$data"
  "$(program "$side" vantrelcount)" -Q2 -G0 realset.ini "count_${side}.txt" >"$logs/${side}_count.log" 2>&1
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
say "Fastest of $rounds rounds; vantrellite in processor seconds (user and system), MPI jobs in seconds."
for side in $revisions; do say "$side: $(revision_of "$side")"; done
declare -A whole=() memory=()
for side in $revisions; do
  count="$logs/${side}_count.log"
  searches=$(counted "$count" searches)
  hopeless=$(counted "$count" hopeless)
  read_s=${best_cpu[${side}_read]}
  whole[$side]=${best_cpu[${side}_whole]}
  memory[$side]=${best_max[${side}_whole]}
  eval_s=$(calc "${whole[$side]} - $read_s")
  say ""
  say "== $side"
  say "partner searches: $searches ($(fmt "$(calc "$searches / $genes")" 1) a gene), $(counted "$count" found)" \
      "found a group, $(fmt "$(calc "100 * $hopeless / $searches")" 1) % met no partner pair" \
      "(real set: 801,150, 8,941, 90.6 % unable to succeed)"
  say "whole run $(fmt "${whole[$side]}")s = reading $(fmt "$read_s")s + evaluation $(fmt "$eval_s")s" \
      "($(fmt "$(calc "100 * $eval_s / ${whole[$side]}")" 0) % of the run; real set: 73-77 %);" \
      "$(fmt "$(calc "$eval_s * 1e9 / $searches")" 0) ns a search"
  say "peak memory, whole run: $((memory[$side] / 1024)) MiB = $(fmt "$(calc "${memory[$side]} * 1024 / $bytes")")x the input"
done
if [ "$revisions" != now ]; then
  say ""
  same="identical"
  cmp -s "$data/result_before.txt" "$data/result_now.txt" || same="DIFFERENT"
  speedup=$(calc "${whole[before]} / ${whole[now]}")
  lower=$(calc "100 * (1 - ${memory[now]} / ${memory[before]})")
  say "result files of before and now: $same"
  say "whole run, before / now: $(fmt "$speedup")x faster (target >= 1.2x: $(verdict "$speedup >= 1.2"))"
  say "peak memory, whole run: $(fmt "$lower" 1) % lower (target >= 10 %: $(verdict "$lower >= 10"))"
fi
say ""
say "== MPI jobs of now, in seconds: every process reads all data and only the evaluation is divided;"
say "   start-up is a job of /bin/true; 'free cores' is start-up + reading + evaluation / np of np 1, what a"
say "   job takes where each process has a core of its own (a busy machine makes the jobs slower)"
one=""
for np in $processes; do
  l_s=${best_s[np${np}_launch]} r_s=${best_s[np${np}_read]} w_s=${best_s[np${np}_whole]}
  if [ -z "$one" ]; then one=$w_s one_read=$r_s one_eval=$(calc "$w_s - $r_s"); fi
  free=$(calc "$one_read + $one_eval / $np")
  say "np $np: whole $(fmt "$w_s")s = start-up $(fmt "$l_s")s + reading and MPI set-up $(fmt "$(calc "$r_s - $l_s")")s" \
      "+ evaluation $(fmt "$(calc "$w_s - $r_s")")s (start-up and reading $(fmt "$(calc "100 * $r_s / $w_s")" 0) %);" \
      "speed-up $(fmt "$(calc "$one / $w_s")" 1)x (free cores: $(fmt "$free")s, $(fmt "$(calc "$one / $free")" 1)x);" \
      "peak $((best_max[np${np}_whole] / 1024)) MiB a process, $((best_sum[np${np}_whole] / 1024)) MiB in all"
done
say ""
say "Report: $report"
