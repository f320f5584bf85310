#include "engine/loop_guard.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "engine/interpreter.h"

namespace {

// The state that decides the rest of an evaluation. The OVER loop's step
// counts only as running or not and its slot-1 position not at all (both are
// only shown); the OR and AND counters enter capped just above the largest
// witness that an EOR, EOS or EAND compares them with. Numbers compare by
// their bits, so that a NaN limit equals itself.
struct State {
    int32_t pc;
    Group groups[4];
    int32_t over_running;
    uint32_t slot1_cursor, slot2_cursor;
    int32_t in2_range, over_visited;
    int32_t search_target, in2_target;
    int64_t in2_source_species;
    int64_t or_count, and_count;
    uint64_t repeat_cursor;
    int32_t result_filled;
    Group last_group;
    // What a SET changes: operator 0's search parameters and the lambda.
    int32_t witness, range, bbh_flags, hold1, hold2;
    float rank, score, lambda;
    double e_value;
};

State kept;
bool have_kept = false;
uint64_t jumps_since_kept = 0;
uint64_t renewal = 1;
int64_t counter_cap = 0;

template <typename T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_group(const Group& a, const Group& b) {
    return a.gene_count == b.gene_count && a.resume_slots == b.resume_slots && a.slot_flags == b.slot_flags &&
           same_bits(a.rank_limit, b.rank_limit) && same_bits(a.score_limit, b.score_limit) &&
           same_bits(a.found_rank, b.found_rank) && same_bits(a.found_score, b.found_score) &&
           same_bits(a.evalue_limit, b.evalue_limit) && a.genes[0] == b.genes[0] && a.genes[1] == b.genes[1] &&
           a.genes[2] == b.genes[2];
}

bool same_state(const State& a, const State& b) {
    for (int k = 0; k < 4; ++k)
        if (!same_group(a.groups[k], b.groups[k])) return false;
    return a.pc == b.pc && a.over_running == b.over_running && a.slot1_cursor == b.slot1_cursor &&
           a.slot2_cursor == b.slot2_cursor && a.in2_range == b.in2_range &&
           a.over_visited == b.over_visited && a.search_target == b.search_target &&
           a.in2_target == b.in2_target && a.in2_source_species == b.in2_source_species &&
           a.or_count == b.or_count && a.and_count == b.and_count && a.repeat_cursor == b.repeat_cursor &&
           a.result_filled == b.result_filled && (!a.result_filled || same_group(a.last_group, b.last_group)) &&
           a.witness == b.witness && a.range == b.range && a.bbh_flags == b.bbh_flags && a.hold1 == b.hold1 &&
           a.hold2 == b.hold2 && same_bits(a.rank, b.rank) && same_bits(a.score, b.score) &&
           same_bits(a.lambda, b.lambda) && same_bits(a.e_value, b.e_value);
}

int64_t capped(int32_t count) { return count < 0 ? -1 : std::min<int64_t>(count, counter_cap); }

void take(State& state, int32_t pc, const std::vector<Group>& result) {
    const Evaluation& e = evaluation;
    state.pc = pc;
    state.groups[0] = group0;
    state.groups[1] = group1;
    state.groups[2] = group2;
    state.groups[3] = group3;
    state.over_running = e.over_step != 0;
    state.slot1_cursor = e.slot1_cursor;
    state.slot2_cursor = e.slot2_cursor;
    state.in2_range = e.in2_range;
    state.over_visited = e.over_visited;
    state.search_target = e.search_target;
    state.in2_target = e.in2_target;
    state.in2_source_species = e.in2_source_species;
    state.or_count = capped(e.or_count);
    state.and_count = capped(e.and_count);
    state.repeat_cursor = e.repeat_cursor;
    state.result_filled = !result.empty();
    if (!result.empty()) state.last_group = result.back();
    const Operator& first = settings.predicate[0];
    state.witness = first.witness;
    state.range = first.range;
    state.bbh_flags = first.bbh_flags;
    state.hold1 = first.hold1;
    state.hold2 = first.hold2;
    state.rank = first.rank;
    state.score = first.score;
    state.lambda = settings.lambda;
    state.e_value = first.e_value;
}

}  // namespace

void start_loop_guard() {
    have_kept = false;
    jumps_since_kept = 0;
    renewal = 1;
    counter_cap = 0;
    for (const Operator& op : settings.predicate)
        if (op.opcode == OP_EOR || op.opcode == OP_EOS || op.opcode == OP_EAND)
            counter_cap = std::max<int64_t>(counter_cap, static_cast<int64_t>(op.witness) + 1);
}

bool state_comes_back(int32_t pc, const std::vector<Group>& result) {
    // What changes at nearly every jump of an ending loop is compared first, in
    // place, so that most jumps take no copy of the state.
    const Evaluation& e = evaluation;
    const bool may_come_back = have_kept && kept.pc == pc && kept.slot1_cursor == e.slot1_cursor &&
                               kept.slot2_cursor == e.slot2_cursor && same_group(kept.groups[1], group1) &&
                               same_group(kept.groups[0], group0);
    if (may_come_back) {
        State now{};
        take(now, pc, result);
        if (same_state(now, kept)) return true;
    }
    if (!have_kept || ++jumps_since_kept == renewal) {
        take(kept, pc, result);
        have_kept = true;
        jumps_since_kept = 0;
        renewal *= 2;
    }
    return false;
}
