#include "engine/engine.h"

bool evaluate_predicate(Gene*, std::vector<Group>&) { return false; }
