// Repeat mode: the reads of the previous result by the evaluations of one
// reference gene.
//
// An IN-family search in repeat mode reads the previous result at one place:
// whether the group after the repeat cursor exists and, if so, its slot-0
// gene. Between two reads an evaluation follows from its state as the loop
// guard takes it (the cursor aside, which decides only what later reads read)
// and from what it read. Every read is kept with that state, so an evaluation
// whose reads were all met by earlier evaluations of the gene makes no search
// that they did not make from the same state, and finds nothing they did not.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine.h"

// The read of the IN-family search at pc (read: the group it resumes from, or
// nullptr when there is none), kept with the evaluation's state.
void note_repeat_read(int32_t pc, const std::vector<Group>& result, const Group* read);
