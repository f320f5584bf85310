// Lines of the evaluation trace, all written on the error stream and flushed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "config/settings.h"
#include "engine/engine.h"

// Writes the group's slots 0 to gene_count-1 (three at most), each as a blank
// and the gene's name, or a blank and 0 for an empty slot.
void write_slots(std::ostream& out, const Group& group);

// The pieces that the predicate listing and the operator header share.
// A Yes- or No-target column, four wide and right-aligned: the labels for the
// accept and reject targets, else the operator index.
void write_next(std::ostream& out, int32_t next);
// The name of an operator's target species or taxon; empty for none.
const char* target_name(int32_t target);
// "   Fields:" and the field names of an ADD in output order.
void write_field_list(std::ostream& out, const Operator& op);

// A line break, then "X=" and the reference gene's name.
void trace_x_line(const Gene& gene);

// The operator header; over_step is shown after OVER and OVERBK.
void trace_operator_header(int32_t index, const Operator& op, int32_t over_step);

// "Group0[" with group0's gene count and slots.
void trace_group0_line();

// "Span: N[count,limit]" with the group's slots and the outcome of its span test.
void trace_span_line(int32_t group_number, const Group& group, int32_t limit, bool exceeded);

// "Synteny: N[..]" after one partner search of the source group (0 or 2).
void trace_synteny_line(int32_t source_number, const Group& source, const Group& destination, int32_t range,
                        bool found);

// "+++ Synteny #" (source 0) or "+++ Synteny2 #" (source 2) after a search that found a group.
void trace_found_line(int32_t source_number, const Group& source, int32_t limit, const Group& destination,
                      int32_t range, int32_t search_case);

// "--- No synteny found." (source 0) or "--- No synteny2 found." (source 2).
void trace_not_found_line(int32_t source_number);

// "OR_count=" or "AND_count=" (the label) and the count.
void trace_count_line(const char* label, int32_t count);

// "Groups[" with the number of groups before the ADD, then "]=GroupN".
void trace_group_appended(std::size_t group_count, int32_t group_number);

// "Predicate is " and true or false as a word.
void trace_verdict(bool result);
