#include "data/readers.h"

bool read_orthogroups(const std::string&) { return false; }
