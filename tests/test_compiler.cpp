// The predicate compiler: parameters, overrides, SET options, labels, blocks,
// field lists and the checks with their messages.
#include <gtest/gtest.h>

#include <functional>

#include "config/config_reader.h"
#include "config/settings.h"
#include "test_util.h"

namespace {

// Outcome of one compile: whether read_config accepted the file, plus the text it wrote to
// standard output (such as the unknown-field warning) and to standard error (the errors), captured
// separately so each test can check which stream a message went to.
struct Compiled {
    bool ok = false;
    std::string out;
    std::string err;
};

// The configuration before [predicate]: lines 1 to 20, so the first
// predicate line is line 21.
const std::string config_head =
    "[mode]\nH\n[data]\nhomology\thom/*.txt\ninfo\tinfo/*.txt\n"
    "[fields]\nProtein\tID\nGene\nContig\nStart\nEnd\nStrand\n#\n"
    "[species]\nA\nB\n*x\nA\nC\n"
    "[predicate]\n";

// Compiles predicate lines from fresh settings; prepare runs after the reset
// and stands for the command line.
Compiled compile(const std::string& lines, const std::function<void()>& prepare = {},
                 const std::string& head = config_head) {
    // Settings are reset before prepare runs, so the parameters and overrides that prepare stores
    // are still there when read_config reads the file; in the other order the reset would wipe
    // them.
    reset_settings();
    if (prepare) prepare();
    test_util::TempDir dir;
    test_util::write_file(dir.file("config.ini"), head + lines);
    Compiled run;
    // Both streams are captured around the single read_config call only, so nothing printed by the
    // test itself reaches run.out or run.err.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.ok = read_config(dir.file("config.ini"));
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

// at() makes a missing operator throw, failing the test instead of reading past the end of the
// predicate.
const Operator& op(size_t k) { return settings.predicate.at(k); }

// Copies seven positions, one per field declared in config_head's [fields] section, in declaration
// order, with # last.
std::vector<int32_t> order_of(const Operator& o) {
    return std::vector<int32_t>(o.field_order, o.field_order + 7);
}

// A bare SET becomes operator 0 with both targets at index 1, even though no operator 1 exists,
// and with the default witness 2 and maximum E-value of 1e-5.
TEST(Compiler, SetAloneAndEmptySections) {
    Compiled run = compile("SET\n");
    ASSERT_TRUE(run.ok) << run.err;
    ASSERT_EQ(settings.predicate.size(), 1u);
    EXPECT_EQ(op(0).opcode, OP_SET);
    EXPECT_EQ(op(0).yes, 1);
    EXPECT_EQ(op(0).no, 1);
    EXPECT_EQ(op(0).witness, 2);
    EXPECT_DOUBLE_EQ(settings.max_e_value, 0.00001);

    // A section of label lines only compiles nothing: operator 0 becomes a plain NOP.
    run = compile(":a\n:b\n");
    ASSERT_TRUE(run.ok) << run.err;
    ASSERT_EQ(settings.predicate.size(), 1u);
    EXPECT_EQ(op(0).opcode, OP_NOP);
    EXPECT_EQ(op(0).yes, target_yes);
    EXPECT_EQ(op(0).no, target_no);
}

// Parameters are positional after the keyword: witness, range, BBH, rank, score, E-value, lambda,
// hold1, hold2. Extra ones such as the trailing 99 are dropped, empty or non-numeric ones keep the
// default, and K or M multiplies the range, spaces and case aside.
TEST(Compiler, ParameterLists) {
    struct Case {
        const char* line;
        int32_t witness, range, bbh;
        float rank, score;
        double e_value;
        float lambda;
        int32_t hold1, hold2;
    };
    // Unlike the BBH= option, a BBH in a parameter list is not stored as written: 72 becomes 1 and
    // 1170 becomes 1026. Through %w, 4.9 is truncated to witness 4.
    const Case cases[] = {
        {"IN,2,50K\tB", 2, 50000, 0, 10.0f, 0.001f, 0.00001, 0.0f, 1, 1},
        {"IN,,1.5M\tB", 2, 1500000, 0, 10.0f, 0.001f, 0.00001, 0.0f, 1, 1},
        {"IN, 3 , 20 k\tB", 3, 20000, 0, 10.0f, 0.001f, 0.00001, 0.0f, 1, 1},
        {"IN,x,y,z\tB", 2, 0, 0, 10.0f, 0.001f, 0.00001, 0.0f, 1, 1},
        {"IN,,,72\tB", 2, 0, 1, 10.0f, 0.001f, 0.00001, 0.0f, 1, 1},
        {"IN,,,455\tB", 2, 0, 7, 10.0f, 0.001f, 0.00001, 0.0f, 1, 1},
        {"IN,,,1170\tB", 2, 0, 1024 + 2, 10.0f, 0.001f, 0.00001, 0.0f, 1, 1},
        {"IN,1,7,0,0.5,7.5,1e-3,0.25,3,5,99\tB", 1, 7, 0, 0.5f, 7.5f, 1e-3, 0.25f, 3, 5},
        {"IN,%w,%r,,%f,,%e\tB", 4, 5000, 0, 2.75f, 0.001f, 0.5, 0.0f, 1, 1},
    };
    for (const Case& c : cases) {
        // Each case is a single line after SET, so the operator under test is always operator 1.
        Compiled run = compile(std::string("SET\n") + c.line + "\n", [] {
            settings.number_params["%w"] = 4.9;
            settings.number_params["%r"] = 5000;  // the command line gave %r=5K
            settings.number_params["%f"] = 2.75;
            settings.number_params["%e"] = 0.5;
        });
        ASSERT_TRUE(run.ok) << c.line << run.err;
        const Operator& o = op(1);
        EXPECT_EQ(o.witness, c.witness) << c.line;
        EXPECT_EQ(o.range, c.range) << c.line;
        EXPECT_EQ(o.bbh_flags, c.bbh) << c.line;
        EXPECT_EQ(o.rank, c.rank) << c.line;
        EXPECT_EQ(o.score, c.score) << c.line;
        EXPECT_EQ(o.e_value, c.e_value) << c.line;
        EXPECT_EQ(o.lambda, c.lambda) << c.line;
        EXPECT_EQ(o.hold1, c.hold1) << c.line;
        EXPECT_EQ(o.hold2, c.hold2) << c.line;
        // The sixth parameter raises max_e_value.
        EXPECT_EQ(settings.max_e_value, c.e_value > 0.00001 ? c.e_value : 0.00001) << c.line;
    }
}

// in_override replaces only the IN and INBK keywords, keeping their BK; the other keywords keep
// their own family. backcheck 1 adds BK, -1 removes it and 0 leaves the keyword as written, so LIN
// with backcheck 1 gives LINBK and RRINBK with -1 gives RRIN.
TEST(Compiler, CommandLineOverrides) {
    struct Case {
        int32_t in_override, backcheck;
        const char* keyword;
        int32_t opcode;
    };
    const Case cases[] = {
        {OP_LIN, 0, "IN", OP_LIN},        {OP_LIN, 0, "INBK", OP_LINBK},   {OP_LIN, 0, "RIN", OP_RIN},
        {OP_LLIN, 1, "IN", OP_LLINBK},    {OP_LIN, -1, "INBK", OP_LIN},    {OP_RRIN, 0, "IN", OP_RRIN},
        {OP_RIN, 0, "INBK", OP_RINBK},    {OP_IN, 1, "LIN", OP_LINBK},     {OP_IN, 1, "IN2", OP_IN2BK},
        {OP_IN, -1, "IN2BK", OP_IN2},     {OP_IN, 1, "OVER", OP_OVERBK},   {OP_IN, -1, "OVERBK", OP_OVER},
        {OP_IN, -1, "RRINBK", OP_RRIN},   {OP_IN, 0, "LLINBK", OP_LLINBK}, {OP_LIN, 1, "IN2", OP_IN2BK},
    };
    for (const Case& c : cases) {
        std::string keyword = c.keyword;
        // An OVER left without its NEXT fails to compile with an unresolved No-label, so the OVER
        // keywords get a closing NEXT.
        std::string lines = "SET\n" + keyword + "\tB\n" + (keyword.rfind("OVER", 0) == 0 ? "NEXT\n" : "");
        Compiled run = compile(lines, [&] {
            settings.in_override = c.in_override;
            settings.backcheck_override = c.backcheck;
        });
        ASSERT_TRUE(run.ok) << c.keyword << run.err;
        EXPECT_EQ(op(1).opcode, c.opcode) << c.keyword << " " << c.in_override << " " << c.backcheck;
    }
}

TEST(Compiler, ErrorsWithTheirLineNumbers) {
    // Thirty-three Gene entries, one more than the thirty-two output positions allowed; substr(5)
    // drops the leading "Gene," to leave exactly thirty-two.
    const std::string gene33 = [] {
        std::string list = "Gene";
        for (int i = 1; i < 33; ++i) list += ",Gene";
        return list;
    }();
    struct Case {
        std::string lines;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"IN\tB\n", "The predicate must begin with SET.\n"},
        {"HEAD\tx\nSET\n", "The predicate must begin with SET.\n"},
        {"\n", "Unknown operation '' in line 21\n"},
        {"set\n", "Unknown operation 'set' in line 21\n"},
        {"SET\nFOO,1\n", "Unknown operation 'FOO,1' in line 22\n"},
        {"SET\nIN,2,%q\tB\n", "Unknown parameter '%q' in line 22\n"},
        {"SET\nWIT\t%q\n", "Unknown parameter '%q' in line 22\n"},
        // A word's value is text: a name that number_params alone holds is still unknown there.
        {"SET\nRANGE\t%n\n", "Unknown parameter '%n' in line 22\n"},
        {"SET\tRANK=%q\n", "Unknown parameter '%q' in line 21\n"},
        {"SET\tWIT\n", "No value of SET option 'WIT' in line 21\n"},
        {"SET\tORTH=7\n", "Unknown SET option 'ORTH=7' in line 21\n"},
        {"SET\twit=7\n", "Unknown SET option 'wit=7' in line 21\n"},
        {"SET\nIN\n", "Predicate error: invalid or missing species in line 22\n"},
        {"SET\nIN2\t2\n", "Predicate error: invalid or missing species in line 22\n"},
        {"SET\nOVER\tB\nOVER\tD\n", "Predicate error: invalid or missing species in line 23\n"},
        {"SET\nOVER\tB\n; c\nOVER\tC\n", "Predicate error: nested OVER/NEXT not allowed in line24\n"},
        {"SET\nNEXT\n", "Predicate error: NEXT without OVER in line 22\n"},
        {"SET\nBOR\nBOR\n", "Predicate error: nested OR not allowed in line 23\n"},
        {"SET\nBAND\nBOR\n", "Predicate error: overlapped OR/AND not allowed in line 23\n"},
        {"SET\nBOR\nBAND\n", "Predicate error: overlapped AND/OR not allowed in line 23\n"},
        {"SET\nBAND\nBAND\n", "Predicate error: nested AND not allowed in line 23\n"},
        {"SET\nBAND\nEOR\n", "Predicate error: EOR/EOS without BOR encountered in line 23\n"},
        {"SET\nEOS\n", "Predicate error: EOR/EOS without BOR encountered in line 22\n"},
        {"SET\nBOR\nEAND\n", "Predicate error: EAND without BAND encountered in line 23\n"},
        {"SET\nIN\tB\tnowhere\n", "Predicate error: unresolved Yes-label in operator #1\n"},
        {"SET\nADD\nIN\tB\t-nowhere\n", "Predicate error: unresolved No-label in operator #2\n"},
        {"SET\nOVER\tB\nADD\n", "Predicate error: unresolved No-label in operator #1\n"},
        {":early\nSET\nGOTO\tearly\n", "Predicate error: unresolved Yes-label in operator #1\n"},
        {"SET\nADD\tB\t" + gene33 + "\n", "Predicate error: too many output fields in line 22\n"},
    };
    for (const Case& c : cases) {
        // Every case must fail without writing to standard output, so all of these messages go to
        // standard error only.
        Compiled run = compile(c.lines, [] { settings.number_params["%n"] = 3; });
        EXPECT_FALSE(run.ok) << c.lines;
        EXPECT_EQ(run.err, c.message) << c.lines;
        EXPECT_EQ(run.out, "") << c.lines;
    }
    // The end check also runs when a header follows the section.
    Compiled run = compile("SET\nIN\tB\tlost\n[other]\n");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.err, "Predicate error: unresolved Yes-label in operator #1\n");
    // Thirty-two positions are allowed.
    run = compile("SET\nADD\tB\t" + gene33.substr(5) + "\n");
    EXPECT_TRUE(run.ok) << run.err;
    // A repeated field takes the position of its last entry, so thirty-two Gene entries put Gene
    // at position 32.
    EXPECT_EQ(op(1).field_order[1], 32);
}

