// The OVER loop: enumeration of every partner group, ordered neighbour
// pairs, held slots, exhaustion and its counts, and the progress line.
#include <gtest/gtest.h>

#include "engine/interpreter.h"
#include "genome_fixture.h"
#include "random_genome.h"

using namespace genome_fixture;

namespace {

constexpr int32_t B = 1, C = 2;
constexpr int32_t Y = target_yes, N = target_no;

// A: g1 g2 g3 (X) g4 on c1 in name order, 200 apart. B: p (X's partner) and
// the neighbours' partners on k1, each with the same position as its gene.
// With neighbour links, g1 has two partners (q1, r1), g2 one (q2), g4 one (q4).
Gene* over_genome(bool neighbour_links) {
    make_species({"A", "B", "C"});
    Gene* g1 = make_gene(0, "c1", "g1", 100, 200);
    Gene* g2 = make_gene(0, "c1", "g2", 300, 400);
    Gene* x = make_gene(0, "c1", "g3", 500, 600);
    Gene* g4 = make_gene(0, "c1", "g4", 700, 800);
    link(x, make_gene(B, "k1", "p", 500, 600));
    if (neighbour_links) {
        link(g1, make_gene(B, "k1", "q1", 100, 200));
        link(g1, make_gene(B, "k1", "r1", 150, 250));
        link(g2, make_gene(B, "k1", "q2", 300, 400));
        link(g4, make_gene(B, "k1", "q4", 700, 800));
    }
    return x;
}

struct Outcome {
    bool accepted;
    std::vector<Group> result;
    std::string out;
    std::string err;
};

Outcome run(Gene* x) {
    Outcome outcome;
    Captured streams;
    outcome.accepted = evaluate_predicate(x, outcome.result);
    outcome.out = streams.out.str();
    outcome.err = streams.err.str();
    return outcome;
}

void use_predicate(std::initializer_list<Operator> ops) {
    make_predicate(1000, ops);
    settings.progress_step = 0;
}

}  // namespace

// The body (ADD 0, ADD B) returns to the OVER, which yields every partner
// group of every configuration in turn; after its No-target a second OVER
// starts a new loop from the first gene.
TEST(Over, EnumeratesEveryPartnerGroupThenTakesItsNoTarget) {
    Gene* x = over_genome(true);
    use_predicate({make_op(OP_OVER, B, 2, 4, 1), make_op(OP_ADD, 0, 3, 3), make_op(OP_ADD, B, 1, 1),
                   make_op(OP_OVER, B, 5, Y, 1), make_op(OP_ADD, 0, 6, 6), make_op(OP_ADD, B, Y, Y)});
    Outcome outcome = run(x);
    EXPECT_TRUE(outcome.accepted);
    std::vector<std::string> found;
    for (const Group& group : outcome.result) found.push_back(slots(group));
    std::vector<std::string> expected = {"g3 g1", "p q1",  "g3 g1", "p r1",  "g3 g2",
                                         "p q2",  "g3 g4", "p q4",  "g3 g1", "p q1"};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(evaluation.over_step, 1);
}

// Witness 2 tries every ordered pair of two different neighbours, X excluded.
TEST(Over, TriesEveryOrderedPairOfNeighbours) {
    Gene* x = over_genome(false);
    use_predicate({make_op(OP_OVER, B, Y, N, 2)});
    settings.trace_all = true;
    settings.trace_failed_searches = true;
    Outcome outcome = run(x);
    EXPECT_FALSE(outcome.accepted);
    std::vector<std::string> tried;
    for (const std::string& line : lines_starting(outcome.err, "Synteny: "))
        tried.push_back(line.substr(9, 13));
    std::vector<std::string> expected = {"0[3] g3 g1 g2", "0[3] g3 g1 g4", "0[3] g3 g2 g1",
                                         "0[3] g3 g2 g4", "0[3] g3 g4 g1", "0[3] g3 g4 g2"};
    EXPECT_EQ(tried, expected) << outcome.err;
    EXPECT_EQ(evaluation.over_position, 4);  // the slot-1 moves over g1, g2, g3 and g4
    EXPECT_EQ(evaluation.over_step, 0);
    EXPECT_EQ(group1.genes[0], nullptr);
    EXPECT_EQ(group1.gene_count, 3);
}

// HOLD1 3 keeps the slot-1 gene that an IN found; the slot-2 candidates are
// every other gene but X, the first gene of the contig included.
TEST(Over, HeldSlotOneSearchesSlotTwoAmongAllOtherGenes) {
    Gene* x = over_genome(false);
    link(&settings.species[0].contigs["c1"].genes["g2"], make_gene(B, "k1", "q2", 300, 400));
    Operator over = make_op(OP_OVER, B, Y, N, 2);
    over.hold1 = 3;
    use_predicate({make_op(OP_IN, B, 2, N, 1), over});
    settings.trace_all = true;
    settings.trace_failed_searches = true;
    Outcome outcome = run(x);
    EXPECT_FALSE(outcome.accepted);
    std::string visit = outcome.err.substr(outcome.err.find("#2 OVER_0"));
    std::vector<std::string> tried;
    for (const std::string& line : lines_starting(visit, "Synteny: ")) tried.push_back(line.substr(9, 13));
    std::vector<std::string> expected = {"0[3] g3 g2 g1", "0[3] g3 g2 g4"};
    EXPECT_EQ(tried, expected) << visit;
    EXPECT_EQ(lines_starting(visit, "Span: 0").size(), 2u);
}

