#include "engine/engine.h"

bool find_partner_group(int32_t, int32_t, int32_t, int32_t) { return false; }