// In the first compile, IN B with ok gets Yes 4 (the label) and No 2 (the next operator); the
// leading minus in -ok swaps them for IN C, giving Yes 3 and No 4. The last operator's Yes and No
// both fall through to target_yes.
TEST(Compiler, LabelsAndTargets) {
    // Forward label, reversed label, and a label after the last operator.
    Compiled run = compile("SET\nIN\tB\tok\nIN\tC\t-ok\nADD\tA\n:ok\nADD\tB\n");
    ASSERT_TRUE(run.ok) << run.err;
    ASSERT_EQ(settings.predicate.size(), 5u);
    EXPECT_EQ(op(1).target, 1);
    EXPECT_EQ(op(1).yes, 4);
    EXPECT_EQ(op(1).no, 2);
    EXPECT_EQ(op(2).yes, 3);
    EXPECT_EQ(op(2).no, 4);
    EXPECT_EQ(op(3).yes, 4);
    EXPECT_EQ(op(4).yes, target_yes);
    EXPECT_EQ(op(4).no, target_yes);

    // The labels NO and -YES name the outcomes directly; a taxon such as *x gives target -1, and a
    // label defined after the last operator resolves to target_yes.
    run = compile("SET\nIN\tB\tNO\nIN\t*x\t-YES\nIN\t*\tend\n:end\n");
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(op(1).yes, target_no);
    EXPECT_EQ(op(1).no, 2);
    EXPECT_EQ(op(2).target, -1);
    EXPECT_EQ(op(2).yes, 3);
    EXPECT_EQ(op(2).no, target_yes);
    EXPECT_EQ(op(3).target, 0);  // the first taxon reads as species 0
    EXPECT_EQ(op(3).yes, target_yes);

    // GOTO and NOP without a label compile nothing; with one both targets are the label.
    run = compile("SET\nGOTO\nNOP\t; c\nGOTO\t-end\nNOP\tmid\n:mid\nIN\tB\n:end\nADD\n");
    // Only GOTO -end and NOP mid become operators; for a GOTO the minus is ignored, and both
    // targets are the label.
    ASSERT_TRUE(run.ok) << run.err;
    ASSERT_EQ(settings.predicate.size(), 5u);
    EXPECT_EQ(op(1).opcode, OP_GOTO);
    EXPECT_EQ(op(1).yes, 4);
    EXPECT_EQ(op(1).no, 4);
    EXPECT_EQ(op(2).opcode, OP_NOP);
    EXPECT_EQ(op(2).yes, 3);
    EXPECT_EQ(op(4).target, 0);  // ADD without target before any OVER

    // A redefined label moves every Yes and No equal to its old value, also those that
    // only happened to equal it.
    run = compile("SET\nIN\tB\n:x\nIN\tC\tx\nADD\tA\n:x\nIN\tB\n");
    // The first :x is 2, so IN B's default Yes and No of 2 and IN C's Yes of 2 all follow the
    // redefinition to 4, while IN C's No of 3 stays.
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(op(1).yes, 4);
    EXPECT_EQ(op(1).no, 4);
    EXPECT_EQ(op(2).yes, 4);
    EXPECT_EQ(op(2).no, 3);
    EXPECT_EQ(op(4).yes, target_yes);

    // Two forward labels get distinct placeholders.
    run = compile("SET\nIN\tB\tf\nIN\tC\tg\nADD\n:g\nADD\n:f\nADD\n");
    // If both labels shared one placeholder, defining g at 4 would also move f's reference, which
    // must wait for f at 5.
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(op(1).yes, 5);
    EXPECT_EQ(op(2).yes, 4);
}

