#include "data/readers.h"

bool read_clusters(const std::string&) { return false; }
