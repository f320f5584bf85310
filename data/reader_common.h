// Small helpers shared by the data readers: the pair listing, the stream of
// the progress counters, console gating and the integer columns.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "data/records.h"

// True on process 0 when the console level is below the given level.
bool console_below(int32_t level);

// The listing switch of a reader: any of the logging switches is on.
// The gene information reader does not count trace_all.
bool pair_listing_on(bool count_trace_all);

// True when a pair is listed: the listing is on and both genes are traced,
// or, with list_either, one of them is.
bool pair_listed(bool listing, const Gene* a, const Gene* b);

// Where a reader's progress counter goes: standard output with a listing or
// several processes, else the error stream.
std::ostream& progress_stream(bool listing);

// A start or end column: a decimal integer (leading blanks skipped, optional
// sign, reading stops at the first character that cannot continue it) that
// fits 32 bits. False when the text holds no integer or one out of range.
bool read_coordinate(const std::string& text, int32_t& value);

// A strand column: as read_coordinate, and a lone "+" or "-" reads as 1 or -1.
bool read_strand(const std::string& text, int32_t& value);
