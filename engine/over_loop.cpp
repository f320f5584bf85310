// The OVER loop: one visit yields the next partner group of the reference
// gene's neighbour configurations, resuming where the previous visit stopped.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "engine/interpreter.h"
#include "engine/neighbour_window.h"
#include "engine/searches.h"

namespace {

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

// The cursors' walk over the reference contig's genes in name order. Where the
// window applies, a cursor jumps over the genes outside it: they would fail
// the span test without a trace line, and the jump leaves the cursors and the
// slot-1 position where the step-by-step walk leaves them.
struct OverWalk {
    const std::vector<Gene*>& genes;
    const std::vector<uint32_t>* window;  // nullptr: every gene

    uint32_t end() const { return static_cast<uint32_t>(genes.size()); }
    uint32_t next(uint32_t rank) const { return window == nullptr ? rank : next_in_window(*window, rank, end()); }
};

// Slot-2 candidates of the OVER loop, resumed at slot2_cursor. After a
// failed search whose failure reaches every later slot-2 gene, the loop ends
// where the walk over them would end; rest_fails tells that the failure
// reaches every later slot-1 gene too.
bool over_slot2_loop(const SearchFrame& frame, const OverWalk& walk, int32_t search_case, bool& rest_fails) {
    Evaluation& state = evaluation;
    Group& source = frame.source;
    while (true) {
        state.slot2_cursor = walk.next(state.slot2_cursor);
        if (state.slot2_cursor >= walk.end()) {
            source.genes[2] = nullptr;
            state.slot2_cursor = 0;
            return false;
        }
        Gene* gene = walk.genes[state.slot2_cursor];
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
        if (later_searches_fail(FailureReach::any_slot2)) {
            rest_fails = later_searches_fail(FailureReach::any_neighbours);
            state.slot2_cursor = walk.end();
            continue;
        }
        ++state.slot2_cursor;
    }
}

// Slot-1 candidates of the OVER loop, resumed at slot1_cursor; every ordered
// pair of neighbours is tried in case 1. After a failed search whose failure
// reaches every later configuration, the cursors jump to the end.
bool over_slot1_loop(const SearchFrame& frame, const OverWalk& walk, bool slot2_held) {
    Evaluation& state = evaluation;
    Group& source = frame.source;
    int32_t count = source.gene_count;
    while (true) {
        uint32_t next = walk.next(state.slot1_cursor);
        state.over_position += static_cast<int32_t>(next - state.slot1_cursor);
        state.slot1_cursor = next;
        if (state.slot1_cursor >= walk.end()) {
            source.genes[1] = nullptr;
            state.slot1_cursor = 0;
            return false;
        }
        Gene* gene = walk.genes[state.slot1_cursor];
        bool tried = false;
        if (gene != source.genes[0]) {
            source.genes[1] = gene;
            if (!too_wide(frame, count == 2)) {
                tried = true;
                load_slot_limits(source, 1);
            }
        }
        bool rest_fails = false;
        if (tried) {
            if (count == 2 || slot2_held) {
                if (count == 2) source.genes[2] = nullptr;
                state.search_case = count == 2 ? 3 : 2;
                if (search(frame)) return true;
                rest_fails = later_searches_fail(FailureReach::any_neighbours);
            } else if (over_slot2_loop(frame, walk, 1, rest_fails)) {
                return true;
            }
        }
        if (rest_fails) {
            // Every position from here to the end counts as passed.
            state.over_position += static_cast<int32_t>(walk.end() - state.slot1_cursor);
            state.slot1_cursor = walk.end();
            continue;
        }
        ++state.slot1_cursor;
        ++state.over_position;
    }
}

}  // namespace

// One visit of the OVER loop: the next partner group, or exhaustion.
int32_t run_over(const Operator& op) {
    Evaluation& state = evaluation;
    int32_t kind = op.opcode == OP_OVERBK ? 1 : 0;
    state.direction = 0;
    state.search_case = 0;
    if (state.over_step == 0) {
        group0.gene_count = group_size(op.witness);
        drop_unheld_slots(group0, op.hold1);
        load_slot_limits(group0, 0);
        state.over_position = 0;
        state.slot1_cursor = 0;
        state.slot2_cursor = 0;
        reset_group(group1);
        group1.gene_count = group_size(op.witness);
        group1.resume_slots = 7;
    }
    write_over_progress();
    ++state.over_step;
    state.search_target = op.target;
    state.in2_range = op.range;
    state.over_visited = true;

    Gene* x = state.reference_gene;
    SearchFrame frame{group0, group1, 0, kind, op, *x->contig, state.reference_range, 0};
    const PositionIndex& index = position_index(*x->contig);
    int32_t count = group0.gene_count;
    OverWalk walk{index.by_name, window_applies(count, state.tracing && settings.trace_source_spans)
                                     ? &kept_window(index, *x, state.reference_range)
                                     : nullptr};
    bool slot1_held = (op.hold1 & 2) != 0;
    bool slot2_held = (op.hold1 & 4) != 0;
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
        bool rest_fails = false;
        found = over_slot2_loop(frame, walk, 4, rest_fails);
    } else {
        found = over_slot1_loop(frame, walk, slot2_held);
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
