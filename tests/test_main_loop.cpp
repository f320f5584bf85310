// The main loop over the reference genes, the statistics and the summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/driver.h"
#include "driver_fixture.h"
#include "test_util.h"

namespace {

using driver_fixture::Capture;

// Reference species R with the contigs named, each with the given number of
// genes g<contig><k>; fields GENE only.
struct Genome {
    test_util::TempDir dir;
    std::string path = dir.file("result.txt");

    explicit Genome(const std::vector<std::pair<std::string, int>>& contigs) {
        reset_settings();
        driver_fixture::reference_genome(contigs);
        settings.result_file.open(path);
        result_name = path;
    }

    // Predicate: ADD of the reference gene, then YES. Without a search the
    // group holds no gene count, so the one-line form shows it.
    void accept_every_gene() { driver_fixture::accept_every_gene(); }

    std::string contents() {
        settings.result_file.flush();
        return test_util::read_file(path);
    }
};

TEST(MainLoop, ContigOrderWithSeveralProcesses) {
    Contig a, b;
    a.genes["x"];
    b.genes["x"];
    b.genes["y"];
    EXPECT_TRUE(has_more_genes(&b, &a));
    EXPECT_FALSE(has_more_genes(&a, &b));
    EXPECT_FALSE(has_more_genes(&a, &a));
}

TEST(MainLoop, ProgressLinesCountEmptyContigs) {
    // The default predicate selects nothing.
    Genome genome({{"a", 2}, {"b", 0}, {"c", 3}});
    settings.progress_step = 2;
    Capture err(std::cerr);
    EXPECT_EQ(run_main_loop(), 0);
    EXPECT_EQ(err.str(),
              "c0    x0      \t\t\r"
              "c2    x0      \t\t\r"
              "c2    x2      \t\t\r");
    EXPECT_EQ(settings.contig_counter, 3);
    EXPECT_EQ(genome.contents(), "");
}

TEST(MainLoop, ProgressStreamAndStepZero) {
    {
        Genome genome({{"a", 1}});
        settings.progress_step = 0;
        Capture err(std::cerr);
        Capture out(std::cout);
        run_main_loop();
        EXPECT_EQ(err.str() + out.str(), "");
    }
    {
        // A logging switch on with one process: the progress goes to standard output.
        Genome genome({{"a", 1}});
        settings.log_contig = 0;
        Capture err(std::cerr);
        Capture out(std::cout);
        run_main_loop();
        EXPECT_EQ(out.str(), "c0    x0      \t\t\r");
        EXPECT_EQ(err.str(), "");
    }
}

TEST(MainLoop, EverySelectionWrittenInGeneNameOrder) {
    Genome genome({{"b", 2}, {"a", 1}});
    genome.accept_every_gene();
    settings.progress_step = 0;
    EXPECT_EQ(run_main_loop(), 3);
    EXPECT_EQ(genome.contents(), "ga0\ngb0\ngb1\n");
}

TEST(MainLoop, RepeatStopsWhenTheSameGroupsComeBack) {
    // A predicate that accepts without a search finds the same group again
    // and again: each gene is written once and the loop moves on.
    Genome genome({{"a", 2}});
    genome.accept_every_gene();
    settings.repeat_mode = 1;
    settings.progress_step = 1;
    Capture err(std::cerr);
    EXPECT_EQ(run_main_loop(), 2);
    EXPECT_EQ(genome.contents(), "ga0\nga1\n");
    // Every evaluation shows its progress line, the repeats included.
    EXPECT_EQ(err.str(),
              "c0    x0      \t\t\rc0    x0      \t\t\r"
              "c0    x1      \t\t\rc0    x1      \t\t\r");
}

TEST(Statistics, ReferenceSpeciesFigures) {
    struct Case {
        std::vector<std::pair<std::string, int>> contigs;
        const char* expected;
    };
    const Case cases[] = {
        {{{"a", 3}, {"b", 1}, {"c", 0}, {"d", 2}},
         "\nR in total: 4 contigs, 6 genes.\nWith several genes: 2 contigs, 5 genes.\n"},
        {{{"a", 1}, {"b", 1}},
         "\nR in total: 2 contigs, 2 genes.\nWith several genes: 0 contigs, 0 genes.\n"},
        {{}, "\nR in total: 0 contigs, 0 genes.\nWith several genes: 0 contigs, 0 genes.\n"},
    };
    for (const Case& c : cases) {
        Genome genome(c.contigs);
        Capture out(std::cout);
        print_statistics();
        EXPECT_EQ(out.str(), c.expected);
    }
    Genome genome({{"a", 2}});
    settings.process_rank = 1;
    Capture out(std::cout);
    print_statistics();
    EXPECT_EQ(out.str(), "");
}

TEST(Summary, CountAndElapsedTime) {
    struct Case {
        double seconds;
        const char* time;
    };
    const Case cases[] = {{0.0, "0s"}, {300.4, "300s"}, {301.0, "5m"}, {359.9, "5m"}, {360.0, "6m"}};
    for (const Case& c : cases) {
        Genome genome({{"a", 1}});
        start_time = process_clock_seconds() - c.seconds;
        Capture out(std::cout);
        finish_run(7);
        std::string blank_line(34, ' ');
        EXPECT_EQ(out.str(),
                  blank_line + "\nR candidate genes selected: 7\n\n" + c.time + ": Completed OK.\n");
    }
}

}  // namespace
