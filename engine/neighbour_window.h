// The neighbour window: the genes of a contig that can pass the span test of
// a group of two or three with a given slot-0 gene, found through the
// contig's position index instead of a walk over all its genes.
#pragma once

#include <cstdint>
#include <vector>

#include "data/records.h"

// On by default; the tests turn it off to run the plain walks that every
// window must match.
extern bool neighbour_windows;

// True when a walk of neighbour candidates for a group of gene_count genes may
// skip the genes outside the window: windows are on, the group has two or
// three genes (a larger one is never too wide, so every gene is a candidate)
// and the walk does not trace failed span tests (they write a line each).
bool window_applies(int32_t gene_count, bool failed_spans_traced);

// The name-order ranks, ascending, of the contig's genes whose smaller
// coordinate lies in the window outside of which no gene passes the span test
// with g0 for the limit, under any span rule and direction.
void window_ranks(const PositionIndex& index, const Gene& g0, int32_t limit, std::vector<uint32_t>& ranks);

// The same, kept for the rest of an evaluation: the reference gene's window
// serves every IN-family search and OVER visit of it. forget_windows empties
// the store (at the start of every evaluation).
const std::vector<uint32_t>& kept_window(const PositionIndex& index, const Gene& g0, int32_t limit);
void forget_windows();

// The smallest rank of the window at or after rank, or end when there is none.
uint32_t next_in_window(const std::vector<uint32_t>& window, uint32_t rank, uint32_t end);
