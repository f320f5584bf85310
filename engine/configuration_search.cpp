// The IN-family and IN2 operators: the neighbour configurations of the source
// gene, walked in gene-name order until one has a partner group.
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/interpreter.h"
#include "engine/neighbour_window.h"
#include "engine/searches.h"
#include "engine/trace.h"

bool search(const SearchFrame& frame) {
    bool found = find_partner_group(frame.kind, frame.op.target, frame.op.range, frame.direction);
    if (evaluation.tracing && (found || settings.trace_failed_searches))
        trace_synteny_line(frame.source_number, frame.source, frame.destination, frame.op.range, found);
    return found;
}

bool later_searches_fail(FailureReach reach) { return !evaluation.tracing && failure_reach() >= reach; }

bool too_wide(const SearchFrame& frame, bool may_write) {
    bool exceeded = span_exceeded(frame.source, frame.limit, frame.direction);
    if (may_write && evaluation.tracing && (!exceeded || settings.trace_source_spans))
        trace_span_line(frame.source_number, frame.source, frame.limit, exceeded);
    return exceeded;
}

void drop_unheld_slots(Group& source, int32_t hold) {
    if ((hold & 2) == 0) source.genes[1] = nullptr;
    if ((hold & 4) == 0) source.genes[2] = nullptr;
}

void trace_search_end(bool found, int32_t source_number, const Group& source, int32_t limit,
                      const Group& destination, int32_t range) {
    if (!evaluation.tracing) return;
    if (found)
        trace_found_line(source_number, source, limit, destination, range, evaluation.search_case);
    else
        trace_not_found_line(source_number);
}

void empty_destination(Group& destination, const Group& source) {
    reset_group(destination);
    destination.gene_count = source.gene_count;
}

void count_search(bool found) {
    Evaluation& state = evaluation;
    if (found && state.or_count >= 0) {
        ++state.or_count;
        if (state.tracing) trace_count_line("OR_count=", state.or_count);
    }
    if (!found && state.and_count >= 0) {
        ++state.and_count;
        if (state.tracing) trace_count_line("AND_count=", state.and_count);
    }
}

int32_t group_size(int32_t witness) { return witness < INT32_MAX ? witness + 1 : INT32_MAX; }

namespace {

// The genes that a neighbour slot of the source tries, in name order: every
// gene of the contig, or, where the window applies, only those in it (the
// others fail the span test, which then writes no line). near holds the latter.
const std::vector<Gene*>& neighbour_candidates(const SearchFrame& frame, std::vector<Gene*>& near) {
    const PositionIndex& index = position_index(frame.contig);
    const Gene* g0 = frame.source.genes[0];
    if (g0 == nullptr || !window_applies(frame.source.gene_count, evaluation.tracing && settings.trace_source_spans)) return index.by_name;
    near.clear();
    for (uint32_t rank : kept_window(index, *g0, frame.limit)) near.push_back(index.by_name[rank]);
    return near;
}

// What a failed walk of slot 2 over the whole contig leaves there: its last
// candidate, the last gene in name order that is neither slot-0 nor slot-1 gene.
void leave_last_candidate(const SearchFrame& frame) {
    const std::vector<Gene*>& genes = position_index(frame.contig).by_name;
    Group& source = frame.source;
    for (auto gene = genes.rbegin(); gene != genes.rend(); ++gene) {
        if (*gene == source.genes[0] || *gene == source.genes[1]) continue;
        source.genes[2] = *gene;
        return;
    }
}

// Walks the neighbour configurations of the source in gene-name order and
// stops at the first one with a partner group; each pair of neighbours is
// tried once, the later name in slot 2.
bool configuration_search(const SearchFrame& frame) {
    Group& source = frame.source;
    int32_t count = source.gene_count;
    Gene* first = source.genes[0];
    // The window's candidates, reused from call to call (searches do not nest).
    static std::vector<Gene*> window;
    if (count <= 1) {
        source.genes[1] = nullptr;
        source.genes[2] = nullptr;
        evaluation.search_case = 7;
        return search(frame);
    }
    bool slot2_held = source.genes[2] != nullptr;
    if (source.genes[1] != nullptr) {
        if (count == 2) {
            source.genes[2] = nullptr;
            evaluation.search_case = 6;
            return search(frame);
        }
        if (slot2_held) {
            evaluation.search_case = 5;
            return search(frame);
        }
        evaluation.search_case = 4;
        for (Gene* gene : neighbour_candidates(frame, window)) {
            if (gene == first || gene == source.genes[1]) continue;
            source.genes[2] = gene;
            if (too_wide(frame, true)) continue;
            load_slot_limits(source, 2);
            if (search(frame)) return true;
            if (later_searches_fail(FailureReach::any_slot2)) break;
        }
        leave_last_candidate(frame);
        return false;
    }
    const std::vector<Gene*>& near = neighbour_candidates(frame, window);
    for (size_t one = 0; one < near.size(); ++one) {
        if (near[one] == first) continue;
        source.genes[1] = near[one];
        if (too_wide(frame, count == 2)) continue;
        load_slot_limits(source, 1);
        if (count == 2 || slot2_held) {
            if (count == 2) source.genes[2] = nullptr;
            evaluation.search_case = count == 2 ? 3 : 2;
            if (search(frame)) return true;
            if (later_searches_fail(FailureReach::any_neighbours)) break;
            continue;
        }
        evaluation.search_case = 1;
        bool rest_fails = false;
        for (size_t two = one + 1; two < near.size(); ++two) {
            if (near[two] == first) continue;
            source.genes[2] = near[two];
            if (too_wide(frame, true)) continue;
            load_slot_limits(source, 2);
            if (search(frame)) return true;
            if (later_searches_fail(FailureReach::any_slot2)) {
                rest_fails = later_searches_fail(FailureReach::any_neighbours);
                break;
            }
        }
        source.genes[2] = nullptr;
        if (rest_fails) break;
    }
    source.genes[1] = nullptr;
    return false;
}

}  // namespace

