// The steps that the IN-family, IN2 and OVER operators share, and the
// operators themselves, as the dispatch loop calls them.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "engine/engine.h"

// One configuration search: the source group whose neighbour slots are
// filled from the contig's genes, the destination of the partner search, the
// span limit of the source and the direction rule.
struct SearchFrame {
    Group& source;
    Group& destination;
    int32_t source_number;  // 0: group0 into group1; 2: group2 into group3
    int32_t kind;
    const Operator& op;
    Contig& contig;  // of the source's slot-0 gene
    int32_t limit;
    int32_t direction;
};

// The partner search of the source as it stands, with its trace line.
bool search(const SearchFrame& frame);
// After a search that failed: true when the searches of the reach that the
// walk of configurations would make next fail as well, writing nothing, and
// no trace line asks for the configurations either, so that the walk may skip
// to what it leaves behind.
bool later_searches_fail(FailureReach reach);
// Span test of the source group; with may_write the span line is written
// when the test passes, or always with trace_source_spans.
bool too_wide(const SearchFrame& frame, bool may_write);
// Empties the neighbour slots of the source group that the operator does not hold.
void drop_unheld_slots(Group& source, int32_t hold);
// The trace line that ends a configuration search, found or not.
void trace_search_end(bool found, int32_t source_number, const Group& source, int32_t limit,
                      const Group& destination, int32_t range);
// After a failed search the destination is empty and as large as the source.
void empty_destination(Group& destination, const Group& source);
// The OR or AND count of a search that found a group or did not.
void count_search(bool found);
// The number of genes of an operator's groups, witness + 1 without overflow:
// the largest witness gives the largest count, which acts as any above 3.
int32_t group_size(int32_t witness);

// The operators: each returns the next pc.
int32_t run_in_family(const Operator& op);
int32_t run_in2(const Operator& op);
int32_t run_over(const Operator& op);
