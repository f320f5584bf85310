// The evaluation trace: whole error streams of small evaluations against
// fixtures, and the pieces of the operator header and the slot format.
#include <gtest/gtest.h>

#include "engine/interpreter.h"
#include "engine/trace.h"
#include "genome_fixture.h"
#include "test_util.h"

using namespace genome_fixture;

namespace {

// B and C are the species indices 1 and 2 given by make_species, A being 0; Y and N shorten
// target_yes and target_no so the operator tables stay readable.
constexpr int32_t B = 1, C = 2;
constexpr int32_t Y = target_yes, N = target_no;

// Golden traces live under tests/fixtures/trace, so any change to the trace text must be matched
// by editing those files.
std::string fixture(const std::string& name) {
    return test_util::read_file(test_util::source_file("tests/fixtures/trace/" + name));
}

// A: g1 g2 (X) g3 g4 on c1, g4 far away; B: h1 h2 h3 on k1.
Gene* trace_genome(bool far_h1) {
    make_species({"A", "B", "C"});
    settings.field_names = {"name", "start", "end"};
    Gene* g1 = make_gene(0, "c1", "g1", 100, 200);
    Gene* x = make_gene(0, "c1", "g2", 300, 400);
    Gene* g3 = make_gene(0, "c1", "g3", 500, 600);
    make_gene(0, "c1", "g4", 5000, 5100);
    // With far_h1, h2 and h1 span 1200 to 5100, wider than the 2000 range the failing LIN test
    // uses, and h3 is never made, so g3 has no partner.
    Gene* h1 = far_h1 ? make_gene(B, "k1", "h1", 5000, 5100) : make_gene(B, "k1", "h1", 1000, 1100);
    Gene* h2 = make_gene(B, "k1", "h2", 1200, 1300);
    link(g1, h1);
    link(x, h2);
    if (!far_h1) link(g3, make_gene(B, "k1", "h3", 1400, 1500));
    // trace_all alone turns tracing on when one process runs, as the switch test below confirms.
    settings.trace_all = true;
    return x;
}

// Only the error stream is returned; over_step is shown as a suffix on the keyword, for example
// OVERBK_2 at step 2.
std::string header(int32_t index, const Operator& op, int32_t over_step = 0) {
    Captured streams;
    trace_operator_header(index, op, over_step);
    return streams.err.str();
}

}  // namespace

TEST(TraceGolden, SuccessfulInWithTwoNeighbours) {
    Gene* x = trace_genome(false);
    // Orders are output positions counted from 1: name goes first and end second, while start,
    // left at order 0, is not output.
    Operator add_reference = make_op(OP_ADD, 0, 3, 3);
    add_reference.field_order[0] = 1;
    add_reference.field_order[2] = 2;
    // Operators are numbered from #1, so the IN's yes target 2 is the first ADD and its witness 2
    // asks for both neighbours.
    make_predicate(1000, {make_op(OP_IN, B, 2, N, 2, 2000), add_reference, make_op(OP_ADD, B, Y, Y)});
    std::vector<Group> result;
    Captured streams;
    EXPECT_TRUE(evaluate_predicate(x, result));
    EXPECT_EQ(streams.err.str(), fixture("in_witness2_found.txt"));
}

// The BAND/EAND pair brackets a LIN into B that cannot succeed, and every finer switch adds its
// span and failed-search lines to the golden text.
TEST(TraceGolden, FailedLinWithEveryFinerSwitch) {
    Gene* x = trace_genome(true);
    settings.trace_source_spans = true;
    settings.trace_partner_spans = true;
    settings.trace_failed_searches = true;
    make_predicate(1000, {make_op(OP_BAND, no_target, 2, 2), make_op(OP_LIN, B, 3, 3, 1, 2000),
                          make_op(OP_EAND, no_target, Y, N, 2)});
    std::vector<Group> result;
    Captured streams;
    EXPECT_FALSE(evaluate_predicate(x, result));
    EXPECT_EQ(streams.err.str(), fixture("lin_failed_all_switches.txt"));
}

