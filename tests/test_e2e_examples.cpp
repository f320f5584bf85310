// The example configurations of examples/ through every program: vantrellite,
// synteny under qemu-i386 and vantrelmpi under mpirun with 1, 2 and 4
// processes, each result against a golden file that was checked by hand.
#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using test_util::run_in;

struct Example {
    const char* config;         // in examples/
    const char* golden;         // in tests/fixtures/examples/
    const char* repeat_golden;  // of the run with -C1, there too
};

const Example examples[] = {
    {"mode_h.ini", "mode_h.txt", "mode_h_repeat.txt"},
    {"mode_pairwise.ini", "mode_pairwise.txt", "mode_pairwise_repeat.txt"},
    {"mode_c.ini", "mode_c.txt", "mode_c_repeat.txt"},
    {"mode_q.ini", "mode_q.txt", "mode_q_repeat.txt"},
    {"mode_a.ini", "mode_a.txt", "mode_a.txt"},  // no gene has a second block
    {"mode_w.ini", "mode_w.txt", "mode_w_repeat.txt"},
};

using test_util::examples_dir;
using test_util::relative;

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

// A job's result lines after the heading, sorted (processes interleave their
// blocks), each without the rank column that ends it; the ranks go to `ranks`.
std::vector<std::string> sorted_job_lines(std::vector<std::string> lines, std::set<std::string>* ranks) {
    lines.erase(lines.begin());
    for (std::string& line : lines) {
        std::size_t tab = line.rfind('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        if (tab == std::string::npos) continue;
        ranks->insert(line.substr(tab + 1));
        line.erase(tab);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The golden result's lines after the heading, sorted.
std::vector<std::string> sorted_golden_lines(const std::string& golden) {
    std::vector<std::string> lines = lines_of(golden);
    lines.erase(lines.begin());
    std::sort(lines.begin(), lines.end());
    return lines;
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

    REQUIRE_SYNTENY();
    EXPECT_EQ(run(test_util::synteny_command()), expected);
}

// Also in repeat mode: every gene starts afresh, so the processes that take
// its neighbours write the blocks of one process.
TEST_P(ExampleRun, MpiJobsWriteTheSameBlocks) {
    REQUIRE_MPI();
    for (const char* options : {"", "-C1 "}) {
        SCOPED_TRACE(std::string("options: ") + options);
        std::string expected = test_util::read_file(test_util::source_file(
            std::string("tests/fixtures/examples/") + (*options != 0 ? GetParam().repeat_golden : GetParam().golden)));
        ASSERT_FALSE(expected.empty());
        test_util::RunResult single;
        run(test_util::lite() + " " + options, &single);
        // A job of one process runs without MPI: the file is the golden one.
        EXPECT_EQ(run(test_util::mpirun(1) + " " + options), expected);

        std::vector<std::string> wanted = sorted_golden_lines(expected);
        std::string heading = lines_of(expected).front();
        for (int processes : {2, 4}) {
            SCOPED_TRACE("processes: " + std::to_string(processes));
            test_util::RunResult console;
            std::vector<std::string> got = lines_of(run(test_util::mpirun(processes) + " " + options, &console));
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.front(), heading + "\tMPI");
            // Every line ends in a TAB and the writing rank; each rank took part.
            std::set<std::string> ranks;
            EXPECT_EQ(sorted_job_lines(got, &ranks), wanted);
            EXPECT_EQ(ranks.size(), static_cast<std::size_t>(processes));
            EXPECT_TRUE(ranks.count("0") && ranks.count(std::to_string(processes - 1)));
            EXPECT_EQ(selected_line(console.out), selected_line(single.out));
        }
    }
}

// Repeat mode (-C1) searches each gene again after every success. The results
// of the examples come back in cycles (in mode H a gene's triple, then the gene
// alone, then the triple again): the run must still end, writing each distinct
// block of a gene once and counting what it wrote, and write its golden file.
TEST_P(ExampleRun, RepeatModeEndsWithEveryBlockOnce) {
    std::string result = dir.file("repeat.txt");
    // A run that cycled would write without end: a file size limit (20 MB) and a
    // time limit stop it.
    auto outcome = run_in(examples_dir(), "(ulimit -f 20000; timeout 60 " + test_util::lite() + " -C1 -G0 " +
                                              GetParam().config + " " + relative(result) + ")");
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
    std::vector<std::string> lines = lines_of(test_util::read_file(result));
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());
    // Blocks of the standard form end in an empty line; in the one-line form a line is a block.
    std::vector<std::string> blocks;
    bool standard = std::find(lines.begin(), lines.end(), "") != lines.end();
    std::string block;
    for (const std::string& line : lines) {
        if (!standard) {
            blocks.push_back(line);
        } else if (line.empty()) {
            blocks.push_back(block);
            block.clear();
        } else {
            block += line + "\n";
        }
    }
    std::set<std::string> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    EXPECT_EQ(test_util::read_file(result),
              test_util::read_file(test_util::source_file(std::string("tests/fixtures/examples/") +
                                                          GetParam().repeat_golden)));
    EXPECT_EQ(selected_line(outcome.out), "Dmor candidate genes selected: " + std::to_string(blocks.size()));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, ::testing::ValuesIn(examples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             std::string name = info.param.config;
                             name = name.substr(5, name.find('.') - 5);  // mode_<name>.ini
                             return name;
                         });

// Jobs that run at the same time on one node and write result files of the
// same name, each in its own folder, keep every block of their own. (The
// shared-memory file pointer of the MPI library guards itself with a lock named
// after the base name alone; jobs losing blocks to each other showed here.)
TEST(ExampleConcurrentJobs, ResultFilesOfTheSameNameKeepEveryBlock) {
    REQUIRE_MPI();
    std::string golden = test_util::read_file(test_util::source_file("tests/fixtures/examples/mode_c.txt"));
    std::vector<std::string> wanted = sorted_golden_lines(golden);
    ASSERT_FALSE(wanted.empty());
    test_util::TempDir dir;
    const int jobs = 6;
    std::string command = "{ ";  // one list, so that every job runs in examples/
    for (int job = 0; job < jobs; ++job) {
        std::string folder = dir.file("job" + std::to_string(job));
        std::filesystem::create_directory(folder);
        command += "(" + test_util::mpirun(2) + " -G0 mode_c.ini " + relative(folder + "/result.txt") +
                   " >/dev/null 2>&1) & ";
    }
    command += "wait; }";
    for (int round = 0; round < 3; ++round) {
        run_in(examples_dir(), command);
        for (int job = 0; job < jobs; ++job) {
            SCOPED_TRACE("round " + std::to_string(round) + ", job " + std::to_string(job));
            std::vector<std::string> got = lines_of(test_util::read_file(dir.file("job" + std::to_string(job) + "/result.txt")));
            ASSERT_FALSE(got.empty());
            std::set<std::string> ranks;
            EXPECT_EQ(sorted_job_lines(got, &ranks), wanted);
        }
    }
}

// The paralog line is never required: without it mode H reads no paralog file
// and selects what it selects with empty paralog files, the count column "#"
// included (empty for a gene without paralogs).
TEST(ExampleWithoutParalogs, ModeHSelectsAsWithEmptyParalogFiles) {
    test_util::TempDir dir;
    std::filesystem::create_directory(dir.file("empty"));
    for (const char* species : {"Dmor", "Pvar", "Lsil", "Kbor"}) test_util::write_file(dir.file("empty/") + species + ".tsv", "");
    const std::string example = test_util::read_file(test_util::source_file("examples/mode_h.ini"));
    const std::string paralog_line = "Paralogs\tdata/paralogs/*.tsv\n";
    ASSERT_NE(example.find(paralog_line), std::string::npos);
    // The same job with the paralog count of Pvar's genes as a column.
    std::string counted = example;
    const std::string fields_end = "Product\n", pvar_add = "ADD\tPvar\tGene,Contig,Start,End,Strand\n";
    counted.replace(counted.find(fields_end), fields_end.size(), fields_end + "#\n");
    counted.replace(counted.find(pvar_add), pvar_add.size(), "ADD\tPvar\tGene,Contig,Start,End,Strand,#\n");
    for (bool count_column : {false, true}) {
        const std::string& config = count_column ? counted : example;
        SCOPED_TRACE(count_column ? "with the count column" : "as the example");
        std::string without = config, empty = config;
        without.erase(without.find(paralog_line), paralog_line.size());
        empty.replace(empty.find(paralog_line), paralog_line.size(),
                      "Paralogs\t" + relative(dir.file("empty")) + "/*.tsv\n");
        std::map<std::string, std::string> results;
        std::map<std::string, test_util::RunResult> consoles;
        for (const auto& [name, text] : {std::pair{"without", without}, {"empty", empty}, {"full", config}}) {
            test_util::write_file(dir.file(std::string(name) + ".ini"), text);
            std::filesystem::remove(dir.file("result.txt"));  // each run writes its own
            consoles[name] = run_in(examples_dir(), test_util::lite() + " -G0 " + relative(dir.file(std::string(name) + ".ini")) +
                                                        " " + relative(dir.file("result.txt")));
            EXPECT_EQ(consoles[name].exit_code, 0) << name << consoles[name].err;
            results[name] = test_util::read_file(dir.file("result.txt"));
        }
        EXPECT_EQ(results["without"], results["empty"]);
        EXPECT_EQ(consoles["without"].out.find("Reading paralogs"), std::string::npos);
        EXPECT_EQ(consoles["without"].err, "");
        EXPECT_EQ(selected_line(consoles["without"].out), selected_line(consoles["empty"].out));
        EXPECT_NE(selected_line(consoles["without"].out), "");
        // The example's paralogs change only the count column.
        EXPECT_EQ(results["without"] == results["full"], !count_column);
    }
}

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
    for (const test_util::Availability& available : {test_util::synteny_availability(), test_util::mpi_availability()})
        if (available.must_fail()) ADD_FAILURE() << available.why_not;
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
