// Detection of an evaluation that would run for ever.
//
// Everything that the next steps of an evaluation read is taken at every
// backward jump and compared with one such state kept from an earlier jump;
// the kept state is renewed at the 1st, 2nd, 4th, 8th ... jump, so a cycle of
// any length is found with constant memory and one comparison per jump. A
// state that comes back means the evaluation would repeat itself for ever.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine.h"

// At the start of an evaluation: forgets the kept state.
void start_loop_guard();

// At a backward jump to pc: true when the evaluation's state equals the kept one.
bool state_comes_back(int32_t pc, const std::vector<Group>& result);
