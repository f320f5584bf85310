#include "engine/interpreter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "data/reader_common.h"
#include "engine/trace.h"

Evaluation evaluation;

namespace {

using GeneMap = std::map<std::string, Gene>;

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

bool search(const SearchFrame& frame) {
    bool found = find_partner_group(frame.kind, frame.op.target, frame.op.range, frame.direction);
    if (evaluation.tracing && (found || settings.trace_failed_searches))
        trace_synteny_line(frame.source_number, frame.source, frame.destination, frame.op.range, found);
    return found;
}

// Span test of the source group; with may_write the span line is written
// when the test passes, or always with trace_source_spans.
bool too_wide(const SearchFrame& frame, bool may_write) {
    bool exceeded = span_exceeded(frame.source, frame.limit, frame.direction);
    if (may_write && evaluation.tracing && (!exceeded || settings.trace_source_spans))
        trace_span_line(frame.source_number, frame.source, frame.limit, exceeded);
    return exceeded;
}

// The genes that a neighbour slot of the source tries, in name order. With a
// position index, and unless failed span tests are traced, only the genes whose
// smaller coordinate lies in the window outside of which no gene passes the span
// test with the slot-0 gene; else every gene of the contig. The window bounds
// follow from each span rule for genes of any orientation, widened by the
// contig's widest gene (64-bit arithmetic, so no limit overflows).
void neighbour_candidates(const SearchFrame& frame, std::vector<Gene*>& near) {
    near.clear();
    const Contig& contig = frame.contig;
    const Gene* g0 = frame.source.genes[0];
    if (g0 == nullptr || !has_position_index(contig) || (evaluation.tracing && settings.trace_source_spans)) {
        for (auto& [name, gene] : frame.contig.genes) near.push_back(&gene);
        return;
    }
    const PositionIndex& index = contig.positions;
    const int64_t start0 = g0->start, end0 = g0->end, limit = frame.limit, widest = index.widest;
    int64_t from, to;
    if (settings.span_by_extent) {
        // max(end0, end) - min(start0, start) <= limit
        from = end0 - limit - widest;
        to = start0 + limit;
    } else if (settings.span_by_centres) {
        // |(start0 + end0) - (start + end)| <= 2 limit
        from = (start0 + end0 - 2 * limit - widest) / 2 - 1;
        to = (start0 + end0 + 2 * limit) / 2 + 1;
    } else {
        // the gap after the earlier gene <= limit
        from = std::min(start0 - widest, start0 - limit - widest);
        to = std::max(end0 + limit, start0);
    }
    static std::vector<uint32_t> ranks;
    ranks.clear();
    auto entry = std::lower_bound(index.by_low.begin(), index.by_low.end(), from,
                                  [](const PositionIndex::Entry& e, int64_t low) { return e.low < low; });
    for (; entry != index.by_low.end() && entry->low <= to; ++entry) ranks.push_back(entry->rank);
    std::sort(ranks.begin(), ranks.end());
    for (uint32_t rank : ranks) near.push_back(index.by_name[rank]);
}

// Walks the neighbour configurations of the source in gene-name order and
// stops at the first one with a partner group; each pair of neighbours is
// tried once, the later name in slot 2.
bool configuration_search(const SearchFrame& frame) {
    Group& source = frame.source;
    int32_t count = source.gene_count;
    Gene* first = source.genes[0];
    // The neighbour candidates, reused from call to call (searches do not nest).
    static std::vector<Gene*> near;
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
        neighbour_candidates(frame, near);
        for (Gene* gene : near) {
            if (gene == first || gene == source.genes[1]) continue;
            source.genes[2] = gene;
            if (too_wide(frame, true)) continue;
            load_slot_limits(source, 2);
            if (search(frame)) return true;
        }
        return false;
    }
    neighbour_candidates(frame, near);
    for (size_t one = 0; one < near.size(); ++one) {
        if (near[one] == first) continue;
        source.genes[1] = near[one];
        if (too_wide(frame, count == 2)) continue;
        load_slot_limits(source, 1);
        if (count == 2) {
            source.genes[2] = nullptr;
            evaluation.search_case = 3;
            if (search(frame)) return true;
            continue;
        }
        if (slot2_held) {
            evaluation.search_case = 2;
            if (search(frame)) return true;
            continue;
        }
        evaluation.search_case = 1;
        for (size_t two = one + 1; two < near.size(); ++two) {
            if (near[two] == first) continue;
            source.genes[2] = near[two];
            if (too_wide(frame, true)) continue;
            load_slot_limits(source, 2);
            if (search(frame)) return true;
        }
        source.genes[2] = nullptr;
    }
    source.genes[1] = nullptr;
    return false;
}

