// Running out of memory, as the readers and the driver see it: the phase of
// the run that the message names, and library calls that fail for want of
// memory. The new-handler that ends the run is the driver's.
#pragma once

#include <string_view>

// Notes the phase as a phrase: what, and the name it concerns ("reading " and
// a file name, "evaluating " and a gene name). The message of the phase,
// "Out of memory while " and the phrase on one line, is kept ready in a fixed
// buffer (a name too long for it is cut), so that noting and writing it never
// allocate.
void note_phase(std::string_view what, std::string_view name = {});
std::string_view out_of_memory_line();

// After a library call failed: when errno says it lacked memory, hands that to
// the new-handler as every failed allocation is (it ends the run) and returns
// true, so that the call may be tried again; else false.
bool lack_of_memory_handled();
