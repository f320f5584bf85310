# Shared by the benchmark scripts: the builds of the code measured and of the
# code before, the generated data sets and the parts of the configurations
# they run. Expects root to be set (and species and extra_hits for generate).

# Builds use at most 4 cores: the machine is shared.
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

# The code the figures are compared with: BENCH_BEFORE names a revision (by
# default the last one before the partner searches learnt to skip what
# cannot succeed), or none to measure the worktree alone.
before_revision="${BENCH_BEFORE:-65376ba}"
revisions="before now"
[ "$before_revision" = none ] && revisions="now"
declare -A build_of=([now]="$root/build-bench" [before]="$root/build-bench-before")

# build_programs <now|before> <mpi ON|OFF> <target...>: the benchmark build of
# the worktree, or of the sources of the revision before (taken with git
# archive, once) with today's CMakeLists.txt and bench/ programs, so that both
# sides run the same benchmark code.
build_programs() {
  local side="$1" mpi="$2" source="$root"; shift 2
  local build="${build_of[$side]}"
  if [ "$side" = before ]; then
    source="$build/source"
    local commit
    commit=$(git -C "$root" rev-parse --verify "$before_revision^{commit}")
    if [ "$(cat "$source/.revision" 2>/dev/null)" != "$commit" ]; then
      rm -rf "$source"
      mkdir -p "$source"
      git -C "$root" archive "$commit" | tar -x -C "$source"
      echo "$commit" > "$source/.revision"
    fi
    cp -p "$root/CMakeLists.txt" "$source/"
    rm -rf "$source/bench"
    mkdir "$source/bench"
    cp -p "$root/bench/CMakeLists.txt" "$root"/bench/*.cpp "$source/bench/"
  fi
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF \
        -DVANTREL_32BIT=OFF -DVANTREL_MPI="$mpi" >/dev/null
  cmake --build "$build" -j "$jobs" --target "$@" >/dev/null
}

# The revision of a side, for the reports.
revision_of() {
  if [ "$1" = before ]; then git -C "$root" rev-parse --short "$before_revision^{commit}"
  else echo "worktree at $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD || echo ' with changes')"
  fi
}

calc() { awk "BEGIN { print ($1) }"; }
fmt() { printf "%.${2:-2}f" "$1"; }
# verdict <condition>: whether a target is met.
verdict() { [ "$(calc "$1")" = 1 ] && echo met || echo "NOT MET"; }

# generate <folder> <genes> [chromosomes]: the data set, made once; 12
# ancestral chromosomes unless asked otherwise.
generate() {
  local folder="$1" size="$2" chromosomes="${3:-12}" stamp="$1/.generated"
  local wanted="species=$species genes=$size extra_hits=$extra_hits"
  [ "$chromosomes" = 12 ] || wanted="$wanted chromosomes=$chromosomes"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then return; fi
  rm -rf "$folder"
  echo "Generating $wanted into $folder ..."
  python3 "$root/examples/generate.py" --out "$folder" --species "$species" --genes "$size" \
          --chromosomes "$chromosomes" --extra-hits "$extra_hits"
  echo "$wanted" > "$stamp"
}

# config_head <h|a|q>: the sections before [predicate] of the configuration of the mode.
config_head() {
  local fields7=$'Protein\nGene\nContig\nStart\nEnd\nStrand\nProduct'
  local four=$'Dmor\nPvar\nLsil\nKbor'
  case "$1" in
    h) printf '[mode]\nH O M\n[data]\nOrthologs\torthologs/*.tsv\nParalogs\tparalogs/*.tsv\nInfo\tinfo/*.tsv\n'
       printf '[fields]\n%s\n[species]\n%s\n' "$fields7" "$four" ;;
    a) printf '[mode]\nA O M\n[data]\nInfo\tinfo/*.tsv\nA_matrix\tmatrix/*.tsv\n'
       printf '[fields]\n%s\n[species]\n%s\n' "$fields7" "$four" ;;
    q) printf '[mode]\nQ O M\n[data]\nQ_orthogroups\torthogroups.tsv\n'
       printf '[fields]\nSpecies\nGene\nContig\nStart\nEnd\nStrand\n#\n'
       printf '[species]\nDmor\n*others\nPvar\nLsil\nKbor\nTpal\n' ;;
  esac
}

# h_config <range>: the mode-H configuration, gene triples within range kept in
# two of three species.
h_config() {
  config_head h
  printf '[predicate]\nSET\tWIT=2\tRANGE=%s\tHOLD1=7\n' "$1"
  printf 'BOR\nIN\tPvar\nIN\tLsil\nIN\tKbor\nEOR,2\t-NO\n'
  printf 'ADD\tDmor\tGene,Contig,Start,End,Strand,Product\n'
  local other
  for other in Pvar Lsil Kbor; do
    printf 'IN\t%s\nADD\t%s\tGene,Contig,Start,End,Strand\n' "$other" "$other"
  done
}

# reading_run <config> <reading config>: the same species are needed, but every
# gene is rejected at once (GOTO NO right after the first SET).
reading_run() {
  awk '{ print } /^SET\t/ && !done { print "GOTO\tNO"; done = 1 }' "$1" > "$2"
}

# measure <key> <folder> <log> <command...>: one run of the command in the
# folder; keeps in best_s, best_max and best_sum[<key>] the seconds, the peak kB
# of the largest process and the peak kB of all processes of the fastest run so
# far, and in best_cpu[<key>] the fewest processor seconds (user and system, all
# processes) of any run. Each process writes its own time report to
# <log>.time.<n>. On a shared machine a run waits for a core now and then:
# that lengthens its seconds but not its processor seconds, so the figures of
# the worktree and of the code before are compared in processor seconds.
# The run's own figures stay in last_begin and last_end (the clock of
# EPOCHREALTIME before and after it), last_s and last_cpu.
declare -A best_s=() best_max=() best_sum=() best_cpu=()
last_begin="" last_end="" last_s="" last_cpu=""
measure() {
  local key="$1" dir="$2" log="$3"; shift 3
  cd "$dir"
  rm -f "$log".time.*
  local begin end seconds kb_max=0 kb_sum=0 kb cpu=0 f
  begin=$EPOCHREALTIME
  "$@" >"$log" 2>"$log.err" || { echo "failed: $* (see $log.err)" >&2; exit 1; }
  end=$EPOCHREALTIME
  seconds=$(calc "$end - $begin")
  for f in "$log".time.*; do
    [ -f "$f" ] || continue
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$f")
    kb_sum=$((kb_sum + kb))
    [ "$kb" -gt "$kb_max" ] && kb_max=$kb
    cpu=$(calc "$cpu + $(awk -F': ' '/(User|System) time \(seconds\)/ { s += $2 } END { print s }' "$f")")
  done
  if [ -z "${best_s[$key]:-}" ] || [ "$(calc "$seconds < ${best_s[$key]}")" = 1 ]; then
    best_s[$key]=$seconds best_max[$key]=$kb_max best_sum[$key]=$kb_sum
  fi
  if [ -z "${best_cpu[$key]:-}" ] || [ "$(calc "$cpu < ${best_cpu[$key]}")" = 1 ]; then best_cpu[$key]=$cpu; fi
  last_begin=$begin last_end=$end last_s=$seconds last_cpu=$cpu
}

# run_alone <key> <folder> <log> <program> <config> <result>: a run of one
# process with /usr/bin/time around it (console level 2, no progress line).
run_alone() {
  measure "$1" "$2" "$3" /usr/bin/time -v -o "$3.time.0" "$4" -Q2 -G0 "$5" "$6"
}

# run_job <key> <folder> <log> <program> <config> <result> <processes>: an MPI
# job, /usr/bin/time around each process. Processes are left unbound
# (--bind-to none) so that no run is pinned to the busiest core.
run_job() {
  measure "$1" "$2" "$3" mpirun --oversubscribe --bind-to none -np "$7" bash -c \
    '/usr/bin/time -v -o "$0.time.${OMPI_COMM_WORLD_RANK:-0}" "$@"' "$3" "$4" -Q2 -G0 "$5" "$6"
}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_btl_vader_single_copy_mechanism=none

# The input files a run reads, from its reading announcements.
files_read() {  # log of a run at console level 0
  sed -n -e 's/^Reading gene info file \(.*\) \.\.\..*$/\1/p' \
         -e 's/^Reading \(orthologs\|homologs\|paralogs\) from \(.*\) \.\.\..*$/\2/p' \
         -e 's/^Reading gene similarity matrix \(.*\) \.\.\..*$/\1/p' \
         -e 's/^Reading orthogroups from \(.*\) \.\.\..*$/\1/p' \
         -e 's/^Reading clusters from \(.*\) \.\.\..*$/\1/p' "$1" | tr -d '\b' | sed 's/ *$//'
}

# counted <log of vantrelcount> <field>: a count of its last line (genes,
# searches, found, hopeless).
counted() {
  local line
  line=$(grep '^Counted: ' "$1" | tail -1)
  case "$2" in
    genes) echo "$line" | sed 's/^Counted: \([0-9]*\) reference genes.*/\1/' ;;
    searches) echo "$line" | sed 's/.* \([0-9]*\) partner searches.*/\1/' ;;
    found) echo "$line" | sed 's/.* \([0-9]*\) found a group.*/\1/' ;;
    hopeless) echo "$line" | sed 's/.* \([0-9]*\) met no partner pair.*/\1/' ;;
  esac
}

