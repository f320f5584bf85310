#include "data/readers.h"

bool read_similarity_matrix(int32_t, bool) { return false; }
