// Whole runs whose predicates would evaluate some genes for ever: each such
// evaluation ends with a runtime error and the gene is not selected, every
// other gene is evaluated as before, and the run ends normally. Also: a result
// never depends on a trace switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_e2e_run_common.h"

namespace {

const char* heading = "Protein\tGene\tContig\tStart\tEnd\tStrand\tNote\n";

// A1 and A2 are neighbours with neighbouring partners B1 and B2; A9 lies far
// from them (its partner B9 near B1 and B2); A5 is alone on its contig, with
// homologs B5 and B6 that share the paralog B7 (B5 also has B8).
struct Genomes {
    test_util::TempDir dir;
    Genomes() {
        auto info = [&](const char* species, const std::vector<std::string>& rows) {
            std::string text = heading;
            for (const std::string& row : rows) text += row + "\n";
            test_util::write_file(dir.file(std::string("info_") + species + ".txt"), text);
        };
        info("A", {"pA1\tA1\ta1\t100\t200\t1\tx", "pA2\tA2\ta1\t300\t400\t1\tx", "pA9\tA9\ta1\t90000\t90100\t1\tx",
                   "pA5\tA5\ta5\t100\t200\t1\tx"});
        info("B", {"pB1\tB1\tb1\t100\t200\t1\tx", "pB2\tB2\tb1\t300\t400\t1\tx", "pB9\tB9\tb1\t500\t600\t1\tx",
                   "pB5\tB5\tb5\t1000\t1100\t1\tx", "pB6\tB6\tb5\t1300\t1400\t1\tx",
                   "pB7\tB7\tb5\t1600\t1700\t1\tx", "pB8\tB8\tb5\t1900\t2000\t1\tx"});
        info("C", {"pC1\tC1\tc1\t100\t200\t1\tx"});
        test_util::write_file(dir.file("hom_A.txt"), "A1\tB1\nA2\tB2\nA9\tB9\nA5\tB5\nA5\tB6\n");
        test_util::write_file(dir.file("par_B.txt"), "B5\tB7\nB5\tB8\nB6\tB7\n");
        for (const char* empty : {"hom_B.txt", "hom_C.txt", "par_A.txt", "par_C.txt"})
            test_util::write_file(dir.file(empty), "");
    }

    // Runs the predicate (one operator a line, fields TAB-separated) in the mode.
    test_util::RunResult run(const std::string& predicate, const std::string& mode = "H") {
        std::string config = "[mode]\n" + mode +
                             "\n[data]\nInfo\tinfo_*.txt\nOrthologs\thom_*.txt\nParalogs\tpar_*.txt\n"
                             "[fields]\nProtein\nGene\nContig\nStart\nEnd\nStrand\nNote\n"
                             "[species]\nA\nB\nC\n[predicate]\n" +
                             predicate;
        test_util::write_file(dir.file("run.ini"), config);
        // An evaluation that never ended would hang the run: a time limit stops it.
        return test_util::run_in(dir.path.string(), "timeout 60 " + test_util::lite() + " -G0 run.ini result.txt");
    }
    std::string result() const { return test_util::read_file(dir.file("result.txt")); }
};

std::string selected(int count) { return "A candidate genes selected: " + std::to_string(count) + "\n"; }

}  // namespace

