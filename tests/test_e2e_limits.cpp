// The main example job without room to finish: under a file-size limit every
// program reports the lost write with exit code 3, and under an address-space
// limit a run either completes or reports that memory ran out with exit code
// 4. Either way the result file holds whole blocks only.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_e2e_run_common.h"
#include "test_util.h"

namespace {

using test_util::run_in;

using test_util::examples_dir;
using test_util::relative;

std::string golden(const std::string& name) {
    return test_util::read_file(test_util::source_file("tests/fixtures/examples/" + name));
}

// Both examples write an empty line after each block: a file of whole blocks
// is the golden file's heading and first blocks (or empty, when the run ended
// before the heading).
void expect_whole_blocks(const std::string& file, const std::string& expected) {
    ASSERT_LE(file.size(), expected.size());
    EXPECT_EQ(expected.compare(0, file.size(), file), 0) << file;
    bool at_block_end = file.empty() || file.size() == expected.find('\n') + 1 ||
                        (file.size() >= 2 && file.compare(file.size() - 2, 2, "\n\n") == 0);
    EXPECT_TRUE(at_block_end) << "ends in: " << file.substr(file.size() < 80 ? 0 : file.size() - 80);
}

// The blocks of a text after its heading, each with its empty line.
std::set<std::string> blocks_of(const std::string& text) {
    std::set<std::string> blocks;
    std::size_t begin = text.find('\n') + 1;
    for (std::size_t end; (end = text.find("\n\n", begin)) != std::string::npos; begin = end + 2)
        blocks.insert(text.substr(begin, end + 2 - begin));
    return blocks;
}

TEST(ExampleLimits, FileSizeLimitEndsWithLostWriteAndWholeBlocks) {
    const std::string expected = golden("mode_h.txt");
    std::vector<std::pair<std::string, std::string>> programs = {{"vantrellite", test_util::lite()}};
    if (test_util::have_synteny()) programs.push_back({"synteny", test_util::synteny_command()});
    if (test_util::synteny_availability().must_fail()) ADD_FAILURE() << test_util::synteny_availability().why_not;
    test_util::TempDir dir;
    std::string result = relative(dir.file("result.txt"));
    for (const auto& [label, program] : programs) {
        // In blocks of 1024 bytes: within the first blocks, and further on.
        for (int limit : {1, 3, 20}) {
            SCOPED_TRACE(label + ", ulimit -f " + std::to_string(limit));
            // The console goes through a pipe, which no file-size limit cuts, so
            // that the missing "Completed OK." is the program's doing.
            auto outcome = run_in(examples_dir(), "bash -c 'set -o pipefail; (ulimit -f " + std::to_string(limit) +
                                                      "; exec " + program + " -G0 mode_h.ini " + result + ") | cat'");
            EXPECT_EQ(outcome.exit_code, 3) << outcome.err;
            EXPECT_EQ(outcome.err, "Can't write " + result + "\n");
            EXPECT_EQ(outcome.out.find("Completed OK."), std::string::npos);
            std::string file = test_util::read_file(dir.file("result.txt"));
            EXPECT_GT(file.size(), expected.find('\n') + 1);
            expect_whole_blocks(file, expected);
        }
    }
}

// Every process of the job runs under the limit (the shared-memory transport
// writes files too, so the processes talk over TCP). The short write that the
// MPI library reports as a success is a lost write: the job ends with exit
// code 3 on every process, says so once, and keeps whole blocks.
TEST(ExampleLimits, FileSizeLimitEndsAnMpiJobWithLostWriteAndWholeBlocks) {
    REQUIRE_MPI();
    const std::string expected = golden("mode_h.txt");
    const std::set<std::string> wanted = blocks_of(expected);
    const std::string heading = expected.substr(0, expected.find('\n'));
    for (int limit : {3, 20}) {
        SCOPED_TRACE("ulimit -f " + std::to_string(limit));
        test_util::TempDir dir;
        std::string result = relative(dir.file("result.txt"));
        std::string job = "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 timeout 300 " +
                          std::string(VANTREL_MPIRUN) + " --oversubscribe --mca btl self,tcp -np 3 sh -c 'ulimit -f " +
                          std::to_string(limit) + "; exec \"$0\" \"$@\"' " + test_util::mpi_program() +
                          " -G0 mode_h.ini " + result;
        auto outcome = run_in(examples_dir(), job);
        EXPECT_EQ(outcome.exit_code, 3) << outcome.err;
        EXPECT_EQ(run_fixture::count_of(outcome.err, "Can't write " + result + "\n"), 1u) << outcome.err;
        EXPECT_EQ(outcome.out.find("Completed OK."), std::string::npos);

        // Whole blocks of the golden file, each from one process; the last one closed.
        std::string file = test_util::read_file(dir.file("result.txt"));
        ASSERT_EQ(file.compare(0, heading.size() + 5, heading + "\tMPI\n"), 0) << file.substr(0, 200);
        std::size_t blocks = 0;
        std::string block, rank;
        std::size_t begin = heading.size() + 5;
        for (std::size_t end; (end = file.find('\n', begin)) != std::string::npos; begin = end + 1) {
            std::string line = file.substr(begin, end - begin);
            std::size_t tab = line.rfind('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            if (block.empty()) rank = line.substr(tab + 1);
            EXPECT_EQ(line.substr(tab + 1), rank) << line;
            block += line.substr(0, tab) + "\n";
            if (tab == 0) {  // the closing line: the block is complete
                EXPECT_EQ(wanted.count(block), 1u) << block;
                block.clear();
                ++blocks;
            }
        }
        EXPECT_EQ(begin, file.size()) << "the file ends inside a line";
        EXPECT_EQ(block, "") << "the file ends inside a block";
        EXPECT_GT(blocks, 0u);
        // Every process closed the file: the lock file of its shared pointer is gone.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            EXPECT_EQ(entry.path().filename(), "result.txt");
    }
}

// A sweep of address-space limits from where the program cannot even be
// loaded up to where the job completes: every run that starts ends complete
// or with one line saying what the run was doing when memory ran out, never
// with an abort or a message about a file.
TEST(ExampleLimits, AddressSpaceLimitEndsCompleteOrOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    const std::regex out_of_memory("Out of memory while [^\n]+\n");
    for (const char* mode : {"h", "a"}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        const std::string expected = golden(std::string("mode_") + mode + ".txt");
        test_util::TempDir dir;
        std::string result = dir.file("result.txt");
        auto run_under = [&](int limit) {
            std::filesystem::remove(result);
            return run_in(examples_dir(), "(ulimit -v " + std::to_string(limit) + "; " + test_util::lite() +
                                              " -G0 mode_" + mode + ".ini " + relative(result) + ")");
        };
        // Where the loader finds room for the program (it ends with 127 below), in coarse steps.
        int limit = 2000;
        while (limit < 400000 && run_under(limit).exit_code == 127) limit += 400;
        int completed = 0, ran_out = 0;
        for (limit -= 400; completed < 3 && limit < 400000; limit += 40) {
            SCOPED_TRACE("ulimit -v " + std::to_string(limit));
            auto outcome = run_under(limit);
            if (outcome.exit_code == 127) continue;
            if (outcome.exit_code == 0) {
                EXPECT_NE(outcome.out.find("Completed OK."), std::string::npos);
                EXPECT_EQ(test_util::read_file(result), expected);
                ++completed;
                continue;
            }
            EXPECT_EQ(outcome.exit_code, 4) << outcome.err;
            EXPECT_TRUE(std::regex_match(outcome.err, out_of_memory)) << outcome.err;
            EXPECT_EQ(outcome.out.find("Completed OK."), std::string::npos);
            if (std::filesystem::exists(result)) expect_whole_blocks(test_util::read_file(result), expected);
            ++ran_out;
        }
        EXPECT_EQ(completed, 3);
        EXPECT_GT(ran_out, 0);
    }
}

}  // namespace
