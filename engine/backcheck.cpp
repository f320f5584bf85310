#include "engine/engine.h"

bool backcheck_group(int32_t, int32_t) { return true; }
