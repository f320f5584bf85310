// The predicate interpreter: dispatch, SET, ADD, the OR and AND blocks,
// runtime errors and repeat mode.
#include <gtest/gtest.h>

#include "engine/interpreter.h"
#include "genome_fixture.h"

using namespace genome_fixture;

namespace {

constexpr int32_t B = 1, C = 2;

struct Genome {
    Gene* x;
    Gene* h2;
    Gene* h3;
    Gene* n2;
};

// The three-species genome; X is g2.
Genome basic_genome() {
    ThreeSpecies g = three_species_genome();
    return {g.g2, g.h2, nullptr, g.n2};
}

bool same_group(const Group& a, const Group& b) {
    return a.gene_count == b.gene_count && a.resume_slots == b.resume_slots && a.slot_flags == b.slot_flags &&
           a.rank_limit == b.rank_limit && a.score_limit == b.score_limit &&
           a.evalue_limit == b.evalue_limit && a.genes[0] == b.genes[0] && a.genes[1] == b.genes[1] &&
           a.genes[2] == b.genes[2];
}

}  // namespace

TEST(Interpreter, OperatorZeroAloneEndsFalseAndEmptiesTheResult) {
    Genome genome = basic_genome();
    std::vector<Group> result(2);
    EXPECT_FALSE(evaluate_predicate(genome.x, result));
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(current_operator, 1);
}

TEST(Interpreter, SearchJumpingToYesIsTrueWithoutGroups) {
    Genome genome = basic_genome();
    make_predicate(1000, {make_op(OP_IN, B, target_yes, target_no)});
    std::vector<Group> result;
    EXPECT_TRUE(evaluate_predicate(genome.x, result));
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(current_operator, target_yes);
}

TEST(Interpreter, NextIndexBeyondThePredicateIsFalseWithoutMessage) {
    Genome genome = basic_genome();
    make_predicate(1000, {make_op(OP_NOP, no_target, 7, 7)});
    std::vector<Group> result;
    Captured streams;
    EXPECT_FALSE(evaluate_predicate(genome.x, result));
    EXPECT_EQ(streams.err.str(), "");
}

// Each case: the operators after operator 0 and the verdict. In the genome X
// has a partner in B but none in C; group1's gene h2 has one in C.
TEST(Interpreter, OrAndBlocksCountSearches) {
    auto op = [](int32_t opcode, int32_t target, int32_t yes, int32_t no, int32_t witness = 0) {
        return make_op(opcode, target, yes, no, witness);
    };
    struct Case {
        const char* name;
        std::vector<Operator> ops;
        bool expected;
    };
    const int32_t Y = target_yes, N = target_no;
    std::vector<Case> cases = {
        {"EOR 0 after BOR", {op(OP_BOR, no_target, 2, 2), op(OP_EOR, no_target, Y, N, 0)}, true},
        {"EOS 0 after BOR", {op(OP_BOR, no_target, 2, 2), op(OP_EOS, no_target, Y, N, 0)}, false},
        {"EOR 0 without BOR", {op(OP_EOR, no_target, Y, N, 0)}, false},
        {"EAND 0 without BAND", {op(OP_EAND, no_target, Y, N, 0)}, false},
        {"found and failed IN, EOR 1",
         {op(OP_BOR, no_target, 2, 2), op(OP_IN, B, 3, 3), op(OP_IN, C, 4, 4),
          op(OP_EOR, no_target, Y, N, 1)},
         true},
        {"found and failed IN, EOS 1",
         {op(OP_BOR, no_target, 2, 2), op(OP_IN, B, 3, 3), op(OP_IN, C, 4, 4),
          op(OP_EOS, no_target, Y, N, 1)},
         false},
        {"two found IN, EOS 1",
         {op(OP_BOR, no_target, 2, 2), op(OP_IN, B, 3, 3), op(OP_IN, B, 4, 4),
          op(OP_EOS, no_target, Y, N, 1)},
         true},
        {"IN2 does not count",
         {op(OP_BOR, no_target, 2, 2), op(OP_IN, B, 3, 3), op(OP_IN2, C, 4, 4),
          op(OP_EOR, no_target, Y, N, 2)},
         false},
        {"failed IN, EAND 1",
         {op(OP_BAND, no_target, 2, 2), op(OP_IN, C, 3, 3), op(OP_EAND, no_target, Y, N, 1)},
         true},
        {"found IN, EAND 1",
         {op(OP_BAND, no_target, 2, 2), op(OP_IN, B, 3, 3), op(OP_EAND, no_target, Y, N, 1)},
         false},
        {"failure before BAND is not counted",
         {op(OP_IN, C, 2, 2), op(OP_BAND, no_target, 3, 3), op(OP_EAND, no_target, Y, N, 1)},
         false},
        {"EOR closes the block",
         {op(OP_BOR, no_target, 2, 2), op(OP_IN, B, 3, 3), op(OP_EOR, no_target, 4, 4, 1),
          op(OP_EOR, no_target, Y, N, -1)},
         true},
    };
    for (const Case& test : cases) {
        reset_settings();
        Genome genome = basic_genome();
        settings.predicate.resize(1);
        settings.predicate[0].range = 1000;
        for (const Operator& one : test.ops) settings.predicate.push_back(one);
        std::vector<Group> result;
        EXPECT_EQ(evaluate_predicate(genome.x, result), test.expected) << test.name;
    }
}

