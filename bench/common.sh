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

calc() { awk "BEGIN { print $1 }"; }
fmt() { printf "%.${2:-2}f" "$1"; }

# generate <folder> <genes>: the data set, made once.
generate() {
  local folder="$1" size="$2" stamp="$1/.generated"
  local wanted="species=$species genes=$size extra_hits=$extra_hits"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then return; fi
  rm -rf "$folder"
  echo "Generating $wanted into $folder ..."
  python3 "$root/examples/generate.py" --out "$folder" --species "$species" --genes "$size" \
          --chromosomes 12 --extra-hits "$extra_hits"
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