// OVER's Yes enters the body at 2 and its No leaves at 4, past the NEXT; NEXT jumps back to the
// OVER on both outcomes. An ADD without a species uses the OVER's target.
TEST(Compiler, OverLoopsAndBlocks) {
    Compiled run = compile("SET\nOVER\tB\nADD\nNEXT\nADD\tC\n");
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(op(1).yes, 2);
    EXPECT_EQ(op(1).no, 4);
    EXPECT_EQ(op(2).target, 1);  // the OVER's target
    EXPECT_EQ(op(3).opcode, OP_NEXT);
    EXPECT_EQ(op(3).yes, 1);
    EXPECT_EQ(op(3).no, 1);
    EXPECT_EQ(op(4).target, 2);

    // With the label done, OVER *x has Yes 6 and its No stays at the next operator 2. OVERBK C
    // with -done keeps that labelled No of 6 and takes Yes 4.
    run = compile("SET\nOVER\t*x\tdone\nNEXT\nOVERBK\tC\t-done\nADD\nNEXT\n:done\nADD\n");
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(op(1).yes, 6);
    EXPECT_EQ(op(1).no, 2);  // with a label the No is next, and NEXT leaves it
    EXPECT_EQ(op(3).yes, 4);
    EXPECT_EQ(op(3).no, 6);  // a labelled No stays
    EXPECT_EQ(op(4).target, 2);
    EXPECT_EQ(op(6).target, 2);  // the last OVER target

    // BOR and BAND take the running witness of 7 from SET,7. The block ends do not just hold their
    // own parameter: EOR,2 holds 0 without a label and 2 with z, and EOS,5 holds -1.
    run = compile("SET,7\nBOR\nEOR,2\nBOR\nEOR,2\tz\nBOR\nEOS,5\nBAND\nEAND,3\nBAND\nEAND,3\tz\n"
                  "BOR\nEOR\tz\nBOR\nEOS\t-z\n:z\n");
    ASSERT_TRUE(run.ok) << run.err;
    const int32_t witness[] = {7, 7, 0, 7, 2, 7, -1, 7, -1, 7, 3, 7, 1, 7, 0};
    for (size_t k = 0; k < 15; ++k) EXPECT_EQ(op(k).witness, witness[k]) << k;
    EXPECT_EQ(op(2).yes, 3);
    EXPECT_EQ(op(4).yes, target_yes);
    EXPECT_EQ(op(14).no, target_yes);
}

