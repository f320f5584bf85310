// The per-species table that the cluster and orthogroup readers print after
// each file: contigs, genes and reference links, in all and in contigs of
// more than one gene.
#pragma once

// Prints one row for every used species on standard output and leaves the
// stream left-aligned.
void print_group_table();
