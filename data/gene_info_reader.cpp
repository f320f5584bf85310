#include "data/readers.h"

bool read_gene_info(int32_t) { return false; }