# job_phases <error stream of a run of vantrelphase or vantrelmpiphase>
# <processes> <begin> <end>: the seconds of its phases, "start-up reading
# evaluation end", each up to the moment the last process reached its end
# (bench/phase_timer.cpp): start-up from <begin> to the start of the last
# process to start, reading and set-up until the last process began its main
# loop, evaluation until the last one ended its first round, end until <end>.
# Each is a difference of two moments of the same run, and none can be
# negative: the last process to reach a point reached the point before it no
# earlier. Fails unless every process left one whole line.
job_phases() {
  awk -v processes="$2" -v begin="$3" -v end="$4" '
    index($0, "Phases: process") {
      $0 = substr($0, index($0, "Phases: process"))  # after what the reading wrote without a line end
      rounds = $5
      if ($6 != "selected" || $8 != "wall" || $(11 + rounds) != "processor" || NF != 13 + 2 * rounds) {
        bad = 1; next
      }
      if ($9 > started) started = $9
      if ($10 > looped) looped = $10
      if ($11 > evaluated) evaluated = $11
      if (!seen[$3]++) ++distinct
    }
    END {
      for (p = 0; p < processes; ++p) if (seen[p] != 1) bad = 1
      if (bad || distinct != processes) { print "job_phases: not one whole line from every process" > "/dev/stderr"; exit 1 }
      printf "%.6f %.6f %.6f %.6f\n", started - begin, looped - started, evaluated - looped, end - evaluated
    }' "$1"
}

# round_seconds <error stream of a run of vantrelphase> [wall]: the processor
# seconds (with wall: the seconds) of reading and set-up (from the start of
# the process to its main loop), then of each round of the main loop, one a line.
round_seconds() {
  awk -v clock="${2:-processor}" 'index($0, "Phases: process") {
    $0 = substr($0, index($0, "Phases: process"))  # after what the reading wrote without a line end
    rounds = $5
    if (++lines > 1 || $(11 + rounds) != "processor" || NF != 13 + 2 * rounds) exit 1
    for (k = 1; k <= NF; ++k) if ($k == clock) break
    print $(k + 2) - $(k + 1)
    for (j = k + 3; j <= k + 2 + rounds; ++j) print $j - $(j - 1)
  }
  END { if (lines != 1) { print "round_seconds: not one whole line of phases" > "/dev/stderr"; exit 1 } }' "$1"
}

# spread <file of numbers, one a line>: "min median max count".
spread() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s %d\n", v[1], m, v[NR], NR }'
}
