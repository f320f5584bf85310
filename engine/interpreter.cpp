/*
 * Runs the compiled predicate for one gene as a jump program. Each operator names its yes and no
 * successors, and the loop follows them until the index goes negative or past the last operator.
 * Search operators fill the working groups, and ADD copies one of them into the result. The
 * BOR/EOR and BAND/EAND pairs count search outcomes between them. Operator 0 is saved at the start
 * and put back on every exit after that, and the caller's last result becomes previous_result for
 * repeat mode.
 */
#include "engine/interpreter.h"

#include <iostream>
#include <string>
#include <vector>

#include "data/reader_common.h"
#include "engine/loop_guard.h"
#include "engine/neighbour_window.h"
#include "engine/searches.h"
#include "engine/trace.h"

Evaluation evaluation;

namespace {

// The working group that an ADD of the target appends, or -1 when none fits.
int32_t add_choice(int32_t target, const std::vector<Group>& result) {
    const Evaluation& state = evaluation;
    if (target == 0) return 0;
    // A negative target names a taxon by its negated index; a taxon whose first member is 0 takes
    // group0.
    if (target < 0) {
        int64_t taxon = -static_cast<int64_t>(target);
        if (taxon < static_cast<int64_t>(settings.taxa.size())) {
            const Taxon& members = settings.taxa[static_cast<std::size_t>(taxon)];
            if (!members.members.empty() && members.members[0] == 0) return 0;
        }
    }
    // A second ADD of the search target, when the group last appended already starts with group1's
    // species, falls through to the later groups.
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
        // Any number above 2 gives group3; the -1 from add_choice is handled before this is
        // called.
        default:
            return group3;
    }
}

// Ends the evaluation: puts operator 0 back and forgets the previous result.
void finish_evaluation() {
    assign_operator(settings.predicate[0], evaluation.saved_operator0);
    evaluation.previous_result.clear();
}

// Names the process in multi-process runs and appends the failing operator's index, then ends the
// evaluation. It always returns false, so callers return it as the verdict.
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

namespace {
// The span of one evaluation for the partner search's reuse of candidate lists.
struct CandidateReuse {
    // Constructed first in evaluate_predicate, so reuse stops on every return, early and erroneous
    // ones included.
    CandidateReuse() { start_candidate_reuse(); }
    ~CandidateReuse() { stop_candidate_reuse(); }
};
}  // namespace

bool evaluate_predicate(Gene* gene, std::vector<Group>& result_groups) {
    CandidateReuse reuse;
    Evaluation& state = evaluation;
    state.previous_result.clear();
    // previous_result was emptied first, so the swap hands the caller's old groups to repeat mode
    // and leaves result_groups empty.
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
    state.in2_range = 0;
    state.over_visited = false;
    state.search_case = 0;
    state.tracing = settings.process_count == 1 && (settings.trace_all || gene->trace);
    forget_windows();
    start_loop_guard();
    state.log_active = pair_listing_on(true);  // any logging switch, trace_all included
    if (state.tracing) trace_x_line(*gene);

    int32_t pc = 0;
    current_operator = 0;
    const int32_t operator_count = static_cast<int32_t>(settings.predicate.size());
    while (pc < operator_count) {
        const Operator& op = settings.predicate[static_cast<std::size_t>(pc)];
        if (state.tracing) trace_operator_header(pc, op, state.over_step);
        // Operators that make no choice follow yes.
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
                // Each ADD advances the repeat cursor while previous groups remain, so the next IN
                // resumes after the matching earlier partner.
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
                // EOR needs at least witness successes to go yes, while EOS needs more than
                // witness: with witness 1, one found search passes EOR but not EOS. Resetting to
                // -1 stops count_search counting outside a block.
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
                // count_search raises and_count on failed searches, so EAND takes no when fewer
                // than witness searches failed.
                if (state.and_count < op.witness) next = op.no;
                state.and_count = -1;
                break;
            default:
                return runtime_error("Runtime error: invalid term ");
        }
        // A backward jump that brings back an earlier state would repeat for ever.
        if (next >= 0 && next <= pc && state_comes_back(next, result_groups)) {
            // Points the error message at the operator that jumps rather than at its target.
            current_operator = pc;
            // What an endless evaluation appended would repeat itself: the next
            // evaluation reads nothing of it.
            result_groups.clear();
            return runtime_error("Runtime error: endless loop at term ");
        }
        pc = next;
        current_operator = pc;
        if (pc < 0) break;
    }
    // The loop ends on a negative index or one past the last operator; only an index equal to
    // target_yes accepts.
    bool accepted = pc == target_yes;
    if (state.tracing) trace_verdict(accepted);
    finish_evaluation();
    return accepted;
}