TEST(Interpreter, AddChoosesTheGroupByItsRules) {
    Genome genome = basic_genome();
    Taxon with_reference;
    with_reference.name = "*AB";
    with_reference.members = {0, 1};
    with_reference.member_count = 2;
    Taxon without_reference;
    without_reference.name = "*BC";
    without_reference.members = {1, 2};
    without_reference.member_count = 2;
    settings.taxa.push_back(with_reference);
    settings.taxa.push_back(without_reference);

    // Before any search: target 0 and a taxon led by species 0 append group0.
    make_predicate(1000, {make_op(OP_ADD, 0, 2, 2), make_op(OP_ADD, -1, target_yes, target_yes)});
    std::vector<Group> result;
    EXPECT_TRUE(evaluate_predicate(genome.x, result));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_TRUE(same_group(result[0], group0));
    EXPECT_TRUE(same_group(result[1], group0));

    // IN B, IN2 C: ADD B gives group1, a second ADD B group2, ADD C group3.
    Operator in2 = make_op(OP_IN2, C, 3, target_no);
    in2.score = 0.5f;  // tells group2 from group1
    make_predicate(1000, {make_op(OP_IN, B, 2, target_no), in2, make_op(OP_ADD, B, 4, 4),
                          make_op(OP_ADD, B, 5, 5), make_op(OP_ADD, C, target_yes, target_yes)});
    settings.trace_all = true;
    {
        Captured streams;
        EXPECT_TRUE(evaluate_predicate(genome.x, result));
        std::vector<std::string> appended = {"Groups[0]=Group1", "Groups[1]=Group2", "Groups[2]=Group3"};
        EXPECT_EQ(lines_starting(streams.err.str(), "Groups["), appended);
    }
    settings.trace_all = false;
    ASSERT_EQ(result.size(), 3u);
    EXPECT_TRUE(same_group(result[0], group1));
    EXPECT_TRUE(same_group(result[1], group2));
    EXPECT_FALSE(same_group(result[1], group1));
    EXPECT_TRUE(same_group(result[2], group3));
    EXPECT_EQ(result[2].genes[0], genome.n2);

    // ADD 0 between them lets a second ADD B take group1 again.
    make_predicate(1000, {make_op(OP_IN, B, 2, target_no), make_op(OP_ADD, B, 3, 3), make_op(OP_ADD, 0, 4, 4),
                          make_op(OP_ADD, B, target_yes, target_yes)});
    EXPECT_TRUE(evaluate_predicate(genome.x, result));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_TRUE(same_group(result[2], group1));

    // A taxon target searched last: group1, then group2 (rule 3 for taxa).
    make_predicate(1000, {make_op(OP_IN, -2, 2, target_no), make_op(OP_ADD, -2, 3, 3),
                          make_op(OP_ADD, -2, target_yes, target_yes)});
    EXPECT_TRUE(evaluate_predicate(genome.x, result));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].genes[0], genome.h2);
    EXPECT_TRUE(same_group(result[1], group2));
}

