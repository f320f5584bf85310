# Shared by the benchmark scripts: the generated data sets and the parts of the
# configurations they run. Expects root, species and extra_hits to be set.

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
