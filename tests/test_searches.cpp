// The IN family and IN2: neighbour configurations in name order, search
// cases, span lines of the source group, directions, HOLD masks, IN2 limits.
#include <gtest/gtest.h>

#include "engine/interpreter.h"
#include "genome_fixture.h"

using namespace genome_fixture;

namespace {

constexpr int32_t B = 1, C = 2;
constexpr int32_t Y = target_yes, N = target_no;

// The three-species genome, with the link g3-h3 when asked.
void basic_genome(bool link_g3 = true) { three_species_genome(link_g3); }

Gene* gene(int32_t species, const char* contig, const char* name) {
    return &settings.species[static_cast<size_t>(species)].contigs[contig].genes[name];
}

Operator with_hold1(Operator op, int32_t hold1) {
    op.hold1 = hold1;
    return op;
}

struct Outcome {
    bool accepted;
    std::string err;
};

Outcome run(Gene* x) {
    std::vector<Group> result;
    Captured streams;
    bool accepted = evaluate_predicate(x, result);
    return {accepted, streams.err.str()};
}

}  // namespace

TEST(Searches, WitnessZeroOrBelowSearchesOneGene) {
    for (int32_t witness : {0, -1}) {
        reset_settings();
        basic_genome();
        make_predicate(1000, {make_op(OP_IN, B, Y, N, witness)});
        run(gene(0, "c1", "g2"));
        EXPECT_EQ(evaluation.search_case, 7) << witness;
        EXPECT_EQ(group0.genes[1], nullptr);
        EXPECT_EQ(group0.genes[2], nullptr);
    }
}

TEST(Searches, ContigHoldingOnlyXMakesNoSearch) {
    basic_genome();
    Gene* x = make_gene(0, "solo", "s1", 100, 200);
    link(x, gene(B, "k1", "h2"));
    make_predicate(1000, {make_op(OP_IN, B, Y, N, 1)});
    settings.trace_all = true;
    settings.trace_failed_searches = true;
    Outcome outcome = run(x);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_TRUE(lines_starting(outcome.err, "Synteny:").empty()) << outcome.err;
    EXPECT_EQ(evaluation.search_case, 0);
}

// Genes g1, g2, g3 (X), g4 in name order: each pair once, the later name in slot 2.
TEST(Searches, ThreeGeneConfigurationsComeInNameOrder) {
    struct Case {
        int32_t g4_start;
        std::vector<std::string> tried;
    };
    std::vector<Case> cases = {
        {700, {"0[3] g3 g1 g2 ", "0[3] g3 g1 g4 ", "0[3] g3 g2 g4 "}},
        {5000, {"0[3] g3 g1 g2 "}},  // g4 too far: only the pair that passes the span test
    };
    for (const Case& test : cases) {
        reset_settings();
        make_species({"A", "B"});
        make_gene(0, "c1", "g1", 100, 200);
        make_gene(0, "c1", "g2", 300, 400);
        Gene* x = make_gene(0, "c1", "g3", 500, 600);
        make_gene(0, "c1", "g4", test.g4_start, test.g4_start + 100);
        link(x, make_gene(B, "k1", "p3", 10, 20));
        make_predicate(1000, {make_op(OP_IN, B, Y, N, 2)});
        settings.trace_all = true;
        settings.trace_failed_searches = true;
        Outcome outcome = run(x);
        std::vector<std::string> lines = lines_starting(outcome.err, "Synteny: ");
        ASSERT_EQ(lines.size(), test.tried.size()) << outcome.err;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(9, test.tried[i].size()), test.tried[i]) << lines[i];
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(group0.genes[1], nullptr);  // a searched slot is emptied after a failure
        EXPECT_EQ(group0.genes[2], nullptr);
    }
}

