#include "data/readers.h"

bool read_homology_pairs(int32_t, int32_t) { return false; }
