// The neighbour window of the IN family and IN2: searches that look only at
// the genes near the slot-0 gene find exactly what a walk over the whole contig
// finds, for every span rule, direction, limit, witness and held slot, write
// the same trace and leave the same genes in their groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "engine/searches.h"
#include "random_genome.h"

using namespace random_genome;

namespace {

constexpr int32_t B = 1, C = 2;
const int32_t searches[] = {OP_IN, OP_LIN, OP_LLIN, OP_RIN, OP_RRIN};

}  // namespace

TEST(PositionIndex, NeighbourSearchesFindWhatTheWholeContigWalkFinds) {
    const int32_t ranges[] = {-50, 0, 400, 2500, 2000000000};
    std::mt19937 random(20261215);
    int accepted = 0;
    for (int genome = 0; genome < 3; ++genome) {
        std::vector<Gene*> reference = make(random);
        // The trace shows every neighbour that passes the span test, found or not.
        settings.trace_all = true;
        for (const SpanRule& rule : span_rules) {
            for (int32_t search : searches) {
                for (int32_t range : ranges) {
                    for (int32_t witness : {1, 2}) {
                        SCOPED_TRACE("genome " + std::to_string(genome) + ", rule " +
                                     std::to_string(&rule - span_rules) + ", opcode " + std::to_string(search) +
                                     ", range " + std::to_string(range) + ", witness " +
                                     std::to_string(witness));
                        use_span_rule(rule);
                        // Neighbours of X with partners in B, then of the B group with partners in C.
                        make_predicate(range, {make_op(search, B, 2, target_no, witness, range),
                                               make_op(OP_IN2, C, 3, target_no, witness, range),
                                               make_op(OP_ADD, 0, 4, 4), make_op(OP_ADD, B, 5, 5),
                                               make_op(OP_ADD, C, target_yes, target_yes)});
                        Both both = with_and_without_windows(reference);
                        EXPECT_EQ(both.windowed, both.walked);
                        accepted += static_cast<int>(std::count(both.walked.begin(), both.walked.end(), ':'));
                    }
                }
            }
        }
    }
    // The cases are not vacuous: many evaluations find groups.
    EXPECT_GT(accepted, 1000);
}

// A first search of any witness, found or not, leaves neighbours that a second
// search and an IN2 hold (HOLD1 and HOLD2 3, 5, 7); what each leaves behind,
// found or not, is compared through ADD 0 and the groups after the evaluation.
TEST(PositionIndex, HeldSlotsAfterFailedAndSuccessfulSearchesAreThoseOfTheWalk) {
    const int32_t ranges[] = {0, 400, 2500};
    std::mt19937 random(161226);
    int accepted = 0, held_far = 0;
    for (int genome = 0; genome < 2; ++genome) {
        std::vector<Gene*> reference = make(random);
        reference.resize(12);
        for (const SpanRule& rule : span_rules) {
            for (int32_t search : searches) {
                for (int32_t range : ranges) {
                    for (int32_t witness = 0; witness <= 3; ++witness) {
                        for (int32_t hold : {3, 5, 7}) {
                            int32_t second = (witness + hold) % 4;
                            SCOPED_TRACE("genome " + std::to_string(genome) + ", rule " +
                                         std::to_string(&rule - span_rules) + ", opcode " +
                                         std::to_string(search) + ", range " + std::to_string(range) +
                                         ", witness " + std::to_string(witness) + " then " +
                                         std::to_string(second) + ", hold " + std::to_string(hold));
                            use_span_rule(rule);
                            // A group of four tries every configuration: its trace would be long.
                            settings.trace_all = witness < 3 && second < 3;
                            settings.trace_failed_searches = genome == 1;
                            make_predicate(range, {make_op(search, C, 2, 2, witness, range),
                                                   op_with(make_op(OP_IN, B, 3, 3, second, range), hold),
                                                   op_with(make_op(OP_IN2, C, 4, 4, second, range), 1, hold),
                                                   make_op(OP_ADD, 0, 5, 5),
                                                   make_op(OP_ADD, B, target_yes, target_no)});
                            Both both = with_and_without_windows(reference);
                            ASSERT_EQ(both.windowed, both.walked);
                            accepted += static_cast<int>(std::count(both.walked.begin(), both.walked.end(), ':'));
                            held_far += static_cast<int>(both.walked.find("Span: 0[3") != std::string::npos);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(accepted, 500);
    EXPECT_GT(held_far, 10);
}

// A witness above 2 makes a group that is never too wide, so every gene of
// the contig is a candidate; the largest witness acts as any other above 2
// (its group size does not overflow: the sanitizer build checks that).
TEST(PositionIndex, WitnessAboveTwoTriesEveryGene) {
    std::mt19937 random(3);
    std::vector<Gene*> reference = make(random);
    reference.resize(6);
    settings.trace_all = true;
    settings.trace_failed_searches = true;
    std::string results[2];
    for (int32_t witness : {3, INT32_MAX}) {
        make_predicate(500, {make_op(OP_IN, B, 2, 2, witness, 500), make_op(OP_OVER, B, 3, 5, witness, 500),
                             make_op(OP_IN2, C, 4, 4, witness, 500), make_op(OP_NEXT, 0, 2, 2),
                             make_op(OP_ADD, 0, target_yes, target_yes)});
        Both both = with_and_without_windows(reference);
        EXPECT_EQ(both.windowed, both.walked);
        EXPECT_NE(both.walked.find("Synteny: 0[" + std::to_string(group_size(witness))), std::string::npos);
        results[witness == 3] = both.walked.substr(0, both.walked.find("out:"));
    }
    // Only the group size in the groups' descriptions differs.
    std::string larger = results[0];
    for (size_t at; (at = larger.find("2147483647/")) != std::string::npos;) larger.replace(at, 11, "4/");
    EXPECT_EQ(larger, results[1]);
}

TEST(PositionIndex, TracedEvaluationsWriteTheSameLines) {
    std::mt19937 random(7);
    std::vector<Gene*> reference = make(random);
    reference.resize(8);
    settings.trace_all = true;
    for (bool every_span : {false, true}) {
        SCOPED_TRACE(every_span ? "failed spans traced" : "passing spans traced");
        settings.trace_source_spans = every_span;
        make_predicate(2500, {make_op(OP_IN, B, 2, target_no, 2, 2500), make_op(OP_ADD, B, target_yes, target_yes)});
        Both both = with_and_without_windows(reference);
        ASSERT_NE(both.walked.find("Span: 0["), std::string::npos);
        EXPECT_EQ(both.windowed, both.walked);
    }
}

TEST(PositionIndex, ContigChangedAfterIndexingIsIndexedAgain) {
    std::mt19937 random(11);
    std::vector<Gene*> reference = make(random);
    make_predicate(2500, {make_op(OP_IN, B, 2, target_no, 1, 2500), make_op(OP_ADD, B, target_yes, target_yes)});
    index_positions();
    // A gene next to X with a partner in B, added after the index was built.
    Gene* x = reference[0];
    Gene* late = gene(0, "c", "a999", x->start, x->start + 10);
    link(late, &settings.species[B].contigs["c"].genes.begin()->second);
    EXPECT_FALSE(has_position_index(*x->contig));
    Both both = with_and_without_windows(reference);
    EXPECT_TRUE(has_position_index(*x->contig));
    EXPECT_EQ(both.windowed, both.walked);
    EXPECT_NE(both.walked.find("a999"), std::string::npos);
}