// The slot-1 tests of three-gene groups write no span line; those of
// two-gene groups write one per candidate with trace_source_spans.
TEST(Searches, SpanLinesOfTheReferenceGroup) {
    struct Case {
        int32_t witness;
        bool source_spans;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases = {
        {2, true, {}},
        {1, false, {"Span: 0[2,150] g3 g2 - ok"}},
        {1,
         true,
         {"Span: 0[2,150] g3 g1 - exceeded", "Span: 0[2,150] g3 g2 - ok", "Span: 0[2,150] g3 g4 - exceeded"}},
    };
    for (const Case& test : cases) {
        reset_settings();
        make_species({"A", "B"});
        make_gene(0, "c1", "g1", 100, 200);
        make_gene(0, "c1", "g2", 450, 500);
        Gene* x = make_gene(0, "c1", "g3", 500, 600);
        make_gene(0, "c1", "g4", 5000, 5100);
        link(x, make_gene(B, "k1", "p3", 10, 20));
        settings.trace_all = true;
        settings.trace_source_spans = test.source_spans;
        // With witness 2 every neighbour pair is too wide for the limit.
        make_predicate(test.witness == 2 ? 50 : 150, {make_op(OP_IN, B, Y, N, test.witness)});
        Outcome outcome = run(x);
        EXPECT_EQ(lines_starting(outcome.err, "Span: 0"), test.lines) << outcome.err;
    }
}

// The direction of the operation applies to the reference group's span test
// and to the partner group: X and P at 500-600, neighbour a and its partner q.
TEST(Searches, DirectionFormsApplyToBothGroups) {
    struct Case {
        int32_t opcode;
        int32_t a_start, a_end, q_start, q_end;
        bool expected;
    };
    std::vector<Case> cases = {
        {OP_LLIN, 400, 500, 400, 500, false},  // ends exactly where X starts
        {OP_LLIN, 398, 499, 398, 499, true},
        {OP_LLIN, 398, 499, 400, 500, false},  // only the partner breaks the rule
        {OP_LIN, 550, 600, 550, 600, true},    // ends exactly at X's end
        {OP_LIN, 550, 601, 550, 601, false},
        {OP_RIN, 500, 550, 500, 550, true},  // starts exactly at X's start
        {OP_RIN, 499, 550, 499, 550, false},
        {OP_RRIN, 600, 700, 600, 700, false},  // starts exactly at X's end
        {OP_RRIN, 601, 700, 601, 700, true},
        {OP_RRINBK, 601, 700, 600, 700, false},
        {OP_IN, 400, 500, 600, 700, true},
    };
    for (const Case& test : cases) {
        reset_settings();
        make_species({"A", "B"});
        Gene* a = make_gene(0, "c1", "a", test.a_start, test.a_end);
        Gene* x = make_gene(0, "c1", "x", 500, 600);
        link(x, make_gene(B, "k1", "p", 500, 600));
        link(a, make_gene(B, "k1", "q", test.q_start, test.q_end));
        make_predicate(1000, {make_op(test.opcode, B, Y, N, 1)});
        EXPECT_EQ(run(x).accepted, test.expected)
            << keywords[test.opcode] << " a " << test.a_start << "-" << test.a_end << " q " << test.q_start;
    }
}

TEST(Searches, HoldOneKeepsBothNeighboursForOneSearch) {
    basic_genome();
    make_predicate(1000, {make_op(OP_IN, B, 2, N, 2), with_hold1(make_op(OP_IN, B, Y, N, 2), 7)});
    settings.trace_all = true;
    settings.trace_failed_searches = true;
    Outcome outcome = run(gene(0, "c1", "g2"));
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(evaluation.search_case, 5);
    EXPECT_EQ(slots(group0), "g2 g1 g3");
    EXPECT_EQ(slots(group1), "h2 h1 h3");
    std::string second = outcome.err.substr(outcome.err.find("#2 IN"));
    EXPECT_EQ(lines_starting(second, "Synteny: ").size(), 1u) << second;
    EXPECT_NE(second.find("+++ Synteny #5 found: 0[3,1000] g2 g1 g3 1[3,1000] h2 h1 h3\n"),
              std::string::npos);
}

// A failed case-4 search leaves its last slot-2 candidate, which a later
// HOLD1 7 keeps as a held slot.
TEST(Searches, FailedCaseFourLeavesItsLastCandidateHeld) {
    basic_genome(false);
    make_predicate(1000, {make_op(OP_IN, B, 2, N, 1), with_hold1(make_op(OP_IN, B, N, 3, 2), 3),
                          with_hold1(make_op(OP_IN, B, N, Y, 2), 7)});
    Outcome outcome = run(gene(0, "c1", "g2"));
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(evaluation.search_case, 5);
    EXPECT_EQ(slots(group0), "g2 g1 g4");
    EXPECT_EQ(group1.genes[0], nullptr);  // reset after the failure
    EXPECT_EQ(group1.gene_count, 3);
}

TEST(Searches, In2AfterAFailedSearchFailsAtOnce) {
    basic_genome();
    make_predicate(1000, {make_op(OP_IN, C, 2, 2), make_op(OP_IN2, C, N, Y, 0)});
    settings.trace_all = true;
    settings.trace_failed_searches = true;
    Outcome outcome = run(gene(0, "c1", "g2"));
    EXPECT_TRUE(outcome.accepted);
    std::string in2 = outcome.err.substr(outcome.err.find("#2 IN2"));
    EXPECT_EQ(lines_starting(in2, "Synteny: ").size(), 0u);
    EXPECT_EQ(lines_starting(in2, "--- No synteny2 found.").size(), 1u);
    EXPECT_EQ(evaluation.in2_source_species, no_species);
    EXPECT_EQ(group3.gene_count, 1);
}

// IN2's span limit: the range of the last OVER visit, or, when no OVER ran,
// that of the IN-family search that last filled group1. h2's neighbour h1 is
// 300 wide from it.
TEST(Searches, In2SpanLimitComesFromOverOrTheLastFillingSearch) {
    struct Case {
        const char* name;
        std::vector<Operator> ops;
        bool expected;
        const char* line;
    };
    Operator over_wide = make_op(OP_OVER, B, 2, N, 0, 3000);
    Operator over_narrow = make_op(OP_OVER, B, 2, N, 0, 100);
    std::vector<Case> cases = {
        {"IN range 3000",
         {make_op(OP_IN, B, 2, N, 0, 3000), make_op(OP_IN2, C, Y, N, 1)},
         true,
         "+++ Synteny2 #3 found: 2[2,3000] h2 h1 3[2,1000] n2 n1"},
        {"IN range 100", {make_op(OP_IN, B, 2, N, 0, 100), make_op(OP_IN2, C, Y, N, 1)}, false, nullptr},
        {"later IN replaces the range",
         {make_op(OP_IN, B, 2, N, 0, 100), make_op(OP_IN, B, 3, N, 0, 400), make_op(OP_IN2, C, Y, N, 1)},
         true,
         "+++ Synteny2 #3 found: 2[2,400] h2 h1 3[2,1000] n2 n1"},
        {"OVER narrow, then IN wide",
         {over_narrow, make_op(OP_IN, B, 3, N, 0, 3000), make_op(OP_IN2, C, Y, N, 1)},
         false,
         nullptr},
        {"OVER wide, then IN narrow",
         {over_wide, make_op(OP_IN, B, 3, N, 0, 100), make_op(OP_IN2, C, Y, N, 1)},
         true,
         "+++ Synteny2 #3 found: 2[2,3000] h2 h1 3[2,1000] n2 n1"},
    };
    for (const Case& test : cases) {
        reset_settings();
        basic_genome();
        settings.trace_all = true;
        settings.progress_step = 0;
        settings.predicate.resize(1);
        settings.predicate[0].range = 1000;
        for (const Operator& op : test.ops) settings.predicate.push_back(op);
        Outcome outcome = run(gene(0, "c1", "g2"));
        EXPECT_EQ(outcome.accepted, test.expected) << test.name;
        if (test.line != nullptr) {
            EXPECT_NE(outcome.err.find(test.line), std::string::npos) << outcome.err;
            // The group2 forms of the span and synteny lines carry the same limit.
            std::string found_line = test.line;
            std::string limit = found_line.substr(27, found_line.find(']') - 27);
            EXPECT_NE(outcome.err.find("Span: 2[2," + limit + "] h2 h1 - ok\n"), std::string::npos)
                << outcome.err;
            EXPECT_NE(outcome.err.find("Synteny: 2[2] h2 h1 3[2,1000] n2 n1 - yes\n"), std::string::npos);
        }
        EXPECT_EQ(evaluation.in2_source_species, B) << test.name;
    }
}

// Two searches of one evaluation from the same gene into the same species,
// whose best-hit flags differ, use candidate lists of their own: without
// paralogs and with them (mode H), without the best score and with it (a
// matrix in rank mode 0).
TEST(Searches, SearchesWithOtherFlagsBuildTheirOwnCandidateLists) {
    struct Case {
        const char* what;
        bool matrix;
        int32_t first_flags, second_flags;
        const char* found;  // by the second search
    } cases[] = {
        {"paralogs only for the second", false, 0x1, 0x0, "para"},
        {"best score only for the second", true, 0x0, 0x8, "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_species({"A", "B"});
        settings.homology_mode = !c.matrix;
        settings.gene_info_files = true;
        settings.matrix_mode = c.matrix;
        Gene* x = make_gene(0, "a", "x", 100, 200);
        Gene* p = make_gene(B, "b", "p", 100, 200);
        Gene* q = make_gene(B, "b2", "q", 100, 200);
        Gene* para = make_gene(B, "b3", "para", 100, 200);
        // p is refused by the rank limit in mode H; in the matrix q scores best.
        link_to(x, p, 50.0f, 0.0, c.matrix ? 0.0f : 5.0f);
        link_to(x, q, 80.0f, 0.0, c.matrix ? 0.0f : 5.0f);
        link_to(p, para, 50.0f, 0.0, 1.0f);
        Operator first = make_op(OP_IN, B, 2, 2, 0), second = make_op(OP_IN, B, Y, N, 0);
        first.bbh_flags = c.first_flags;
        second.bbh_flags = c.second_flags;
        first.rank = second.rank = 2.0f;
        make_predicate(1000, {first, second});
        std::vector<Group> result;
        EXPECT_TRUE(evaluate_predicate(x, result));
        ASSERT_NE(group1.genes[0], nullptr);
        EXPECT_EQ(group1.genes[0]->name, c.found);
    }
}
