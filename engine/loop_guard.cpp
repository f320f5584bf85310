#include "engine/loop_guard.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "config/settings.h"
#include "engine/interpreter.h"

namespace {

// A number as the bits of a word, so that states compare word by word and a
// NaN limit equals itself.
template <typename T>
uint64_t word_of(T value) {
    uint64_t word = 0;
    std::memcpy(&word, &value, sizeof value);
    return word;
}

// Two groups field by field, stopping at the first that differs: a jump of a
// loop that goes on differs in its first fields.
bool same_group(const Group& a, const Group& b) {
    return a.gene_count == b.gene_count && a.resume_slots == b.resume_slots && a.slot_flags == b.slot_flags &&
           word_of(a.rank_limit) == word_of(b.rank_limit) && word_of(a.score_limit) == word_of(b.score_limit) &&
           word_of(a.found_rank) == word_of(b.found_rank) && word_of(a.found_score) == word_of(b.found_score) &&
           word_of(a.evalue_limit) == word_of(b.evalue_limit) && a.genes[0] == b.genes[0] &&
           a.genes[1] == b.genes[1] && a.genes[2] == b.genes[2];
}

// The state that decides the rest of an evaluation: the four groups, the last
// group of the result, and the other values as words, the program counter
// first. The OVER loop's step counts only as running or not and its slot-1
// position not at all (both are only shown); the OR and AND counters enter
// capped just above the largest witness that an EOR, EOS or EAND compares
// them with; of operator 0 what a SET changes, the lambda, and the repeat
// cursor, which decides what later reads of the previous result read.
constexpr size_t word_count = 22;
struct State {
    Group groups[4];
    Group last_group;  // when the result is not empty
    std::array<uint64_t, word_count> words;

    int32_t pc() const { return static_cast<int32_t>(words[0]); }
    bool result_filled() const { return words[1] != 0; }
};

State kept;
bool have_kept = false;
uint64_t jumps_since_kept = 0;
uint64_t renewal = 1;
int64_t counter_cap = 0;

int64_t capped(int32_t count) { return count < 0 ? -1 : std::min<int64_t>(count, counter_cap); }

bool same_state(const State& a, const State& b) {
    for (int k = 0; k < 4; ++k)
        if (!same_group(a.groups[k], b.groups[k])) return false;
    return a.words == b.words && (!a.result_filled() || same_group(a.last_group, b.last_group));
}

void take(State& state, int32_t pc, const std::vector<Group>& result) {
    const Evaluation& e = evaluation;
    const Operator& first = settings.predicate[0];
    state.groups[0] = group0;
    state.groups[1] = group1;
    state.groups[2] = group2;
    state.groups[3] = group3;
    if (!result.empty()) state.last_group = result.back();
    state.words = {word_of(pc),
                   word_of(!result.empty()),
                   word_of(e.over_step != 0),
                   word_of(e.slot1_cursor),
                   word_of(e.slot2_cursor),
                   word_of(e.in2_range),
                   word_of(e.over_visited),
                   word_of(e.search_target),
                   word_of(e.in2_target),
                   word_of(e.in2_source_species),
                   word_of(capped(e.or_count)),
                   word_of(capped(e.and_count)),
                   word_of(first.witness),
                   word_of(first.range),
                   word_of(first.bbh_flags),
                   word_of(first.hold1),
                   word_of(first.hold2),
                   word_of(first.rank),
                   word_of(first.score),
                   word_of(first.e_value),
                   word_of(settings.lambda),
                   word_of(static_cast<uint64_t>(e.repeat_cursor))};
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
    const bool may_come_back = have_kept && kept.pc() == pc && same_group(kept.groups[1], group1) &&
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
