// The steps of a job of several processes, seen from one process: this test
// brings its own MPI layer, which records every call, so the order of the
// collective calls, the rank columns and the division of the genes show
// without a launcher. (Defining every layer function here keeps the linker
// from taking the one-process layer.)
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"
#include "driver_fixture.h"

namespace {
std::vector<std::string> calls;
bool write_fails = false;
bool close_fails = false;
int32_t other_ranks_count = 0;  // what the other processes add to the sum
}  // namespace

void mpi_start(int*, char***) { calls.push_back("start"); }
void mpi_leave_job() { calls.push_back("leave"); }
void mpi_finish() { calls.push_back("finalize"); }
double mpi_wtime() {
    calls.push_back("wtime");
    return start_time;
}
void mpi_barrier() { calls.push_back("barrier"); }
int32_t mpi_sum_on_root(int32_t value) {
    calls.push_back("reduce");
    return settings.process_rank == 0 ? value + other_ranks_count : value;
}
bool mpi_open_result(const std::string&) {
    calls.push_back("open");
    return true;
}
bool mpi_write_shared(const std::string& text) {
    calls.push_back("write:" + text);
    return !write_fails;
}
bool mpi_close_result() {
    calls.push_back("close");
    return !close_fails;
}

namespace {

using driver_fixture::Capture;

// Reference species R, one field GENE, contigs with the given gene counts
// (genes g<contig><k>); the predicate adds the reference gene and says YES,
// written in the one-line form. Process `rank` of `processes`.
void set_up_job(int32_t processes, int32_t rank, const std::vector<std::pair<std::string, int>>& contigs) {
    reset_settings();
    calls.clear();
    write_fails = close_fails = false;
    other_ranks_count = 0;
    settings.process_count = processes;
    settings.process_rank = rank;
    settings.progress_step = 0;
    driver_fixture::reference_genome(contigs);
    driver_fixture::accept_every_gene();
    result_name = "result.txt";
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
    EXPECT_EQ(calls, (std::vector<std::string>{"reduce", "close", "wtime", "finalize"}));

    set_up_job(2, 1, {{"a", 1}});
    Capture out(std::cout);
    finish_run(4);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"reduce", "close", "wtime", "finalize"}));
}

TEST(JobSteps, LostWriteOrCloseIsNoSuccess) {
    // The failing process reports it, whatever its rank, and ends with code 3.
    set_up_job(2, 1, {{"a", 2}});
    write_fails = true;
    EXPECT_EXIT(run_main_loop(), testing::ExitedWithCode(3), "^Can't write result.txt\n$");

    set_up_job(2, 0, {{"a", 1}});
    write_fails = true;
    EXPECT_EXIT(write_heading(), testing::ExitedWithCode(3), "^Can't write result.txt\n$");

    for (int32_t rank : {0, 1}) {
        set_up_job(2, rank, {{"a", 1}});
        close_fails = true;
        EXPECT_EXIT(
            {
                Capture out(std::cout);
                finish_run(1);
                std::cerr << out.str();
            },
            testing::ExitedWithCode(3), "^Can't write result.txt\n$");
    }
}

}  // namespace