TEST(Interpreter, AddWithoutMatchingSearchIsARuntimeError) {
    struct Case {
        std::vector<Operator> ops;
        int32_t process_count;
        std::string message;
        size_t groups_kept;
    };
    std::vector<Case> cases = {
        {{make_op(OP_ADD, B, target_yes, target_yes)}, 1, "Runtime error: invalid ADD term 1\n", 0},
        {{make_op(OP_ADD, B, target_yes, target_yes)}, 4, "[2] Runtime error: invalid ADD term 1\n", 0},
        // The second ADD of B after group1 was appended, with no IN2: no rule fits.
        {{make_op(OP_IN, B, 2, target_no), make_op(OP_ADD, B, 3, 3),
          make_op(OP_ADD, B, target_yes, target_yes)},
         1,
         "Runtime error: invalid ADD term 3\n",
         1},
        // The target of the last IN2 matches only after an IN2 ran.
        {{make_op(OP_IN, B, 2, target_no), make_op(OP_ADD, C, target_yes, target_yes)},
         1,
         "Runtime error: invalid ADD term 2\n",
         0},
    };
    for (const Case& test : cases) {
        reset_settings();
        Genome genome = basic_genome();
        settings.process_count = test.process_count;
        settings.process_rank = 2;
        settings.predicate.resize(1);
        settings.predicate[0].range = 1000;
        for (const Operator& one : test.ops) settings.predicate.push_back(one);
        std::vector<Group> result;
        Captured streams;
        EXPECT_FALSE(evaluate_predicate(genome.x, result));
        EXPECT_EQ(streams.err.str(), test.message);
        EXPECT_EQ(result.size(), test.groups_kept);
    }
}

TEST(Interpreter, OpcodesThatAreNotExecutedAreRuntimeErrors) {
    for (int32_t opcode : {22, 29, 35, 38, -1}) {
        reset_settings();
        Genome genome = basic_genome();
        make_predicate(1000, {make_op(OP_ADD, 0, 2, 2), make_op(opcode, no_target, target_yes, target_yes)});
        std::vector<Group> result;
        Captured streams;
        EXPECT_FALSE(evaluate_predicate(genome.x, result)) << opcode;
        EXPECT_EQ(streams.err.str(), "Runtime error: invalid term 2\n") << opcode;
        EXPECT_EQ(current_operator, 2);
        EXPECT_EQ(result.size(), 1u);
    }
}

// A SET in the predicate changes operator 0 and lambda; the evaluation keeps
// its reference range and puts operator 0 back, also after a runtime error.
TEST(Interpreter, SetWritesOperatorZeroWhichEveryExitPutsBack) {
    Genome genome = basic_genome();
    settings.predicate[0].lambda = 0.5f;
    Operator set = make_op(OP_SET, no_target, 2, 2, 0, 5);
    set.lambda = 2.5f;
    set.hold1 = 7;
    set.rank = 3.0f;
    for (int32_t last_opcode : {int32_t(OP_IN), int32_t(OP_WIT)}) {
        make_predicate(1000, {set, make_op(last_opcode, B, target_yes, target_no)});
        Operator before = settings.predicate[0];
        std::vector<Group> result;
        Captured streams;
        evaluate_predicate(genome.x, result);
        EXPECT_EQ(evaluation.reference_range, 1000);
        EXPECT_EQ(settings.lambda, 2.5f);
        const Operator& after = settings.predicate[0];
        EXPECT_EQ(after.range, before.range);
        EXPECT_EQ(after.witness, before.witness);
        EXPECT_EQ(after.hold1, before.hold1);
        EXPECT_EQ(after.rank, before.rank);
        EXPECT_EQ(after.lambda, 0.5f);
    }
    // The next evaluation starts with operator 0, which sets its own lambda.
    make_predicate(1000, {});
    std::vector<Group> result;
    evaluate_predicate(genome.x, result);
    EXPECT_EQ(settings.lambda, 0.5f);
}

// While the evaluation runs, operator 0 holds what the SET copied into it: an
// OVER loop sends control back to operator 0 once, and its header shows it.
TEST(Interpreter, SetCopiesItsParametersIntoOperatorZeroItself) {
    Genome genome = basic_genome();
    Operator set = make_op(OP_SET, no_target, 2, 2, 1, 77);
    set.hold2 = 5;
    make_predicate(1000, {set, make_op(OP_OVER, B, 0, target_yes)});
    settings.trace_all = true;
    settings.progress_step = 0;
    std::vector<Group> result;
    Captured streams;
    EXPECT_TRUE(evaluate_predicate(genome.x, result));
    std::vector<std::string> headers = lines_starting(streams.err.str(), "#0 SET");
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_NE(headers[0].find("  2 1000  0"), std::string::npos) << headers[0];
    EXPECT_NE(headers[1].find("  1 77  0"), std::string::npos) << headers[1];
    EXPECT_EQ(headers[1].substr(headers[1].size() - 6), "  1  5");
    EXPECT_EQ(settings.predicate[0].range, 1000);
    EXPECT_EQ(settings.predicate[0].hold2, 1);
}