TEST(Over, ExhaustionCountsInAndBlocksButFindingCountsNowhere) {
    struct Case {
        const char* name;
        bool neighbour_links;
        std::vector<Operator> ops;
        bool expected;
    };
    std::vector<Case> cases = {
        {"exhausted in BAND",
         false,
         {make_op(OP_BAND, no_target, 2, 2), make_op(OP_OVER, B, 3, 3, 1),
          make_op(OP_EAND, no_target, Y, N, 1)},
         true},
        {"exhausted outside BAND",
         false,
         {make_op(OP_OVER, B, 2, 2, 1), make_op(OP_BAND, no_target, 3, 3),
          make_op(OP_EAND, no_target, Y, N, 1)},
         false},
        {"found in BOR",
         true,
         {make_op(OP_BOR, no_target, 2, 2), make_op(OP_OVER, B, 3, 3, 1),
          make_op(OP_EOR, no_target, Y, N, 1)},
         false},
        {"found in BAND",
         true,
         {make_op(OP_BAND, no_target, 2, 2), make_op(OP_OVER, B, 3, 3, 1),
          make_op(OP_EAND, no_target, Y, N, 1)},
         false},
    };
    for (const Case& test : cases) {
        reset_settings();
        Gene* x = over_genome(test.neighbour_links);
        settings.predicate.resize(1);
        settings.predicate[0].range = 1000;
        for (const Operator& op : test.ops) settings.predicate.push_back(op);
        EXPECT_EQ(run(x).accepted, test.expected) << test.name;
    }
}

TEST(Over, In2AfterAnExhaustedLoopFailsAtOnce) {
    Gene* x = over_genome(true);
    link(&settings.species[B].contigs["k1"].genes["p"], make_gene(C, "m1", "z", 1, 2));
    // Visit 1 finds p; IN2 of its partner z succeeds; visit 2 finds nothing more.
    use_predicate({make_op(OP_OVER, B, 2, 3), make_op(OP_IN2, C, 1, N), make_op(OP_IN2, C, N, Y)});
    settings.trace_all = true;
    settings.trace_failed_searches = true;
    Outcome outcome = run(x);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(lines_starting(outcome.err, "+++ Synteny2 #7").size(), 1u);
    std::string last = outcome.err.substr(outcome.err.find("#3 IN2"));
    EXPECT_EQ(lines_starting(last, "Synteny: ").size(), 0u) << last;
    EXPECT_EQ(lines_starting(last, "--- No synteny2 found.").size(), 1u);
}

// ADD's rule 2 exception holds inside the loop body too: a body of ADD B
// alone fails at the second partner group.
TEST(Over, SecondAddOfTheSameSpeciesInTheBodyIsARuntimeError) {
    Gene* x = over_genome(true);
    use_predicate({make_op(OP_OVER, B, 2, Y, 1), make_op(OP_ADD, B, 1, 1)});
    Outcome outcome = run(x);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.err, "Runtime error: invalid ADD term 2\n");
    ASSERT_EQ(outcome.result.size(), 1u);
    EXPECT_EQ(slots(outcome.result[0]), "p q1");
}

// A second OVER reached while the first one's loop runs continues that loop
// and skips its own first-visit step (its witness 2 is not applied).
TEST(Over, OneLoopStateServesEveryOver) {
    Gene* x = over_genome(true);
    use_predicate({make_op(OP_OVER, B, 2, N, 1), make_op(OP_ADD, 0, 3, 3), make_op(OP_OVER, B, 4, N, 2),
                   make_op(OP_ADD, 0, 5, 5), make_op(OP_ADD, B, Y, Y)});
    settings.trace_all = true;
    Outcome outcome = run(x);
    EXPECT_TRUE(outcome.accepted);
    ASSERT_EQ(outcome.result.size(), 3u);
    EXPECT_EQ(outcome.result[1].gene_count, 2);
    EXPECT_EQ(slots(outcome.result[2]), "p r1");
    EXPECT_EQ(lines_starting(outcome.err, "#3 OVER_1 ").size(), 1u) << outcome.err;
    EXPECT_EQ(evaluation.over_step, 2);
}

// An OVER whose held slot 1 is empty finds nothing and is exhausted at once.
TEST(Over, EmptyHeldSlotExhaustsTheLoopAtItsFirstVisit) {
    Gene* x = over_genome(true);
    for (int32_t witness : {1, 2}) {
        Operator over = make_op(OP_OVER, B, Y, N, witness);
        over.hold1 = 3;
        use_predicate({over});
        EXPECT_FALSE(run(x).accepted) << witness;
        EXPECT_EQ(evaluation.over_step, 0);
    }
}

