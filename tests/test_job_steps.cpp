// The steps of a job of several processes, seen from one process: this test
// brings its own MPI layer, which records every call, so the order of the
// collective calls, the rank columns and the division of the genes show
// without a launcher. (Defining every layer function here keeps the linker
// from taking the one-process layer.)
#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"
#include "driver_fixture.h"
#include "test_util.h"

namespace {
std::vector<std::string> calls;
bool write_fails = false;
bool close_fails = false;
int32_t other_ranks_count = 0;       // what the other processes add to the sum
int64_t other_ranks_totals[3] = {};  // and to the sums on all: lost writes, out of memory, bytes
// In a death test the calls show only on the error stream: each one's name
// also goes there, one a line.
bool echo_calls = false;

void record(const std::string& call) {
    calls.push_back(call);
    if (echo_calls) std::cerr << call.substr(0, call.find(':')) << '\n';
}
}  // namespace

void mpi_start(int*, char***) { record("start"); }
void mpi_leave_job() { record("leave"); }
void mpi_finish() { record("finalize"); }
double mpi_wtime() {
    record("wtime");
    return start_time;
}
void mpi_barrier() { record("barrier"); }
int32_t mpi_sum_on_root(int32_t value) {
    record("reduce");
    return settings.process_rank == 0 ? value + other_ranks_count : value;
}
void mpi_sum_on_all(int64_t* values, int count) {
    record("sum on all");
    for (int k = 0; k < count; ++k) values[k] += other_ranks_totals[k];
}
void mpi_abort(int code) {
    record("abort");
    std::_Exit(code);
}
bool mpi_open_result(const std::string&) {
    record("open");
    return true;
}
bool mpi_write_shared(const std::string& text) {
    record("write:" + text);
    return !write_fails;
}
bool mpi_close_result() {
    record("close");
    return !close_fails;
}