// Two visits of an OVER with an ADD in its body, then an IN2 after the
// exhausted loop; the progress lines go to standard output, as logging is on.
TEST(TraceGolden, OverLoopOfTwoVisits) {
    Gene* x = trace_genome(false);
    // g3 keeps no partner: drop the link g3-h3 both ways.
    list_toward(settings.species[0].contigs["c1"].genes["g3"], B).clear();
    list_toward(settings.species[B].contigs["k1"].genes["h3"], 0).clear();
    // These counters are pinned to the values the recorded progress fixture was made with.
    settings.contig_counter = 3;
    settings.gene_index = 12;
    Operator add = make_op(OP_ADD, B, 3, 3);
    add.field_order[1] = 1;
    // OVER goes to the ADD on success and to the IN2 into C when exhausted; NEXT sends both
    // outcomes back to the OVER at #1.
    make_predicate(1000, {make_op(OP_OVER, B, 2, 4, 1, 2000), add, make_op(OP_NEXT, no_target, 1, 1),
                          make_op(OP_IN2, C, N, Y, 0)});
    std::vector<Group> result;
    Captured streams;
    EXPECT_TRUE(evaluate_predicate(x, result));
    EXPECT_EQ(streams.err.str(), fixture("over_two_visits.txt"));
    EXPECT_EQ(streams.out.str(), fixture("over_two_visits_progress.txt"));
}

TEST(Trace, OperatorHeaderPieces) {
    // The third name is longer than the 16-character target column, and the long name case shows
    // it printed whole with no padding.
    make_species({"A", "B", "averyveryverylongname"});
    Taxon second;
    second.name = "*pair";
    second.members = {1, 2};
    second.member_count = 2;
    settings.taxa.push_back(second);
    settings.field_names = {"f0", "f1", "f2", "f3", "f4"};
    // A target that names nothing prints as 16 blanks in the name column.
    const std::string blanks(16, ' ');

    struct Case {
        const char* name;
        Operator op;
        int32_t over_step;
        std::string expected;
    };
    Operator add_fields = make_op(OP_ADD, 1, 3, 3);
    add_fields.field_order[4] = 1;
    add_fields.field_order[0] = 2;
    add_fields.field_order[2] = 3;
    Operator add_gap = make_op(OP_ADD, 1, 3, 3);
    add_gap.field_order[0] = 1;
    add_gap.field_order[1] = 3;  // no field at position 2: the list stops there
    Operator example = make_op(OP_IN, 1, 4, 6, 2, 20000);
    // Target -1 names the taxon pushed above, *pair, while -2 names none; the fixed-width fields
    // have no separator, so range -5, flags 511 and rank 1.500 run together.
    Operator flags = make_op(OP_OVERBK, -1, 12, 345, 10, -5);
    flags.bbh_flags = 0x1FF;
    flags.rank = 1.5f;
    flags.score = 123.4567f;
    flags.e_value = 2.5e-120;
    flags.lambda = 1.25f;
    flags.hold1 = 7;
    flags.hold2 = 3;
    std::vector<Case> cases = {
        {"equal targets", make_op(OP_NOP, no_target, 5, 5), 0, "#7 NOP \t" + blanks + "   5    \n"},
        {"labels", make_op(OP_GOTO, 0, Y, N), 0, "#7 GOTO \tA" + std::string(15, ' ') + " YES  NO\n"},
        {"other negative targets", make_op(OP_EOR, no_target, -3, 12), 0,
         "#7 EOR \t" + blanks + "  -3  12\n"},
        {"species beyond the list", make_op(OP_NEXT, 3, 1, 1), 0,
         "#7 NEXT \t????????        "
         "   1    \n"},
        {"taxon beyond the list", make_op(OP_NEXT, -2, 1, 1), 0,
         "#7 NEXT \t????????        "
         "   1    \n"},
        {"long name", make_op(OP_BOR, 2, 1, 1), 0, "#7 BOR \taveryveryverylongname   1    \n"},
        {"parameter example", example, 0,
         "#7 IN \tB" + std::string(15, ' ') + "   4   6   2 20000  010.000 0.001  1.0e-05 0.000  1  1\n"},
        {"OVER at its third visit", flags, 2,
         "#7 OVERBK_2 \t*pair" + std::string(11, ' ') +
             "  12 345  10 -55111.500123.457 2.5e-120 1.250  7  3\n"},
        {"field list", add_fields, 0, "#7 ADD \tB" + std::string(15, ' ') + "   3       Fields: f4,f0,f2\n"},
        {"field list with a gap", add_gap, 0,
         "#7 ADD \tB" + std::string(15, ' ') + "   3       Fields: f0\n"},
        {"no fields", make_op(OP_ADD, 1, 3, 3), 0,
         "#7 ADD \tB" + std::string(15, ' ') + "   3       Fields:\n"},
    };
    // Every case uses index 7, which gives the #7 prefix.
    for (const Case& test : cases) EXPECT_EQ(header(7, test.op, test.over_step), test.expected) << test.name;
}

