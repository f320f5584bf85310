// The compiled predicate as the driver uses it: the listing, the longest ADD
// path and the species each run needs.
#include <gtest/gtest.h>

#include <iostream>

#include "config/config_reader.h"
#include "config/settings.h"
#include "driver/driver.h"
#include "test_util.h"

namespace {

// Six field names declared by every configuration in this file, placed after [data] so that the
// sections come in the order mode, data, fields, species, predicate.
const std::string fields = "[fields]\nProtein\nGene\nContig\nStart\nEnd\nStrand\n";

// Reads a configuration of the given mode, species and predicate from fresh settings.
void configure(const std::string& mode, const std::string& species, const std::string& predicate,
               const std::string& data = "homology\th/*.t\ninfo\ti/*.t\nA\tm/*.t\nC\tc.t\nQ\tq.t\n") {
    // Starts each configuration from a fresh settings record, so nothing from an earlier case or
    // test carries over.
    reset_settings();
    // The directory only has to outlive read_config, which reads the file before this helper
    // returns.
    test_util::TempDir dir;
    test_util::write_file(dir.file("c.ini"), "[mode]\n" + mode + "\n[data]\n" + data + fields +
                                                 "[species]\n" + species + "[predicate]\n" + predicate);
    // Both streams are captured so that reading stays quiet; stderr is kept to explain a failed
    // read.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool ok = read_config(dir.file("c.ini"));
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on with
    // whatever settings were read.
    ASSERT_TRUE(ok) << err;
}

// Captures what find_longest_path prints; tests that check only settings.longest_path throw the
// text away.
std::string longest_path_output() {
    testing::internal::CaptureStdout();
    find_longest_path();
    return testing::internal::GetCapturedStdout();
}

// Nine compiled lines give nine terms, and a tenth is appended by hand. Names are padded to 16
// characters, while VeryLongSpeciesName1 (20 characters) prints whole and pushes its columns
// right. In term 1, 50K lists as 50000 and the -NO label shows as NO. Gene,Start,Start lists as
// Gene alone, and the unknown field Foo leaves an empty field list.
TEST(PredicateListing, ColumnsAndNumberFormats) {
    configure("H", "A\nB\nVeryLongSpeciesName1\n*x\nA\nB\n",
              "SET\nIN,2,50K,,0.5,2\tB\t-NO\nADD\t*x\tGene,Start\nBOR\nEOR\n"
              "OVER\tVeryLongSpeciesName1\nNEXT\nADD\tA\tGene,Start,Start\nADD\tA\tFoo\n");
    settings.predicate.push_back(Operator());
    settings.predicate.back().target = 99;
    // Terms without a target fill the target column with these 16 blanks.
    const std::string blank16(16, ' ');
    // Trailing columns shared by the SET, IN and OVER lines of this listing.
    const std::string defaults = "  1.0e-05 0.000  1  1\n";
    const std::string expected =
        "\nThe predicate (scenario) consists of 10 terms:\n"
        "  0  SET \t" + blank16 + "   1       2 0  0 10.000 0.001" + defaults +
        "  1  IN \tB               " + "   2  NO   2 50000  0  0.500 2.000" + defaults +
        "  2  ADD \t*x              " + "   3       Fields: Gene,Start\n"
        "  3  BOR \t" + blank16 + "   4    \n"
        "  4  EOR \t" + blank16 + "   5       0\n"
        "  5  OVER \tVeryLongSpeciesName1   6   7   2 0  0 10.000 0.001" + defaults +
        "  6  NEXT \t" + blank16 + "   5    \n"
        "  7  ADD \tA               " + "   8       Fields: Gene\n"
        "  8  ADD \tA               " + " YES    " + "   Fields:\n"
        "  9  NOP \t????????        " + " YES  NO\n";
    testing::internal::CaptureStdout();
    print_predicate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    // Standard output is left in fixed notation, 3 digits, right-aligned.
    EXPECT_EQ(std::cout.flags() & std::ios::floatfield, std::ios::fixed);
    EXPECT_EQ(std::cout.flags() & std::ios::adjustfield, std::ios::right);
    EXPECT_EQ(std::cout.precision(), 3);
}

TEST(LongestPath, WalkOrderAndPathEnds) {
    struct Case {
        const char* predicate;
        std::vector<int32_t> path;
    };
    // Each path holds the indices of the ADD terms on the longest path; labels take no index. In
    // the nested case the terms are 0 SET, 1 ADD A, 2 IN, 3 IN, 4 ADD B, 5 GOTO, 6 ADD C, 7 GOTO,
    // 8 ADD B, 9 ADD C, and the only accepted path through the outer branch gives {1, 8, 9}.
    const Case cases[] = {
        {"SET\nIN\tB\n", {}},
        {"SET\nADD\tB\nGOTO\tNO\n", {}},                                              // only on a NO path
        {"SET\nIN\tB\t-alt\nADD\tB\nGOTO\tYES\n:alt\nADD\tC\n", {2}},                 // the first of a tie
        {"SET\nIN\tB\t-alt\nADD\tB\nGOTO\tYES\n:alt\nADD\tC\nADD\tB\n", {4, 5}},      // the longer one
        {"SET\nADD\tA\nIN\tB\t-outer\nIN\tC\t-inner\nADD\tB\nGOTO\tNO\n:inner\nADD\tC\nGOTO\tNO\n"
         ":outer\nADD\tB\nADD\tC\n",
         {1, 8, 9}},                                                                  // nested branch points
        {"SET\nOVER\tB\nADD\tB\nNEXT\nADD\tA\n", {2, 4}},                             // NEXT leaves the loop
        {"SET\n:top\nIN\tB\ttop\nADD\tB\n", {}},                                      // endless Yes loop
    };
    for (const Case& c : cases) {
        configure("H", "A\nB\nC\n", c.predicate);
        longest_path_output();
        EXPECT_EQ(settings.longest_path, c.path) << c.predicate;
        // In every case the count of ADD terms equals the length of the path.
        EXPECT_EQ(settings.longest_path_adds, static_cast<int32_t>(c.path.size())) << c.predicate;
    }

    // A jump to operator 0 ends the path without acceptance.
    configure("H", "A\nB\n", "SET\nADD\tB\nIN\tB\n");
    // Overwriting both jumps after compiling sends every way out of term 2 to operator 0.
    settings.predicate[2].yes = 0;
    settings.predicate[2].no = 0;
    longest_path_output();
    EXPECT_TRUE(settings.longest_path.empty());

    // The walk stops after 1000 steps.
    std::string chain = "SET\n";
    // SET plus 999 ADD terms is 1000 terms and the path is found; one more ADD makes the walk give
    // up and report 0 adds.
    for (int i = 0; i < 999; ++i) chain += "ADD\tB\n";
    configure("H", "A\nB\n", chain);
    longest_path_output();
    EXPECT_EQ(settings.longest_path_adds, 999);
    configure("H", "A\nB\n", chain + "ADD\tB\n");
    longest_path_output();
    EXPECT_EQ(settings.longest_path_adds, 0);
}

// Mode H lists every ADD name on the path, repeats included: A B A *t, 4 genes. Mode HX names each
// species once, A B *t, and prints 3, yet longest_path_adds stays 4.
TEST(LongestPath, PathLine) {
    const char* predicate = "SET\nADD\tA\nADD\tB\nADD\tA\nADD\t*t\n";
    configure("H", "A\nB\n*t\nB\n", predicate);
    EXPECT_EQ(longest_path_output(), "\nMaximum 4 gene(s) per line: A B A *t\n\n");

    configure("HX", "A\nB\n*t\nB\n", predicate);
    EXPECT_EQ(longest_path_output(), "\nMaximum 3 gene(s) per line: A B *t\n\n");
    EXPECT_EQ(settings.longest_path_adds, 4);

    configure("H", "A\nB\n", "SET\n");
    EXPECT_EQ(longest_path_output(), "\nMaximum 0 gene(s) per line:\n\n");

    configure("H", "A\nB\n*t\nB\n", predicate);
    // Console level 2 silences the line but the path is still computed.
    settings.console_level = 2;
    EXPECT_EQ(longest_path_output(), "");
    EXPECT_EQ(settings.longest_path_adds, 4);
    // Level 0 again, so the empty output that follows comes from the rank alone.
    settings.console_level = 0;
    settings.process_rank = 1;
    EXPECT_EQ(longest_path_output(), "");
}

// Species are A B C D, and taxon *t holds C and D. Under mixed, mode H gives B paralogs instead of
// homologs, A gives every species homologs, and C gives B neither. Rank mode 1 with the matrix
// predicate drops homologs for D. A predicate of ADD terms alone leaves every species but A
// unused.
TEST(NeededSpecies, FlagsByModeAndOperation) {
    struct Flags {
        bool used, homologs, paralogs;
        bool operator==(const Flags& o) const {
            return used == o.used && homologs == o.homologs && paralogs == o.paralogs;
        }
    };
    struct Case {
        const char* mode;
        int32_t rank_mode;
        const char* predicate;
        std::vector<Flags> flags;  // species A B C D
    };
    const char* mixed = "SET\nIN\tB\nOVER,,,7\t*t\nNEXT\nADD\tD\n";
    const char* matrix = "SET\nIN\tB\nIN2BK\tC\nIN,,,64\tD\n";
    const Case cases[] = {
        {"H", 0, mixed, {{1, 1, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 0}}},
        {"A", 0, mixed, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
        {"C", 0, mixed, {{1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}},
        {"W", 0, matrix, {{1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}},
        {"W", 1, matrix, {{1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}}},
        {"A", 0, "SET\nADD\tB\nADD\t*t\n", {{1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        configure(c.mode, "A\nB\nC\nD\n*t\nC\nD\n", c.predicate);
        settings.rank_mode = c.rank_mode;
        // Quiets any console report from the marking.
        settings.console_level = 2;
        mark_needed_species();
        // Only the four plain species are checked; each row compares used, homologs_needed and
        // paralogs_needed.
        for (size_t s = 0; s < 4; ++s) {
            const Species& species = settings.species[s];
            Flags got{species.used, species.homologs_needed, species.paralogs_needed};
            EXPECT_TRUE(got == c.flags[s])
                << c.mode << " " << c.rank_mode << " " << c.predicate << " species " << s;
        }
    }
}

TEST(NeededSpecies, UnneededLine) {
    configure("H", "A\nB\nC\nD\n", "SET\nADD\tB\nIN\tC\nADD\tD\n");
    // The marking runs before the console report and prints nothing itself.
    testing::internal::CaptureStdout();
    mark_needed_species();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    print_unneeded_species();
    // B and D appear only in ADD terms, and they are the ones reported.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2 unneeded species removed: B D\n");

    // When every species is needed the report prints nothing at all.
    configure("H", "A\nB\n", "SET\nIN\tB\n");
    mark_needed_species();
    testing::internal::CaptureStdout();
    print_unneeded_species();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    configure("H", "A\nB\n", "SET\n");
    settings.console_level = 2;
    mark_needed_species();
    testing::internal::CaptureStdout();
    print_unneeded_species();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The quiet level hides the report line, but B is still marked unused.
    EXPECT_FALSE(settings.species[1].used);
}

}  // namespace