// Options follow SET after tabs, written with = or :. WIT=4 overrides the 3 from SET,3, everything
// after // is dropped (so WIT=9 is lost), and the non-numeric HOLD2=x leaves 1. IN B then inherits
// every value.
TEST(Compiler, SetOptionsAndParameterWords) {
    Compiled run = compile("SET,3\tWIT=4\tRANGE:20 K\tBBH=72\tRANK=2.5\tSCORE=%s\tEVAL=1e-3\tLAMBDA=0.5\t"
                           "HOLD1=3\tHOLD2=x\t//c\tWIT=9\nIN\tB\n",
                           [] { settings.number_params["%s"] = 50; });
    ASSERT_TRUE(run.ok) << run.err;
    for (size_t k : {0u, 1u}) {
        EXPECT_EQ(op(k).witness, 4) << k;
        EXPECT_EQ(op(k).range, 20000) << k;
        EXPECT_EQ(op(k).bbh_flags, 72) << k;  // options are not normalised
        EXPECT_EQ(op(k).rank, 2.5f) << k;
        EXPECT_EQ(op(k).score, 50.0f) << k;
        EXPECT_EQ(op(k).e_value, 1e-3) << k;
        EXPECT_EQ(op(k).lambda, 0.5f) << k;
        EXPECT_EQ(op(k).hold1, 3) << k;
        EXPECT_EQ(op(k).hold2, 1) << k;
    }
    EXPECT_EQ(settings.max_e_value, 1e-3);
    EXPECT_EQ(settings.lambda, 0.5f);

    // Parameter words compile to SET operators and change the running defaults;
    // EVAL as a word leaves max_e_value alone; operator 0 keeps the first SET.
    run = compile("SET\nWIT\t4\nRANGE\t3k\nORTH\t72\nEVAL\t0.5\nLAMB\t0.25\nHOLD2\t%t\nSCORE\tx\nIN\tB\n",
                  [] { settings.text_params["%t"] = "6"; });
    // Each parameter word's SET carries the defaults as they stand at that point, so operator 1
    // has witness 4 but range still 0. SCORE x changes nothing, leaving the default 0.001.
    ASSERT_TRUE(run.ok) << run.err;
    ASSERT_EQ(settings.predicate.size(), 9u);
    for (size_t k = 1; k <= 7; ++k) {
        EXPECT_EQ(op(k).opcode, OP_SET) << k;
        EXPECT_EQ(op(k).yes, static_cast<int32_t>(k + 1)) << k;
    }
    EXPECT_EQ(op(1).witness, 4);
    EXPECT_EQ(op(1).range, 0);
    EXPECT_EQ(op(2).range, 3000);
    EXPECT_EQ(op(3).bbh_flags, 72);
    EXPECT_EQ(op(5).lambda, 0.25f);
    EXPECT_EQ(op(6).hold2, 6);
    const Operator& in = op(8);
    EXPECT_EQ(in.witness, 4);
    EXPECT_EQ(in.range, 3000);
    EXPECT_EQ(in.bbh_flags, 72);
    EXPECT_EQ(in.e_value, 0.5);
    EXPECT_EQ(in.lambda, 0.25f);
    EXPECT_EQ(in.hold2, 6);
    EXPECT_EQ(in.score, 0.001f);
    EXPECT_EQ(in.yes, target_yes);
    EXPECT_EQ(op(0).witness, 2);
    EXPECT_EQ(op(0).e_value, 0.00001);
    EXPECT_EQ(settings.max_e_value, 0.00001);

    // Option values take a %name from number_params, never multiplied.
    run = compile("SET\tRANGE=%n\tHOLD1:%n\nIN\tB\n", [] { settings.number_params["%n"] = 2.5; });
    // 2.5 from %n is truncated to 2 for both options.
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(op(1).range, 2);
    EXPECT_EQ(op(1).hold1, 2);

    // A later SET is appended; its options win over its parameter list.
    run = compile("SET\nSET,5,,,,,0.1\tWIT=7\nIN\tB\n");
    // The second SET becomes operator 1, its WIT=7 overriding its own parameter 5, and its E-value
    // of 0.1 does raise max_e_value.
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(op(1).opcode, OP_SET);
    EXPECT_EQ(op(1).witness, 7);
    EXPECT_EQ(op(1).yes, 2);
    EXPECT_EQ(op(2).witness, 7);
    EXPECT_EQ(op(2).e_value, 0.1);
    EXPECT_EQ(settings.max_e_value, 0.1);
}