TEST(Trace, SlotFormat) {
    make_species({"A"});
    Gene* x = make_gene(0, "c", "x", 1, 2);
    Gene* z = make_gene(0, "c", "z", 3, 4);
    struct Case {
        int32_t count;
        Gene* genes[3];
        std::string expected;
    };
    // At most three slots are shown and at most gene_count of them; a null slot inside the count
    // prints as 0.
    std::vector<Case> cases = {
        {2, {x, nullptr, nullptr}, " x 0"},
        {3, {x, nullptr, z}, " x 0 z"},
        {1, {x, z, z}, " x"},
        {0, {x, z, z}, ""},
        {4, {x, z, nullptr}, " x z 0"},  // only three slots to show
    };
    for (const Case& test : cases) {
        Group group;
        // Resetting first gives every member the cases leave untouched a known value.
        reset_group(group);
        group.gene_count = test.count;
        for (int slot = 0; slot < 3; ++slot) group.genes[slot] = test.genes[slot];
        std::ostringstream out;
        write_slots(out, group);
        EXPECT_EQ(out.str(), test.expected) << test.count;
    }
}

// The header leaves right alignment and fixed notation with three digits on
// the error stream; the verdict leaves booleans as words.
TEST(Trace, StreamStateLeftByTheTrace) {
    make_species({"A"});
    Captured streams;
    trace_operator_header(0, settings.predicate[0], 0);
    // These are checked on std::cerr itself, so any later output to it inherits right alignment,
    // fixed notation and precision 3 unless reset.
    EXPECT_EQ(std::cerr.flags() & std::ios::adjustfield, std::ios::right);
    EXPECT_EQ(std::cerr.flags() & std::ios::floatfield, std::ios::fixed);
    EXPECT_EQ(std::cerr.precision(), 3);
    // The verdict line prints the boolean as a word, here false.
    trace_verdict(false);
    EXPECT_TRUE(std::cerr.flags() & std::ios::boolalpha);
    EXPECT_EQ(lines_starting(streams.err.str(), "Predicate is ").back(), "Predicate is false");
}

// Without tracing (several processes, or neither trace_all nor a traced gene)
// nothing is written; a traced gene alone turns it on.
TEST(Trace, TracingSwitch) {
    struct Case {
        bool trace_all;
        bool gene_trace;
        int32_t process_count;
        bool traced;
    };
    std::vector<Case> cases = {
        {false, false, 1, false}, {true, false, 1, true}, {false, true, 1, true}, {true, true, 2, false}};
    for (const Case& test : cases) {
        // Settings are global, so each case starts from a reset.
        reset_settings();
        make_species({"A", "B"});
        Gene* x = make_gene(0, "c1", "x", 1, 2);
        x->trace = test.gene_trace;
        settings.trace_all = test.trace_all;
        // With two processes nothing is traced even when both switches are on.
        settings.process_count = test.process_count;
        make_predicate(1000, {make_op(OP_IN, B, Y, N)});
        std::vector<Group> result;
        Captured streams;
        evaluate_predicate(x, result);
        EXPECT_EQ(!streams.err.str().empty(), test.traced);
        // Traced output begins with a blank line, then X= and the gene name.
        if (test.traced) EXPECT_EQ(streams.err.str().substr(0, 4), "\nX=x");
    }
}