// Genes g1, g2, g3 (X): visits find q1 and r1 with g1, then q2 with g2; the
// fourth visit, at slot-1 position 1, finds the loop exhausted.
TEST(Over, ProgressLineGoesToTheChosenStreamOnProcessZero) {
    struct Case {
        int32_t rank;
        int32_t step;
        bool logging;
        std::vector<std::string> lines;
    };
    const std::string tail(10, ' ');
    auto line = [&](const char* visit_and_position) {
        return std::string("c3    x12    ") + visit_and_position + tail + "\r";
    };
    std::vector<Case> cases = {
        {0,
         1,
         false,
         {line("o0     y0     "), line("o1     y0     "), line("o2     y0     "), line("o3     y1     ")}},
        {0, 2, false, {line("o0     y0     "), line("o1     y0     "), line("o2     y0     ")}},
        {0, 2, true, {line("o0     y0     "), line("o1     y0     "), line("o2     y0     ")}},
        {0, 0, false, {}},
        {1, 1, false, {}},
    };
    for (const Case& test : cases) {
        reset_settings();
        Gene* x = over_genome(true);
        settings.species[0].contigs["c1"].genes.erase("g4");
        make_predicate(1000, {make_op(OP_OVER, B, 1, Y, 1)});
        settings.process_rank = test.rank;
        settings.progress_step = test.step;
        settings.log_genes = test.logging;
        settings.contig_counter = 3;
        settings.gene_index = 12;
        Outcome outcome = run(x);
        std::string expected;
        for (const std::string& one : test.lines) expected += one;
        EXPECT_EQ(test.logging ? outcome.out : outcome.err, expected) << test.step;
        EXPECT_EQ(test.logging ? outcome.err : outcome.out, "");
    }
}

// Each logging switch on its own sends the progress line to standard output.
TEST(Over, ProgressLineFollowsEveryLoggingSwitch) {
    const std::vector<std::pair<const char*, void (*)()>> switches = {
        {"log_genes", [] { settings.log_genes = true; }},
        {"log_proteins", [] { settings.log_proteins = true; }},
        {"log_contigs", [] { settings.log_contigs = true; }},
        {"log_contig 0", [] { settings.log_contig = 0; }},
        {"trace_all", [] { settings.trace_all = true; }},
    };
    for (const auto& [name, turn_on] : switches) {
        Gene* x = over_genome(false);
        make_predicate(1000, {make_op(OP_OVER, B, Y, N, 1)});
        settings.progress_step = 1;
        turn_on();
        Outcome outcome = run(x);
        EXPECT_EQ(outcome.out, "c0    x0     o0     y0     " + std::string(10, ' ') + "\r") << name;
    }
    Gene* x = over_genome(false);
    make_predicate(1000, {make_op(OP_OVER, B, Y, N, 1)});
    settings.progress_step = 1;
    settings.log_contig = -1;
    Outcome outcome = run(x);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "c0    x0     o0     y0     " + std::string(10, ' ') + "\r");
}

// The cursors of the OVER loop jump over the genes outside the reference
// gene's window: every visit finds, traces and leaves (cursors, slot-1
// position, progress lines, groups) what the step-by-step walk does.
TEST(Over, WindowedVisitsMatchTheWalkOverEveryGene) {
    using namespace random_genome;
    std::mt19937 random(4242);
    int found = 0;
    for (int genome = 0; genome < 2; ++genome) {
        std::vector<Gene*> reference = make(random);
        reference.resize(15);
        settings.progress_step = 1 + genome * 2;
        for (const SpanRule& rule : span_rules) {
            for (int32_t range : {0, 400, 2500}) {
                for (int32_t witness = 0; witness <= 3; ++witness) {
                    for (int32_t hold : {1, 3, 5, 7}) {
                        SCOPED_TRACE("genome " + std::to_string(genome) + ", rule " +
                                     std::to_string(&rule - span_rules) + ", range " + std::to_string(range) +
                                     ", witness " + std::to_string(witness) + ", hold " + std::to_string(hold));
                        use_span_rule(rule);
                        settings.trace_all = witness < 3;
                        settings.trace_failed_searches = genome == 1;
                        // An IN leaves neighbours for the held slots; the body adds
                        // the configuration and its partners and runs an IN2.
                        make_predicate(range, {make_op(OP_IN, B, 2, 2, 2, range),
                                               op_with(make_op(OP_OVER, B, 3, 7, witness, range), hold),
                                               make_op(OP_IN2, C, 4, 4, witness, range), make_op(OP_ADD, 0, 5, 5),
                                               make_op(OP_ADD, B, 6, 6), make_op(OP_NEXT, 0, 2, 2),
                                               make_op(OP_ADD, 0, Y, Y)});
                        Both both = with_and_without_windows(reference);
                        ASSERT_EQ(both.windowed, both.walked);
                        found += static_cast<int>(lines_starting(both.walked, "+++ Synteny #").size());
                    }
                }
            }
        }
    }
    EXPECT_GT(found, 300);
}
