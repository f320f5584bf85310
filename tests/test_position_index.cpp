// The position index of the contigs: neighbour searches that look only at the
// genes near the slot-0 gene find exactly what a walk over the whole contig
// finds, for every span rule, direction and limit, and write the same trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/interpreter.h"
#include "genome_fixture.h"

using namespace genome_fixture;

namespace {

constexpr int32_t B = 1, C = 2;

// Genes of one contig per species, named in an order unrelated to their
// positions, some with start above end, some overlapping; each A gene links
// to one or two B genes and each B gene to a C gene.
std::vector<Gene*> random_genome(std::mt19937& random) {
    make_species({"A", "B", "C"});
    std::vector<std::vector<Gene*>> genes(3);
    for (int32_t species = 0; species < 3; ++species) {
        std::vector<int> names(40);
        for (int k = 0; k < 40; ++k) names[static_cast<size_t>(k)] = k;
        std::shuffle(names.begin(), names.end(), random);
        for (int k = 0; k < 40; ++k) {
            int32_t start = static_cast<int32_t>(random() % 20000);
            int32_t end = start + 50 + static_cast<int32_t>(random() % 3000);
            if (random() % 7 == 0) std::swap(start, end);
            std::string name = std::string(1, static_cast<char>('a' + species)) +
                               std::to_string(100 + names[static_cast<size_t>(k)]);
            genes[static_cast<size_t>(species)].push_back(
                gene(species, "c", name, start, end, random() % 2 == 0 ? 1 : -1));
        }
    }
    for (Gene* a : genes[0])
        for (int n = 0, links = 1 + static_cast<int>(random() % 2); n < links; ++n)
            link(a, genes[1][random() % 40]);
    for (Gene* b : genes[1]) link(b, genes[2][random() % 40]);
    return genes[0];
}

// What an evaluation of every reference gene returns and writes on the error stream.
std::string evaluate_all(const std::vector<Gene*>& reference) {
    std::string outcome;
    Captured streams;
    for (Gene* gene : reference) {
        std::vector<Group> result;
        outcome += gene->name + (evaluate_predicate(gene, result) ? ":" : "-");
        for (const Group& group : result) outcome += " [" + slots(group) + "]";
        outcome += "\n";
    }
    return outcome + streams.err.str();
}

void drop_position_index() {
    for (Species& species : settings.species)
        for (auto& [name, contig] : species.contigs) contig.positions = PositionIndex();
}

}  // namespace

TEST(PositionIndex, NeighbourSearchesFindWhatTheWholeContigWalkFinds) {
    struct SpanRule {
        bool extent, centres;
    };
    const SpanRule rules[] = {{true, false}, {false, true}, {false, false}};
    const int32_t searches[] = {OP_IN, OP_LIN, OP_LLIN, OP_RIN, OP_RRIN};
    const int32_t ranges[] = {-50, 0, 400, 2500, 2000000000};
    std::mt19937 random(20261215);
    int accepted = 0;
    for (int genome = 0; genome < 3; ++genome) {
        std::vector<Gene*> reference = random_genome(random);
        // The trace shows every neighbour that passes the span test, found or not.
        settings.trace_all = true;
        for (const SpanRule& rule : rules) {
            for (int32_t search : searches) {
                for (int32_t range : ranges) {
                    for (int32_t witness : {1, 2}) {
                        SCOPED_TRACE("genome " + std::to_string(genome) + ", rule " +
                                     std::to_string(&rule - rules) + ", opcode " + std::to_string(search) +
                                     ", range " + std::to_string(range) + ", witness " +
                                     std::to_string(witness));
                        settings.span_by_extent = rule.extent;
                        settings.span_by_centres = rule.centres;
                        settings.span_by_gaps = !rule.extent && !rule.centres;
                        // Neighbours of X with partners in B, then of the B group with partners in C.
                        make_predicate(range, {make_op(search, B, 2, target_no, witness, range),
                                               make_op(OP_IN2, C, 3, target_no, witness, range),
                                               make_op(OP_ADD, 0, 4, 4), make_op(OP_ADD, B, 5, 5),
                                               make_op(OP_ADD, C, target_yes, target_yes)});
                        drop_position_index();
                        std::string walked = evaluate_all(reference);
                        index_positions();
                        EXPECT_EQ(evaluate_all(reference), walked);
                        accepted += static_cast<int>(std::count(walked.begin(), walked.end(), ':'));
                    }
                }
            }
        }
    }
    // The cases are not vacuous: many evaluations find groups.
    EXPECT_GT(accepted, 1000);
}

TEST(PositionIndex, TracedEvaluationsWriteTheSameLines) {
    std::mt19937 random(7);
    std::vector<Gene*> reference = random_genome(random);
    reference.resize(8);
    settings.trace_all = true;
    for (bool every_span : {false, true}) {
        SCOPED_TRACE(every_span ? "failed spans traced" : "passing spans traced");
        settings.trace_source_spans = every_span;
        make_predicate(2500, {make_op(OP_IN, B, 2, target_no, 2, 2500), make_op(OP_ADD, B, target_yes, target_yes)});
        drop_position_index();
        std::string walked = evaluate_all(reference);
        ASSERT_NE(walked.find("Span: 0["), std::string::npos);
        index_positions();
        EXPECT_EQ(evaluate_all(reference), walked);
    }
}

TEST(PositionIndex, ContigChangedAfterIndexingIsWalkedWhole) {
    std::mt19937 random(11);
    std::vector<Gene*> reference = random_genome(random);
    make_predicate(2500, {make_op(OP_IN, B, 2, target_no, 1, 2500), make_op(OP_ADD, B, target_yes, target_yes)});
    index_positions();
    // A gene next to X with a partner in B, added after the index was built.
    Gene* x = reference[0];
    Gene* late = gene(0, "c", "a999", x->start, x->start + 10);
    link(late, &settings.species[B].contigs["c"].genes.begin()->second);
    EXPECT_FALSE(has_position_index(*x->contig));
    std::string with_stale_index = evaluate_all(reference);
    drop_position_index();
    EXPECT_EQ(with_stale_index, evaluate_all(reference));
}