// IN, LIN, LLIN, RIN, RRIN and their backcheck forms.
int32_t run_in_family(const Operator& op) {
    static constexpr int32_t directions[5] = {0, -1, -2, 1, 2};
    Evaluation& state = evaluation;
    int32_t kind = op.opcode >= OP_INBK ? 1 : 0;
    state.direction = directions[(op.opcode - OP_IN) % 5];
    state.search_case = 0;
    drop_unheld_slots(group0, op.hold1);
    group0.gene_count = group_size(op.witness);
    group0.genes[0] = state.reference_gene;
    load_slot_limits(group0, 0);
    if (state.tracing) trace_group0_line();
    state.search_target = op.target;
    reset_group(group1);
    group1.gene_count = group_size(op.witness);
    // Repeat mode: resume after the partner that the previous result holds
    // just after the cursor.
    if ((settings.repeat_mode & 1) != 0 && state.repeat_cursor + 1 < state.previous_result.size()) {
        group1.genes[0] = state.previous_result[state.repeat_cursor + 1].genes[0];
        group1.resume_slots = 1;
    }
    SearchFrame frame{group0, group1, 0, kind, op, *state.reference_gene->contig, state.reference_range,
                      state.direction};
    bool found = configuration_search(frame);
    trace_search_end(found, 0, group0, state.reference_range, group1, op.range);
    int32_t next;
    if (found) {
        next = op.yes;
        if (!state.over_visited) state.in2_range = op.range;
    } else {
        empty_destination(group1, group0);
        next = op.no;
    }
    current_operator = next;
    count_search(found);
    return next;
}

// IN2 and IN2BK: the partners of group1's genes in a further target.
int32_t run_in2(const Operator& op) {
    Evaluation& state = evaluation;
    int32_t kind = op.opcode == OP_IN2BK ? 3 : 2;
    state.direction = 0;
    state.search_case = 0;
    assign_group(group2, group1);
    drop_unheld_slots(group2, op.hold2);
    group2.gene_count = group_size(op.witness);
    load_slot_limits(group2, 0);
    Gene* source = group1.genes[0];
    state.in2_source_species = source != nullptr ? source->species : no_species;
    state.in2_target = op.target;
    reset_group(group3);
    group3.gene_count = group_size(op.witness);
    bool found = false;
    if (source != nullptr) {
        SearchFrame frame{group2, group3, 2, kind, op, *source->contig, state.in2_range, 0};
        found = configuration_search(frame);
    }
    trace_search_end(found, 2, group2, state.in2_range, group3, op.range);
    if (found) return op.yes;
    empty_destination(group3, group2);
    return op.no;
}