// Empties the neighbour slots of the source group that the operator does not hold.
void drop_unheld_slots(Group& source, int32_t hold) {
    if ((hold & 2) == 0) source.genes[1] = nullptr;
    if ((hold & 4) == 0) source.genes[2] = nullptr;
}

// The trace line that ends a configuration search, found or not.
void trace_search_end(bool found, int32_t source_number, const Group& source, int32_t limit,
                      const Group& destination, int32_t range) {
    if (!evaluation.tracing) return;
    if (found)
        trace_found_line(source_number, source, limit, destination, range, evaluation.search_case);
    else
        trace_not_found_line(source_number);
}

// After a failed search the destination is empty and as large as the source.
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

// IN, LIN, LLIN, RIN, RRIN and their backcheck forms.
int32_t run_in_family(const Operator& op) {
    static constexpr int32_t directions[5] = {0, -1, -2, 1, 2};
    Evaluation& state = evaluation;
    int32_t kind = op.opcode >= OP_INBK ? 1 : 0;
    state.direction = directions[(op.opcode - OP_IN) % 5];
    state.search_case = 0;
    drop_unheld_slots(group0, op.hold1);
    group0.gene_count = op.witness + 1;
    group0.genes[0] = state.reference_gene;
    load_slot_limits(group0, 0);
    if (state.tracing) trace_group0_line();
    state.search_target = op.target;
    reset_group(group1);
    group1.gene_count = op.witness + 1;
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
    group2.gene_count = op.witness + 1;
    load_slot_limits(group2, 0);
    Gene* source = group1.genes[0];
    state.in2_source_species = source != nullptr ? source->species : no_species;
    state.in2_target = op.target;
    reset_group(group3);
    group3.gene_count = op.witness + 1;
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

// The OVER progress line, on process 0 at every progress_step-th slot-1 position.
void write_over_progress() {
    const Evaluation& state = evaluation;
    if (settings.process_rank != 0 || settings.progress_step == 0) return;
    if (state.over_position % settings.progress_step != 0) return;
    char line[96];
    int length =
        std::snprintf(line, sizeof line, "c%-5dx%-6do%-6dy%-6d%-10s\r",
                      static_cast<int>(settings.contig_counter), static_cast<int>(settings.gene_index),
                      static_cast<int>(state.over_step), static_cast<int>(state.over_position), " ");
    (state.log_active ? std::cout : std::cerr).write(line, length);
}

// Slot-2 candidates of the OVER loop, resumed at slot2_cursor.
bool over_slot2_loop(const SearchFrame& frame, int32_t search_case) {
    Evaluation& state = evaluation;
    Group& source = frame.source;
    while (true) {
        if (state.slot2_cursor == frame.contig.genes.end()) {
            source.genes[2] = nullptr;
            state.slot2_cursor = frame.contig.genes.begin();
            return false;
        }
        Gene* gene = &state.slot2_cursor->second;
        if (gene == source.genes[0] || gene == source.genes[1]) {
            ++state.slot2_cursor;
            continue;
        }
        source.genes[2] = gene;
        if (too_wide(frame, true)) {
            ++state.slot2_cursor;
            continue;
        }
        load_slot_limits(source, 2);
        state.search_case = search_case;
        if (search(frame)) return true;
        ++state.slot2_cursor;
    }
}

// Slot-1 candidates of the OVER loop, resumed at slot1_cursor; every ordered
// pair of neighbours is tried in case 1.
bool over_slot1_loop(const SearchFrame& frame, bool slot2_held) {
    Evaluation& state = evaluation;
    Group& source = frame.source;
    int32_t count = source.gene_count;
    while (true) {
        if (state.slot1_cursor == frame.contig.genes.end()) {
            source.genes[1] = nullptr;
            state.slot1_cursor = frame.contig.genes.begin();
            return false;
        }
        Gene* gene = &state.slot1_cursor->second;
        bool tried = false;
        if (gene != source.genes[0]) {
            source.genes[1] = gene;
            if (!too_wide(frame, count == 2)) {
                tried = true;
                load_slot_limits(source, 1);
            }
        }
        if (tried) {
            if (count == 2) {
                source.genes[2] = nullptr;
                state.search_case = 3;
                if (search(frame)) return true;
            } else if (slot2_held) {
                state.search_case = 2;
                if (search(frame)) return true;
            } else if (over_slot2_loop(frame, 1)) {
                return true;
            }
        }
        ++state.slot1_cursor;
        ++state.over_position;
    }
}

// One visit of the OVER loop: the next partner group, or exhaustion.
int32_t run_over(const Operator& op) {
    Evaluation& state = evaluation;
    int32_t kind = op.opcode == OP_OVERBK ? 1 : 0;
    state.direction = 0;
    state.search_case = 0;
    GeneMap& genes = state.reference_gene->contig->genes;
    if (state.over_step == 0) {
        group0.gene_count = op.witness + 1;
        drop_unheld_slots(group0, op.hold1);
        load_slot_limits(group0, 0);
        state.over_position = 0;
        state.slot1_cursor = genes.begin();
        state.slot2_cursor = genes.begin();
        reset_group(group1);
        group1.gene_count = op.witness + 1;
        group1.resume_slots = 7;
    }
    write_over_progress();
    ++state.over_step;
    state.search_target = op.target;
    state.over_range = op.range;
    state.in2_range = op.range;
    state.over_visited = true;

    SearchFrame frame{group0, group1, 0, kind, op, *state.reference_gene->contig, state.reference_range, 0};
    bool slot1_held = (op.hold1 & 2) != 0;
    bool slot2_held = (op.hold1 & 4) != 0;
    int32_t count = group0.gene_count;
    bool found;
    if (count <= 1) {
        group0.genes[1] = nullptr;
        group0.genes[2] = nullptr;
        state.search_case = 7;
        found = search(frame);
    } else if (slot1_held && count == 2) {
        group0.genes[2] = nullptr;
        state.search_case = 6;
        found = search(frame);
    } else if (slot1_held && slot2_held) {
        state.search_case = 5;
        found = search(frame);
    } else if (slot1_held) {
        found = over_slot2_loop(frame, 4);
    } else {
        found = over_slot1_loop(frame, slot2_held);
    }

    trace_search_end(found, 0, group0, state.reference_range, group1, op.range);
    int32_t next;
    if (found) {
        next = op.yes;
    } else {
        state.over_step = 0;
        count_search(false);
        empty_destination(group1, group0);
        next = op.no;
    }
    current_operator = next;
    return next;
}

// The working group that an ADD of the target appends, or -1 when none fits.
int32_t add_choice(int32_t target, const std::vector<Group>& result) {
    const Evaluation& state = evaluation;
    if (target == 0) return 0;
    if (target < 0) {
        int64_t taxon = -static_cast<int64_t>(target);
        if (taxon < static_cast<int64_t>(settings.taxa.size())) {
            const Taxon& members = settings.taxa[static_cast<std::size_t>(taxon)];
            if (!members.members.empty() && members.members[0] == 0) return 0;
        }
    }
    if (target == state.search_target) {
        bool same_species_again = group1.genes[0] != nullptr && !result.empty() &&
                                  result.back().genes[0] != nullptr &&
                                  result.back().genes[0]->species == group1.genes[0]->species;
        if (!same_species_again) return 1;
    }
    if (static_cast<int64_t>(target) == state.in2_source_species ||
        (target < 0 && target == state.search_target))
        return 2;
    if (target == state.in2_target) return 3;
    return -1;
}

const Group& working_group(int32_t number) {
    switch (number) {
        case 0:
            return group0;
        case 1:
            return group1;
        case 2:
            return group2;
        default:
            return group3;
    }
}

// Ends the evaluation: puts operator 0 back and forgets the previous result.
void finish_evaluation() {
    assign_operator(settings.predicate[0], evaluation.saved_operator0);
    evaluation.previous_result.clear();
}

bool runtime_error(const char* text) {
    std::string message;
    if (settings.process_count > 1) {
        message += '[';
        message += std::to_string(settings.process_rank);
        message += "] ";
    }
    message += text;
    message += std::to_string(current_operator);
    error_line(message);
    finish_evaluation();
    return false;
}

}  // namespace