// Heading entries are separated by commas that become tabs; a %name is looked up in text_params,
// and an unknown one such as %z stays as written. The value of %c keeps its comma, an empty entry
// stays as an empty column, and a heading adds no operator.
TEST(Compiler, Headings) {
    auto with_p = [] {
        settings.text_params["%p"] = "Score";
        settings.text_params["%c"] = "x,y";
    };
    struct Case {
        const char* lines;
        const char* heading;
    };
    // After the HEADING word, %p is kept as written, while after HEAD the same %p is replaced by
    // its value.
    for (const Case& c : {Case{"SET\tHEAD=Gene,%p,Name\n", "Gene\tScore\tName"},
                          Case{"SET\nHEAD\tA,%p\n", "A\tScore"}, Case{"SET\nHEADING\t%p,A\n", "%p\tA"},
                          Case{"SET\nHEAD\t%p\n", "Score"}, Case{"SET\nHEAD\ta,,%c,%z\n", "a\t\tx,y\t%z"}}) {
        Compiled run = compile(c.lines, with_p);
        ASSERT_TRUE(run.ok) << c.lines << run.err;
        EXPECT_EQ(settings.heading, c.heading) << c.lines;
        EXPECT_EQ(settings.predicate.size(), 1u) << c.lines;
    }
}

