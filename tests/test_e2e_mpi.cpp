// The fixture runs as MPI jobs of one, two and three processes: the shared
// result file, the rank columns, the summed count, and one report only.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "test_e2e_run_common.h"

namespace {

using run_fixture::Folder;
using run_fixture::FixtureRun;

// The console ends in the elapsed time of a short run in seconds.
bool ends_in_elapsed_time(const std::string& out) {
    // With no multiline flag, $ matches only at the end of the input, so "Completed OK." must be
    // the last line and must come after a blank line.
    return std::regex_search(out, std::regex("\n\n[0-9]+s: Completed OK\\.\n$"));
}

TEST(E2eMpi, JobsOfSeveralProcessesMatchTheOneProcessResult) {
    REQUIRE_MPI();
    for (const FixtureRun& run : run_fixture::runs) {
        // One process gives the byte-for-byte reference; two and three must give the same lines
        // once the rank column is taken off.
        for (int processes = 1; processes <= 3; ++processes) {
            SCOPED_TRACE(std::string(run.name) + " with " + std::to_string(processes) + " processes");
            Folder folder;
            test_util::RunResult result =
                test_util::run_in(folder.path(), run_fixture::command(test_util::mpirun(processes), run));
            ASSERT_EQ(result.exit_code, 0) << result.err << result.out;
            // The banner and the selection line appear once however many processes run: only one
            // of them writes the report.
            EXPECT_EQ(run_fixture::count_of(result.out, "Synteny and homology analysis utility"), 1u);
            EXPECT_EQ(run_fixture::count_of(result.out, "candidate genes selected"), 1u);
            EXPECT_NE(result.out.find(run_fixture::summary(run.selected)), std::string::npos) << result.out;
            EXPECT_NE(result.out.find(run_fixture::statistics), std::string::npos);
            EXPECT_TRUE(ends_in_elapsed_time(result.out)) << result.out;
            // A job of one process writes no MPI column, so its file must equal the expected file
            // exactly and the checks below are skipped.
            if (processes == 1) {
                EXPECT_EQ(folder.result(), folder.expected(run));
                continue;
            }
            EXPECT_NE(result.out.find(" MPI*" + std::to_string(processes) + "\n"), std::string::npos);

            std::vector<std::string> expected = run_fixture::lines_of(folder.expected(run));
            std::vector<std::string> lines = run_fixture::lines_of(folder.result());
            ASSERT_FALSE(lines.empty());
            // In a job of several processes the heading gains a column named MPI, and each data
            // line ends with the rank that wrote it.
            EXPECT_EQ(lines[0], expected[0] + "\tMPI");
            std::vector<int> lines_per_rank(static_cast<size_t>(processes), 0);
            for (size_t k = 1; k < lines.size(); ++k) {
                size_t tab = lines[k].rfind('\t');
                ASSERT_NE(tab, std::string::npos) << lines[k];
                int rank = std::stoi(lines[k].substr(tab + 1));
                ASSERT_TRUE(rank >= 0 && rank < processes) << lines[k];
                ++lines_per_rank[static_cast<size_t>(rank)];
                lines[k].erase(tab);
            }
            // Every process had genes of its own.
            for (int count : lines_per_rank) EXPECT_GT(count, 0);
            // The headings are dropped and both lists sorted, because the order in which ranks'
            // lines reach the shared file is not fixed; the comparison is of the lines as a
            // multiset.
            lines.erase(lines.begin());
            expected.erase(expected.begin());
            std::sort(expected.begin(), expected.end());
            std::sort(lines.begin(), lines.end());
            EXPECT_EQ(lines, expected);
        }
    }
}

TEST(E2eMpi, OptionNLeavesTheJobToRankZero) {
    REQUIRE_MPI();
    const FixtureRun& run = run_fixture::runs[0];
    Folder folder;
    test_util::RunResult result = test_util::run_in(
        folder.path(), test_util::mpirun(3) + " -N -G0 " + run.config + " result.txt");
    ASSERT_EQ(result.exit_code, 0) << result.err << result.out;
    EXPECT_EQ(folder.result(), folder.expected(run));
    EXPECT_EQ(run_fixture::count_of(result.out, "candidate genes selected"), 1u);
    EXPECT_EQ(result.out.find(" MPI*"), std::string::npos);
    // Start and end both from the process clock: a short run in seconds.
    EXPECT_TRUE(ends_in_elapsed_time(result.out)) << result.out;
    EXPECT_EQ(result.err, "");
}

TEST(E2eMpi, ErrorsEndEveryProcessWithTheirExitCode) {
    REQUIRE_MPI();
    struct Case {
        const char* arguments;
        int exit_code;
        const char* message;  // once on the error stream
    };
    // The order of -N and -Z matters: the second and third cases differ only in whether -N is read
    // before the bad option.
    const Case cases[] = {
        {"-Q3 missing_data.ini result.txt", 2, "Gene info file error: nope_A.txt\n"},
        {"-Z -N h_standard.ini result.txt", 1, "Invalid command line option: -Z\n"},
        // After -N rank 0 goes on alone; the others have left the job.
        {"-N -Z h_standard.ini result.txt", 1, "Invalid command line option: -Z\n"},
        {"-N -Q3 missing_data.ini result.txt", 2, "Gene info file error: nope_A.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Folder folder;
        std::string config = test_util::read_file(folder.dir.file("h_standard.ini"));
        // Six is the length of both "info_*" and "nope_*"; only the first occurrence is replaced,
        // so the gene info pattern then names files that do not exist, such as nope_A.txt.
        config.replace(config.find("info_*"), 6, "nope_*");
        test_util::write_file(folder.dir.file("missing_data.ini"), config);
        // A process that missed a collective call would hang the job: timeout ends it with 124.
        test_util::RunResult result =
            test_util::run_in(folder.path(), "timeout 300 env " + test_util::mpirun(3) + " " + c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        // The message must appear once on the error stream even though three processes run.
        EXPECT_EQ(run_fixture::count_of(result.err, c.message), 1u) << result.err;
        EXPECT_EQ(result.out.find("Completed OK."), std::string::npos);
    }
}

TEST(E2eMpi, ResultFileThatCannotBeOpened) {
    REQUIRE_MPI();
    Folder folder;
    test_util::RunResult result =
        test_util::run_in(folder.path(), test_util::mpirun(2) + " h_standard.ini missing/result.txt");
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(run_fixture::count_of(result.err, "Can't open missing/result.txt\n"), 1u) << result.err;
}

TEST(E2eMpi, OldResultFileIsReplaced) {
    REQUIRE_MPI();
    Folder folder;
    // The old file is longer than the new result; if it were not cut down, trailing x's would
    // survive, so the checks below find no 'x' and exactly 5 lines.
    test_util::write_file(folder.dir.file("result.txt"), std::string(5000, 'x'));
    const FixtureRun& run = run_fixture::find("repeat_same_groups");
    test_util::RunResult result =
        test_util::run_in(folder.path(), run_fixture::command(test_util::mpirun(2), run));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(folder.result().find('x'), std::string::npos);
    EXPECT_EQ(run_fixture::lines_of(folder.result()).size(), 5u);
}

}  // namespace
