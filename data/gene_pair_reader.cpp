#include "data/readers.h"

bool read_gene_pairs(int32_t, bool) { return false; }