// field_order holds, for each declared field, its 1-based output position, with 0 for fields left
// out. A leading minus lists the fields to drop and numbers the rest in sequence, so -Gene,Contig
// gives Protein 1, Start 2, End 3, Strand 4 and # 5.
TEST(Compiler, FieldListsAndCountColumn) {
    struct Case {
        const char* list;
        std::vector<int32_t> order;  // Protein(ID) Gene Contig Start End Strand #
        const char* warning;
    };
    // Unknown or empty names are passed over without a message in a list of fields to drop; in a
    // list of fields to keep they produce the warning on standard output. In Gene,Protein,Gene
    // each entry takes the next position and the later Gene wins: Protein 2, Gene 3.
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7}, ""},
        {"\t; all", {1, 2, 3, 4, 5, 6, 7}, ""},
        {"\t-", {1, 2, 3, 4, 5, 6, 7}, ""},
        {"\t-Gene,Contig", {1, 0, 0, 2, 3, 4, 5}, ""},
        {"\t-ID,#,,Nope", {0, 1, 2, 3, 4, 5, 0}, ""},
        {"\tGene,Foo", {0, 1, 0, 0, 0, 0, 0}, "Predicate error: unknown field 'Foo' ignored in line 22\n"},
        {"\tGene,Protein,Gene", {2, 3, 0, 0, 0, 0, 0}, ""},
        {"\tID,,%f,End", {1, 0, 0, 2, 3, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        Compiled run = compile(std::string("SET\nADD\tB") + c.list + "\n",
                               [] { settings.text_params["%f"] = "Start"; });
        ASSERT_TRUE(run.ok) << c.list << run.err;
        EXPECT_EQ(order_of(op(1)), c.order) << c.list;
        EXPECT_EQ(run.out, c.warning) << c.list;
        EXPECT_EQ(run.err, "") << c.list;
    }

    // Two entries share the alias Name: a list of fields names the first of them, a list
    // of fields to leave out drops both.
    const std::string shared_alias = "[mode]\nH\n[data]\nhomology\th/*.t\ninfo\ti/*.t\n"
                                     "[fields]\nProtein\nGene\tName\nContig\nStart\nEnd\nLocus\tName\n"
                                     "[species]\nA\nB\n[predicate]\n";
    const Case shared[] = {
        {"\t-Name", {1, 0, 2, 3, 4, 0, 0}, ""},
        {"\t-Locus,Start", {1, 2, 3, 0, 4, 0, 0}, ""},
        {"\tName,Locus", {0, 1, 0, 0, 0, 2, 0}, ""},
    };
    for (const Case& c : shared) {
        // -Name drops both Gene and Locus, which share that alias. Name,Locus gives Gene position
        // 1 and Locus position 2.
        Compiled run = compile(std::string("SET\nADD\tB") + c.list + "\n", {}, shared_alias);
        ASSERT_TRUE(run.ok) << c.list << run.err;
        EXPECT_EQ(order_of(op(1)), c.order) << c.list;
    }

    // Only rank 0 warns.
    Compiled run = compile("SET\nADD\tB\tFoo\n", [] { settings.process_rank = 1; });
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.out, "");

    // "#" in an ADD's list sets count_wanted of its target, or of every taxon member; nothing clears it.
    run = compile("SET\nADD\tB\tGene,#\nADD\tB\tGene\nADD\t*x\t-Gene\nADD\tA\t-#\n");
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_TRUE(settings.species[0].count_wanted);
    EXPECT_TRUE(settings.species[1].count_wanted);
    EXPECT_TRUE(settings.species[2].count_wanted);
    // A fresh compile resets count_wanted for every species, and here neither ADD asks for the
    // count column.
    run = compile("SET\nADD\tB\t-#\nADD\tC\tGene\n");
    ASSERT_TRUE(run.ok) << run.err;
    for (const Species& species : settings.species) EXPECT_FALSE(species.count_wanted) << species.name;
}

}  // namespace