bool evaluate_predicate(Gene* gene, std::vector<Group>& result_groups) {
    Evaluation& state = evaluation;
    state.previous_result.clear();
    state.previous_result.swap(result_groups);
    state.repeat_cursor = 0;
    if (settings.predicate.empty()) return false;

    reset_group(group0);
    reset_group(group1);
    reset_group(group2);
    reset_group(group3);
    group0.genes[0] = gene;
    state.reference_gene = gene;
    state.search_target = no_target;
    state.in2_target = no_target;
    state.in2_source_species = no_species;
    assign_operator(state.saved_operator0, settings.predicate[0]);
    state.reference_range = settings.predicate[0].range;
    state.direction = 0;
    state.or_count = -1;
    state.and_count = -1;
    state.over_step = 0;
    state.over_position = 0;
    state.over_range = 0;
    state.in2_range = 0;
    state.over_visited = false;
    state.search_case = 0;
    state.tracing = settings.process_count == 1 && (settings.trace_all || gene->trace);
    state.log_active = pair_listing_on(true);  // any logging switch, trace_all included
    if (state.tracing) trace_x_line(*gene);

    int32_t pc = 0;
    current_operator = 0;
    const int32_t operator_count = static_cast<int32_t>(settings.predicate.size());
    while (pc < operator_count) {
        const Operator& op = settings.predicate[static_cast<std::size_t>(pc)];
        if (state.tracing) trace_operator_header(pc, op, state.over_step);
        int32_t next = op.yes;
        switch (op.opcode) {
            case OP_NOP:
            case OP_NEXT:
            case OP_GOTO:
                break;
            case OP_SET:
                apply_set(op);
                break;
            case OP_ADD: {
                int32_t chosen = add_choice(op.target, result_groups);
                if (chosen < 0) return runtime_error("Runtime error: invalid ADD term ");
                if (state.tracing) trace_group_appended(result_groups.size(), chosen);
                result_groups.push_back(working_group(chosen));
                if (settings.repeat_mode != 0 && state.repeat_cursor < state.previous_result.size())
                    ++state.repeat_cursor;
                break;
            }
            case OP_IN:
            case OP_LIN:
            case OP_LLIN:
            case OP_RIN:
            case OP_RRIN:
            case OP_INBK:
            case OP_LINBK:
            case OP_LLINBK:
            case OP_RINBK:
            case OP_RRINBK:
                next = run_in_family(op);
                break;
            case OP_IN2:
            case OP_IN2BK:
                next = run_in2(op);
                break;
            case OP_OVER:
            case OP_OVERBK:
                next = run_over(op);
                break;
            case OP_BOR:
                state.or_count = 0;
                if (state.tracing) trace_count_line("OR_count=", 0);
                break;
            case OP_EOR:
            case OP_EOS:
                if (state.tracing) trace_count_line("OR_count=", state.or_count);
                if (op.opcode == OP_EOR ? state.or_count < op.witness : state.or_count <= op.witness)
                    next = op.no;
                state.or_count = -1;
                break;
            case OP_BAND:
                state.and_count = 0;
                if (state.tracing) trace_count_line("AND_count=", 0);
                break;
            case OP_EAND:
                if (state.tracing) trace_count_line("AND_count=", state.and_count);
                if (state.and_count < op.witness) next = op.no;
                state.and_count = -1;
                break;
            default:
                return runtime_error("Runtime error: invalid term ");
        }
        pc = next;
        current_operator = pc;
        if (pc < 0) break;
    }
    bool accepted = pc == target_yes;
    if (state.tracing) trace_verdict(accepted);
    finish_evaluation();
    return accepted;
}
