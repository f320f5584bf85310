// Whole runs of the programs without MPI on the fixture genomes: result
// file, statistics, summary and the exit codes of the result file.
#include <gtest/gtest.h>

#include <regex>

#include "test_e2e_run_common.h"

namespace {

using run_fixture::Folder;
using run_fixture::FixtureRun;

// Runs one fixture in a fresh copy of the fixture folder, so a result.txt left by an earlier run
// is never compared by mistake. The exit code must be 0 before any output is trusted. The result
// file must equal the run's hand-derived expected file byte for byte, and after the summary the
// console may hold only the timing line.
void check_run(const std::string& program, const FixtureRun& run) {
    SCOPED_TRACE(run.name);
    Folder folder;
    test_util::RunResult result = test_util::run_in(folder.path(), run_fixture::command(program, run));
    ASSERT_EQ(result.exit_code, 0) << result.err << result.out;
    EXPECT_EQ(folder.result(), folder.expected(run));
    EXPECT_NE(result.out.find(run_fixture::statistics), std::string::npos) << result.out;
    // The summary is 34 spaces, a line feed, the selected-count line and a blank line. Its end
    // marks where the timing line must begin.
    size_t summary = result.out.find(run_fixture::summary(run.selected));
    ASSERT_NE(summary, std::string::npos) << result.out;
    // regex_match needs the whole remainder to match. So "12s: Completed OK.\n" passes, while any
    // text after that line fails.
    EXPECT_TRUE(std::regex_match(result.out.substr(summary + run_fixture::summary(run.selected).size()),
                                 std::regex("[0-9]+s: Completed OK\\.\n")))
        << result.out;
}

TEST(E2eRun, FixtureRunsWithoutMpi) {
    for (const FixtureRun& run : run_fixture::runs) check_run(test_util::lite(), run);
}

TEST(E2eRun, FixtureRunsOfThe32BitProgram) {
    REQUIRE_SYNTENY();
    for (const FixtureRun& run : run_fixture::runs) check_run(test_util::synteny_command(), run);
}

TEST(E2eRun, OneProcessOfTheMpiProgram) {
    // An empty path means the MPI program was not found, so the test is skipped rather than
    // failed.
    if (test_util::mpi_program().empty()) GTEST_SKIP() << "vantrelmpi not built";
    // Started alone, it runs as one process without MPI.
    for (const FixtureRun& run : run_fixture::runs) check_run(test_util::mpi_program(), run);
}

TEST(E2eRun, QuietRunKeepsStatisticsAndSummary) {
    Folder folder;
    test_util::RunResult result =
        test_util::run_in(folder.path(), test_util::lite() + " -Q3 -G0 h_standard.ini result.txt");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // With -Q3 no predicate listing is printed. The banner, the echoed arguments and the taxa line
    // are followed directly by the statistics and a summary of 4 selected genes.
    std::string expected = "\nSynteny and homology analysis utility (v6.31)\n\n"
                           " arguments: -Q3 -G0 h_standard.ini result.txt\n\n"
                           "Taxa: 2  Species: 3  Mode: HIJ\n" +
                           std::string(run_fixture::statistics) + run_fixture::summary(4);
    EXPECT_EQ(result.out.substr(0, expected.size()), expected);
    std::string rest = result.out.substr(expected.size());
    EXPECT_TRUE(std::regex_match(rest, std::regex("[0-9]+s: Completed OK\\.\n"))) << result.out;
}

TEST(E2eRun, LostResultWriteEndsWithExitCode3) {
    // A file name cannot begin with '/', so the full device is reached through a link.
    Folder folder;
    // Every write to /dev/full fails. The run must therefore end with exit code 3, name the file
    // as given on the command line and print no completion line.
    std::filesystem::create_symlink("/dev/full", folder.dir.file("full.txt"));
    test_util::RunResult result =
        test_util::run_in(folder.path(), test_util::lite() + " h_standard.ini full.txt");
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_NE(result.err.find("Can't write full.txt\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Completed OK."), std::string::npos);
}

TEST(E2eRun, ProgressLineOnTheErrorStream) {
    Folder folder;
    test_util::RunResult result =
        test_util::run_in(folder.path(), test_util::lite() + " -G2 h_standard.ini result.txt");
    ASSERT_EQ(result.exit_code, 0);
    // Genes 0 and 2 of contig 0 and gene 0 of contig 1.
    const char* progress = "c0    x0      \t\t\rc0    x2      \t\t\rc1    x0      \t\t\r";
    EXPECT_NE(result.err.find(progress), std::string::npos)
        << result.err;
}

// A UTF-8 byte-order mark at the start of the configuration or of any data
// file changes nothing: in every mode the result file and the console are
// those of the run without it.
TEST(E2eRun, ByteOrderMarkAtTheStartOfAnyFile) {
    const std::string mark = "\xEF\xBB\xBF";
    // The elapsed seconds are the only part that differs between two runs, so they are dropped
    // before the consoles are compared.
    auto without_time = [](const std::string& out) {
        return std::regex_replace(out, std::regex("[0-9]+s: Completed OK"), "s: Completed OK");
    };
    for (const char* name : {"standard", "pairwise", "clusters", "orthogroups", "matrix_both_ways", "matrix_forward"}) {
        const FixtureRun& run = run_fixture::find(name);
        Folder plain;
        const test_util::RunResult expected = test_util::run_in(plain.path(), run_fixture::command(test_util::lite(), run));
        ASSERT_EQ(expected.exit_code, 0) << name;
        // Each top-level file of the fixture folder gets the mark in turn, whether or not the run
        // reads it. Expected files and the result written by the plain run are skipped.
        for (const auto& entry : std::filesystem::directory_iterator(plain.path())) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("expected_", 0) == 0 || file == "result.txt") continue;
            SCOPED_TRACE(std::string(name) + ": " + file);
            Folder marked;
            // Only this one file of a fresh copy gets the mark, so any difference points at that
            // file.
            test_util::write_file(marked.dir.file(file), mark + test_util::read_file(marked.dir.file(file)));
            const test_util::RunResult got = test_util::run_in(marked.path(), run_fixture::command(test_util::lite(), run));
            EXPECT_EQ(got.exit_code, 0) << got.err;
            EXPECT_EQ(marked.result(), plain.result());
            EXPECT_EQ(without_time(got.out), without_time(expected.out));
            EXPECT_EQ(got.err, expected.err);
        }
    }
}

}  // namespace