// Repeat mode: IN resumes after the partner that the previous call appended
// by the second ADD from the IN (ADD 0, then ADD B).
TEST(Interpreter, RepeatModeResumesAfterThePreviousPartner) {
    struct Case {
        int32_t repeat_mode;
        std::vector<std::string> partners;  // slot 0 of the B group, call by call; "" for a false result
    };
    std::vector<Case> cases = {{1, {"h2", "h3", ""}}, {3, {"h2", "h3", ""}}, {2, {"h2", "h2", "h2"}}};
    for (const Case& test : cases) {
        reset_settings();
        reset_link_memo();
        Genome genome = basic_genome();
        link(genome.x, &settings.species[B].contigs["k1"].genes["h3"]);
        settings.repeat_mode = test.repeat_mode;
        make_predicate(1000, {make_op(OP_IN, B, 2, target_no), make_op(OP_ADD, 0, 3, 3),
                              make_op(OP_ADD, B, target_yes, target_yes)});
        std::vector<Group> result;
        for (const std::string& expected : test.partners) {
            bool accepted = evaluate_predicate(genome.x, result);
            if (expected.empty()) {
                EXPECT_FALSE(accepted) << test.repeat_mode;
                continue;
            }
            ASSERT_TRUE(accepted) << test.repeat_mode;
            ASSERT_EQ(result.size(), 2u);
            EXPECT_EQ(result[1].genes[0]->name, expected) << test.repeat_mode;
        }
    }
}

// The cursor moves at every ADD while repeat mode is on, so IN reads the
// group after the ADDs executed so far in this call.
TEST(Interpreter, RepeatCursorFollowsTheAdds) {
    Genome genome = basic_genome();
    settings.repeat_mode = 2;
    make_predicate(1000, {make_op(OP_ADD, 0, 2, 2), make_op(OP_ADD, 0, target_yes, target_yes)});
    std::vector<Group> result(3);
    evaluate_predicate(genome.x, result);
    EXPECT_EQ(evaluation.repeat_cursor, 2u);
    std::vector<Group> short_result(1);
    evaluate_predicate(genome.x, short_result);
    EXPECT_EQ(evaluation.repeat_cursor, 1u);  // never past the end
    settings.repeat_mode = 0;
    evaluate_predicate(genome.x, result);
    EXPECT_EQ(evaluation.repeat_cursor, 0u);
}

// An evaluation ended as endless leaves an empty result, whatever the previous
// one left: in repeat mode the next evaluation then runs as after an empty
// result, and reads nothing of the loop's groups.
TEST(Interpreter, EndlessLoopLeavesAnEmptyResult) {
    Genome genome = basic_genome();
    settings.repeat_mode = 1;
    settings.trace_all = true;
    // IN B, then ADD of the reference gene and a GOTO back to the ADD for ever.
    make_predicate(1000, {make_op(OP_IN, B, 2, 2), make_op(OP_ADD, 0, 3, 3), make_op(OP_GOTO, 0, 2, 2)});
    auto evaluate = [&](std::vector<Group>& result) {
        Captured streams;
        EXPECT_FALSE(evaluate_predicate(genome.x, result));
        EXPECT_TRUE(result.empty());
        return streams.err.str();
    };
    std::vector<Group> result;
    const std::string from_empty = evaluate(result);
    EXPECT_NE(from_empty.find("Runtime error: endless loop at term 3\n"), std::string::npos);
    std::vector<Group> long_result(40);
    for (Group& group : long_result) group = group0;
    evaluate(long_result);
    EXPECT_EQ(evaluate(long_result), from_empty);
}

// A loop whose only change is a counter that grows without end comes back to
// an earlier state once the counter passes every witness compared with it;
// the count of turns before the message depends on that largest witness.
TEST(Interpreter, LoopThatOnlyCountsEndsWithARuntimeError) {
    for (int32_t witness : {-1, 40}) {
        SCOPED_TRACE(witness);
        Genome g = basic_genome();
        // BOR, then IN B (found) and GOTO back to the IN for ever; an EOR that is
        // never reached sets the largest witness.
        make_predicate(1000, {make_op(OP_BOR, 0, 2, 2), make_op(OP_IN, B, 3, 3), make_op(OP_GOTO, 0, 2, 2),
                              make_op(OP_EOR, 0, target_yes, target_no, witness)});
        settings.trace_all = true;
        std::vector<Group> result;
        Captured streams;
        EXPECT_FALSE(evaluate_predicate(g.x, result));
        const std::string err = streams.err.str();
        EXPECT_NE(err.find("Runtime error: endless loop at term 3\n"), std::string::npos);
        // The counter went past the witness before the state came back.
        EXPECT_NE(err.find("OR_count=" + std::to_string(witness + 2) + "\n"), std::string::npos);
        EXPECT_EQ(err.find("Predicate is"), std::string::npos);
    }
}