namespace {

using driver_fixture::Capture;

test_util::TempDir result_dir;

// Reference species R, one field GENE, contigs with the given gene counts
// (genes g<contig><k>); the predicate adds the reference gene and says YES,
// written in the one-line form. Process `rank` of `processes`.
void set_up_job(int32_t processes, int32_t rank, const std::vector<std::pair<std::string, int>>& contigs) {
    reset_settings();
    calls.clear();
    write_fails = close_fails = echo_calls = false;
    other_ranks_count = 0;
    for (int64_t& total : other_ranks_totals) total = 0;
    job_in_main_loop = false;
    settings.process_count = processes;
    settings.process_rank = rank;
    settings.progress_step = 0;
    driver_fixture::reference_genome(contigs);
    driver_fixture::accept_every_gene();
    result_name = result_dir.file("result.txt");
}

TEST(JobSteps, HeadingByRankZeroThenEveryProcessAtTheBarrier) {
    set_up_job(2, 0, {});
    write_heading();
    EXPECT_EQ(calls, (std::vector<std::string>{"write:gene\tMPI\n", "barrier"}));
    set_up_job(2, 1, {});
    write_heading();
    EXPECT_EQ(calls, (std::vector<std::string>{"barrier"}));
}

TEST(JobSteps, GenesDealtOutByRunningNumberOverContigsByGeneCount) {
    // Contig order b (3 genes), c (2), a (1): running numbers gb0 0, gb1 1,
    // gb2 2, gc0 3, gc1 4, ga0 5.
    struct Case {
        int32_t processes, rank;
        std::vector<std::string> written;
        const char* progress;
    };
    const Case cases[] = {
        {2, 0, {"write:gb0\t0\n", "write:gb2\t0\n", "write:gc1\t0\n"},
         "c0    x0      \t\t\rc0    x2      \t\t\rc1    x1      \t\t\r"},
        {2, 1, {"write:gb1\t1\n", "write:gc0\t1\n", "write:ga0\t1\n"}, ""},
        {3, 2, {"write:gb2\t2\n", "write:ga0\t2\n"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.processes) + " processes, rank " + std::to_string(c.rank));
        set_up_job(c.processes, c.rank, {{"a", 1}, {"b", 3}, {"c", 2}});
        settings.progress_step = 1;
        Capture err(std::cerr);
        EXPECT_EQ(run_main_loop(), static_cast<int32_t>(c.written.size()));
        EXPECT_EQ(calls, c.written);
        // Only process 0 shows progress, for its own genes, on the error stream.
        EXPECT_EQ(err.str(), c.progress);
    }
}

TEST(JobSteps, EveryLineOfABlockEndsInTheRank) {
    set_up_job(2, 1, {{"a", 2}});
    settings.output_x_only = false;
    settings.output_closing_line = true;
    Gene* gene = &settings.species[0].contigs["a"].genes["ga1"];
    Group group{};
    group.gene_count = 1;
    group.genes[0] = gene;
    rank_suffix = "\t1";
    write_result_block(gene, {group});
    // Without ID columns the closing line holds only the rank.
    EXPECT_EQ(calls, (std::vector<std::string>{"write:ga1\t1\n\t1\n"}));
}

TEST(JobSteps, EndOfTheRunReducesClosesThenFinalizes) {
    set_up_job(2, 0, {{"a", 1}});
    other_ranks_count = 5;
    {
        Capture out(std::cout);
        finish_run(4);
        EXPECT_EQ(out.str(), std::string(34, ' ') + "\nR candidate genes selected: 9\n\n0s: Completed OK.\n");
    }
    const std::vector<std::string> end = {"reduce", "close", "sum on all", "wtime", "finalize"};
    EXPECT_EQ(calls, end);

    set_up_job(2, 1, {{"a", 1}});
    Capture out(std::cout);
    finish_run(4);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(calls, end);
}

// A process whose write was lost goes at once to the collective calls of the
// end, where every process learns of it: process 0 alone says so, and every
// process ends with exit code 3 without a summary (no "wtime").
TEST(JobSteps, LostWriteEndsEveryProcessTogether) {
    struct Case {
        const char* name;
        int32_t rank;
        bool write_fails, close_fails;
        int64_t others_lost;  // processes elsewhere whose write was lost
        const char* err;
    };
    const Case cases[] = {
        {"block of process 1", 1, true, false, 0, "^write\nreduce\nclose\nsum on all\nbarrier\n$"},
        {"close on process 1", 1, false, true, 0, "^write\nreduce\nclose\nsum on all\nbarrier\n$"},
        {"close on process 0", 0, false, true, 0,
         "^write\nreduce\nclose\nsum on all\nCan't write .*/result.txt\nbarrier\n$"},
        {"elsewhere, seen by process 0", 0, false, false, 1,
         "^write\nreduce\nclose\nsum on all\nCan't write .*/result.txt\nbarrier\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_up_job(2, c.rank, {{"a", 2}});
        write_fails = c.write_fails;
        close_fails = c.close_fails;
        other_ranks_totals[0] = c.others_lost;
        echo_calls = true;
        EXPECT_EXIT(finish_run(run_main_loop()), testing::ExitedWithCode(3), c.err);
    }

    // A lost heading: process 0 still meets the others at the barrier, then at the end.
    set_up_job(2, 0, {{"a", 1}});
    write_fails = echo_calls = true;
    EXPECT_EXIT(write_heading(), testing::ExitedWithCode(3),
                "^write\nbarrier\nreduce\nclose\nsum on all\nCan't write .*/result.txt\nbarrier\n$");
}

// The blocks share one file pointer, so process 0 cuts the file back to the
// length of all the blocks that every process wrote whole.
TEST(JobSteps, LostWriteCutsTheFileBackToTheBlocksWrittenWhole) {
    set_up_job(2, 0, {{"a", 1}});
    test_util::write_file(result_name, std::string(100, 'x'));
    write_heading();  // "gene\tMPI\n": 9 bytes
    other_ranks_totals[0] = 1;
    other_ranks_totals[2] = 30;
    EXPECT_EXIT(finish_run(run_main_loop()), testing::ExitedWithCode(3), "Can't write");
    // And the block of process 0 ("ga0\t0\n").
    EXPECT_EQ(test_util::read_file(result_name), std::string(45, 'x'));
}

// Memory that runs out in the main loop of a job takes the process to the
// end like a lost write, and the job ends with exit code 4; elsewhere the
// processes may be anywhere between two collective calls, so it ends the job
// through the launcher.
TEST(JobSteps, OutOfMemoryEndsTheJobWithExitCode4) {
    struct Case {
        const char* name;
        int32_t rank;
        bool after_heading;
        const char* err;
    };
    const Case cases[] = {
        {"main loop of process 1", 1, true,
         "^barrier\nOut of memory while evaluating ga0\nreduce\nclose\nsum on all\nbarrier\n$"},
        {"main loop of process 0", 0, true,
         "^write\nbarrier\nOut of memory while evaluating ga0\nreduce\nclose\nsum on all\nbarrier\n$"},
        {"reading", 1, false, "^Out of memory while evaluating ga0\nabort\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_up_job(2, c.rank, {{"a", 2}});
        echo_calls = true;
        EXPECT_EXIT(
            {
                install_out_of_memory_handler();
                if (c.after_heading) write_heading();
                note_phase("evaluating ", "ga0");
                // What operator new does when the allocation fails.
                std::get_new_handler()();
            },
            testing::ExitedWithCode(4), c.err);
    }

    // Elsewhere in the job: no message of its own, no summary.
    set_up_job(2, 0, {{"a", 1}});
    other_ranks_totals[1] = 1;
    echo_calls = true;
    EXPECT_EXIT(finish_run(0), testing::ExitedWithCode(4), "^reduce\nclose\nsum on all\nbarrier\n$");
}

}  // namespace
