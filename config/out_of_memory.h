// Running out of memory, as the readers and the driver see it: the phase of
// the run that the message names, and library calls that fail for want of
// memory. The new-handler that ends the run is the driver's.
#pragma once

#include <string_view>

// Notes the phase as a phrase: what, and the name it concerns ("reading " and
// a file name, "evaluating " and a gene name). The text lives in a fixed
// buffer (a name too long for it is cut), so that noting and reading it never
// allocate.
void note_phase(std::string_view what, std::string_view name = {});
const char* current_phase();

// After a library call failed: when errno says it lacked memory, hands that to
// the new-handler as every failed allocation is (it ends the run) and returns
// true, so that the call may be tried again; else false.
bool lack_of_memory_handled();
