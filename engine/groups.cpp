#include "engine/engine.h"

Group group0, group1, group2, group3;

void reset_group(Group&) {}
void assign_group(Group& target, const Group& source) { target = source; }
void load_slot_limits(Group&, int) {}
bool span_exceeded(const Group&, int32_t, int32_t) { return true; }
bool is_collinear(const Group&, const Group&) { return false; }
float best_score(const std::vector<HomologLink>&) { return 0.0f; }