TEST(E2eLoops, EndlessEvaluationsEndWithARuntimeErrorAndTheRunGoesOn) {
    // Some genes reach a loop that never ends, the others are selected with an
    // ADD on the path to YES (the result's columns follow that path).
    struct Case {
        const char* what;
        std::string predicate;
        int looping;        // genes that end with the message
        const char* message;
        std::string result;  // lines after the heading
    } cases[] = {
        {"GOTO to itself", "SET,1,1000\nIN\tB\t-loop\nADD\tA\tGene\nGOTO\tYES\n:loop\nGOTO\t-loop\n", 2,
         "Runtime error: endless loop at term 4\n", "A1\nA2\nA2\nA1\n"},
        {"two labels jumping to each other",
         "SET,1,1000\nIN\tB\t-a\nADD\tA\tGene\nGOTO\tYES\n:a\nGOTO\t-b\n:b\nGOTO\t-a\n", 2,
         "Runtime error: endless loop at term 5\n", "A1\nA2\nA2\nA1\n"},
        {"GOTO loop in an OVER body",
         "SET,1,1000\nGOTO\t-start\n:x\nGOTO\t-x\n:start\nOVER\tB\t-done\nIN2\tC\t-x\nNEXT\n:done\nADD\tA\tGene\n"
         "GOTO\tYES\n",
         2, "Runtime error: endless loop at term 2\n", "A9\n\nA5\n\n"},
        {"IN in an OVER body finds the same group again",
         "SET,1,1000\nOVER\tB\t-done\nIN\tB\nNEXT\n:done\nADD\tA\tGene\nGOTO\tYES\n", 2,
         "Runtime error: endless loop at term 3\n", "A9\n\nA5\n\n"},
        {"OVER whose No-target leads back to its NEXT", "SET,1,1000\nOVER\tB\t-n\nADD\tA\tGene\n:n\nNEXT\n", 4,
         "Runtime error: endless loop at term 3\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Genomes genomes;
        test_util::RunResult outcome = genomes.run(c.predicate);
        ASSERT_EQ(outcome.exit_code, 0) << outcome.err << outcome.out;
        EXPECT_EQ(run_fixture::count_of(outcome.err, c.message), static_cast<size_t>(c.looping)) << outcome.err;
        EXPECT_EQ(run_fixture::count_of(outcome.err, "Runtime error"), static_cast<size_t>(c.looping));
        EXPECT_EQ(genomes.result(), std::string("Gene\n") + c.result);
        int selected_count = static_cast<int>(run_fixture::count_of(c.result, "\n")) / 2;
        EXPECT_NE(outcome.out.find(selected(selected_count)), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("Completed OK."), std::string::npos);
    }
}

// A5's candidate list in B is B5 B6 B7 B8 B7 (B7 appended for both homologs):
// the OVER yields each partner once and is exhausted.
TEST(E2eLoops, OverEnumeratesASharedParalogOnce) {
    Genomes genomes;
    test_util::RunResult outcome =
        genomes.run("SET,0,1000\nOVER\tB\t-YES\nADD\tA\tGene\nADD\tB\tGene\nNEXT\n", "HV");
    ASSERT_EQ(outcome.exit_code, 0) << outcome.out;
    std::string a5 = outcome.err.substr(outcome.err.find("X=A5"));
    a5 = a5.substr(0, a5.find("\nX=", 1));
    std::vector<std::string> found;
    for (const std::string& line : run_fixture::lines_of(a5))
        if (line.rfind("+++ Synteny #7 found: ", 0) == 0) found.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(found, (std::vector<std::string>{"B5", "B6", "B7", "B8"}));
    EXPECT_EQ(run_fixture::count_of(outcome.err, "Runtime error"), 0u);
    EXPECT_NE(a5.find("Predicate is true"), std::string::npos);
}

// Trace letter 1 makes the searches walk every gene of the contig (each failed
// span test writes a line); the result file is the same as without it. Here a
// failed three-gene search leaves the contig's last gene in slot 2 (A9, far
// away), which the next search holds, and B9 lies near B1 and B2.
TEST(E2eLoops, ResultDoesNotDependOnTheTrace) {
    const std::string predicate =
        "SET,1,1000\nIN\tB\t-NO\nIN,2,,,,,,,3\tC\nIN,2,,,,,,,7\tB\t-NO\nADD\tA\tGene\nADD\tB\tGene\n";
    Genomes genomes;
    ASSERT_EQ(genomes.run(predicate, "H").exit_code, 0);
    std::string plain = genomes.result();
    test_util::RunResult traced = genomes.run(predicate, "HV1");
    ASSERT_EQ(traced.exit_code, 0);
    EXPECT_NE(traced.err.find("Span: 0[3,1000] A1 A2 A9 - exceeded"), std::string::npos) << traced.err;
    EXPECT_EQ(genomes.result(), plain);
    EXPECT_EQ(plain, "Gene\tGene\nA1\tB1\nA2\tB2\nA9\tB9\nA2\tB2\nA1\tB1\nA9\tB9\n");
}

// The same on the example genomes, in every mode of the examples.
TEST(E2eLoops, ExampleResultsDoNotDependOnTheTrace) {
    for (const char* example : {"mode_h", "mode_q", "mode_a", "mode_c"}) {
        SCOPED_TRACE(example);
        test_util::TempDir dir;
        std::string config = test_util::read_file(test_util::source_file(std::string("examples/") + example + ".ini"));
        size_t mode = config.find("[mode]\n");
        ASSERT_NE(mode, std::string::npos);
        size_t line_end = config.find('\n', mode + 7);
        std::string traced = config;
        traced.insert(line_end, " V 1");
        test_util::write_file(dir.file("plain.ini"), config);
        test_util::write_file(dir.file("traced.ini"), traced);
        std::string examples = test_util::source_file("examples");
        std::string to = std::filesystem::relative(dir.path, examples).string() + "/";
        auto plain_run = test_util::run_in(examples, test_util::lite() + " -G0 " + to + "plain.ini " + to + "plain.txt");
        auto traced_run = test_util::run_in(examples, "(" + test_util::lite() + " -G0 " + to + "traced.ini " + to +
                                                          "traced.txt 2>/dev/null)");
        ASSERT_EQ(plain_run.exit_code, 0) << plain_run.err;
        ASSERT_EQ(traced_run.exit_code, 0);
        EXPECT_EQ(test_util::read_file(dir.file("traced.txt")), test_util::read_file(dir.file("plain.txt")));
    }
}
