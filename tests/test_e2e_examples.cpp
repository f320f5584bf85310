// The example configurations of examples/ through every program: vantrellite,
// synteny under qemu-i386 and vantrelmpi under mpirun with 1, 2 and 4
// processes, each result against a golden file that was checked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using test_util::run_in;

struct Example {
    const char* config;  // in examples/
    const char* golden;  // in tests/fixtures/examples/
};

const Example examples[] = {
    {"mode_h.ini", "mode_h.txt"},
    {"mode_pairwise.ini", "mode_pairwise.txt"},
    {"mode_c.ini", "mode_c.txt"},
    {"mode_q.ini", "mode_q.txt"},
    {"mode_a.ini", "mode_a.txt"},
    {"mode_w.ini", "mode_w.txt"},
};

std::string examples_dir() { return test_util::source_file("examples"); }

// File names on the command line must not begin with '/', so the programs run
// in examples/ and get every other path relative to it.
std::string relative(const std::string& path) {
    return std::filesystem::relative(path, examples_dir()).string();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

std::string selected_line(const std::string& console) {
    std::size_t at = console.find("Dmor candidate genes selected: ");
    if (at == std::string::npos) return "";
    return console.substr(at, console.find('\n', at) - at);
}

class ExampleRun : public ::testing::TestWithParam<Example> {
protected:
    std::string golden() const {
        std::string name = std::string("tests/fixtures/examples/") + GetParam().golden;
        return test_util::read_file(test_util::source_file(name));
    }

    // Runs the program command on the example; returns the result file's text.
    std::string run(const std::string& program, test_util::RunResult* console = nullptr) {
        std::string result = dir.file("result.txt");
        auto outcome = run_in(examples_dir(), program + " -G0 " + GetParam().config + " " + relative(result));
        EXPECT_EQ(outcome.exit_code, 0) << program << "\n" << outcome.err;
        EXPECT_NE(outcome.out.find("Completed OK."), std::string::npos) << outcome.out;
        if (console != nullptr) *console = outcome;
        return test_util::read_file(result);
    }

    test_util::TempDir dir;
};

TEST_P(ExampleRun, SingleProcessProgramsWriteTheGoldenResult) {
    test_util::RunResult console;
    std::string expected = golden();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(run(test_util::lite(), &console), expected);
    // One block per selected gene: count them against the summary.
    std::size_t blocks = 0;
    for (const std::string& line : lines_of(expected)) blocks += line.empty() ? 1 : 0;
    if (blocks == 0) blocks = lines_of(expected).size() - 1;  // one-line form
    EXPECT_EQ(selected_line(console.out), "Dmor candidate genes selected: " + std::to_string(blocks));

    if (!test_util::have_synteny()) GTEST_SKIP() << "no 32-bit program or qemu-i386";
    EXPECT_EQ(run(test_util::synteny_command()), expected);
}

TEST_P(ExampleRun, MpiJobsWriteTheSameBlocks) {
    if (!test_util::have_mpi()) GTEST_SKIP() << "no vantrelmpi or mpirun";
    std::string expected = golden();
    ASSERT_FALSE(expected.empty());
    test_util::RunResult single;
    run(test_util::lite(), &single);
    // A job of one process runs without MPI: the file is the golden one.
    EXPECT_EQ(run(test_util::mpirun(1)), expected);

    std::vector<std::string> wanted = lines_of(expected);
    std::string heading = wanted.front();
    wanted.erase(wanted.begin());
    std::sort(wanted.begin(), wanted.end());
    for (int processes : {2, 4}) {
        SCOPED_TRACE("processes: " + std::to_string(processes));
        test_util::RunResult console;
        std::vector<std::string> got = lines_of(run(test_util::mpirun(processes), &console));
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), heading + "\tMPI");
        got.erase(got.begin());
        // Every line ends in a TAB and the writing rank; each rank took part.
        std::set<std::string> ranks;
        for (std::string& line : got) {
            std::size_t tab = line.rfind('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            ranks.insert(line.substr(tab + 1));
            line.erase(tab);
        }
        EXPECT_EQ(ranks.size(), static_cast<std::size_t>(processes));
        EXPECT_TRUE(ranks.count("0") && ranks.count(std::to_string(processes - 1)));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, wanted);
        EXPECT_EQ(selected_line(console.out), selected_line(single.out));
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, ::testing::ValuesIn(examples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             std::string name = info.param.config;
                             name = name.substr(5, name.find('.') - 5);  // mode_<name>.ini
                             return name;
                         });

// Bad runs: a data file that is missing and a configuration that does not
// compile end with exit code 2 in every program; a broken configuration
// leaves no result file.
TEST(ExampleBadRuns, MissingDataAndBrokenConfigurationEndWithCodeTwo) {
    test_util::TempDir dir;
    std::string config = test_util::read_file(test_util::source_file("examples/mode_h.ini"));
    std::string missing = config, broken = config;
    missing.replace(missing.find("data/info/"), 10, "data/none/");
    std::string accept_line = "EOR,2\t-NO";
    std::size_t at = broken.find(accept_line);
    ASSERT_NE(at, std::string::npos);
    broken.insert(at, "NEXT\n");
    int next_line = 1 + static_cast<int>(std::count(broken.begin(), broken.begin() + at, '\n'));
    test_util::write_file(dir.file("missing.ini"), missing);
    test_util::write_file(dir.file("broken.ini"), broken);

    std::vector<std::pair<std::string, std::string>> programs = {{"vantrellite", test_util::lite()}};
    if (test_util::have_synteny()) programs.push_back({"synteny", test_util::synteny_command()});
    if (test_util::have_mpi()) programs.push_back({"mpirun -np 2", test_util::mpirun(2)});
    for (const auto& [label, program] : programs) {
        SCOPED_TRACE(label);
        std::string result = dir.file("result_" + std::to_string(label.size()) + ".txt");
        auto lost = run_in(examples_dir(),
                           program + " " + relative(dir.file("missing.ini")) + " " + relative(result));
        EXPECT_EQ(lost.exit_code, 2);
        EXPECT_NE(lost.out.find("Can't open data/none/Dmor.tsv\n"), std::string::npos) << lost.out;
        EXPECT_NE(lost.err.find("Gene info file error: data/none/Dmor.tsv\n"), std::string::npos) << lost.err;

        std::string untouched = dir.file("untouched.txt");
        auto bad = run_in(examples_dir(),
                          program + " " + relative(dir.file("broken.ini")) + " " + relative(untouched));
        EXPECT_EQ(bad.exit_code, 2);
        std::string message = "Predicate error: NEXT without OVER in line " + std::to_string(next_line);
        EXPECT_NE(bad.err.find(message + "\n"), std::string::npos) << bad.err;
        EXPECT_FALSE(std::filesystem::exists(untouched));
    }
}

}  // namespace
