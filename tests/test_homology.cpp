// The pairwise homology reader: file names both ways, heading blocks stored
// and compared, rows creating genes and links, conflicts, listing, progress.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "data/readers.h"
#include "reader_fixture.h"
#include "test_util.h"

namespace {

using reader_fixture::capture;
using reader_fixture::gene_of;
using reader_fixture::Output;
using reader_fixture::pair_partners;
using test_util::TempDir;
using test_util::write_file;

// The six columns one species needs; a file heading is the first species' block followed by the
// second's.
const std::string block = "id\tgene\tcontig\tstart\tend\tstrand";
const std::string heading = block + "\t" + block + "\n";

// Fields and aliases are the same seven names, with 'note' last. Files sit in the temporary
// directory, named first name, underscore, second name, then .txt.
void set_up(const TempDir& dir, const std::vector<std::string>& names) {
    reader_fixture::start(names, 7, true);
    settings.field_names = {"id", "gene", "contig", "start", "end", "strand", "note"};
    settings.field_aliases = settings.field_names;
    settings.field_count = 7;
    settings.homology_prefix = dir.path.string() + "/";
    settings.homology_suffix = ".txt";
}

Output read_pair(int32_t a, int32_t b) {
    return capture([&] { return read_homology_pairs(a, b); });
}

TEST(HomologyPairs, RowsCreateGenesAndLinks) {
    // The expected count of 5 matches the lines after the heading, the blank one included. b9 is
    // never created, so B ends with just b1 in one contig.
    const std::string rows =
        "pa1\ta1\tca\t1\t10\t1\tpb1\tb1\tcb\t5\t50\t-1\n"
        "pa2\ta2\tca\t20\t30\t-\tpb1\tb1\tcb\t5\t50\t-1\n"
        "\n"
        "\tax\tca\t1\t2\t1\tpb9\tb9\tcb\t1\t2\t1\n"
        "pa3\ta3\tca2\t1\t2\t1\t\tbx\tcb\t1\t2\t1";
    // Each pass writes the same rows with and without a final newline, so the unterminated last
    // row must still be read.
    for (bool final_feed : {true, false}) {
        TempDir dir;
        set_up(dir, {"A", "B"});
        write_file(dir.file("A_B.txt"), heading + rows + (final_feed ? "\n" : ""));
        Output output = read_pair(0, 1);
        ASSERT_TRUE(output.result);
        EXPECT_EQ(output.out,
                  "Homologous pairs read: 5\n"
                  "B in total: 1 contigs, 1 genes.\n"
                  "With enough genes: 0 contigs, 0 genes.\n");
        EXPECT_EQ(output.err, "");
        Gene* b1 = gene_of("b1");
        ASSERT_NE(b1, nullptr);
        EXPECT_EQ(pair_partners(b1, 0), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_EQ(pair_partners(gene_of("a1"), 1), (std::vector<std::string>{"b1"}));
        // A strand written as '-' is stored as -1.
        EXPECT_EQ(gene_of("a2")->strand, -1);
        EXPECT_EQ(b1->start, 5);
        EXPECT_EQ(b1->species, 1);
        EXPECT_EQ(b1->fields.texts(), (std::vector<std::string>{"pb1", "b1", "cb", "5", "50", "-1"}));
        // Gene names only; an empty key skips the row, in the second block after its first gene.
        EXPECT_EQ(gene_of("pa1"), nullptr);
        EXPECT_EQ(gene_of("ax"), nullptr);
        EXPECT_EQ(gene_of("b9"), nullptr);
        ASSERT_NE(gene_of("a3"), nullptr);
        EXPECT_TRUE(pair_partners(gene_of("a3"), 1).empty());
        // Species 0 stores its six heading names. Species 1 maps fields 0 to 5 to columns 0 to 5,
        // and 'note', absent from its block, to -1.
        EXPECT_EQ(settings.species[0].column_names.size(), 6u);
        EXPECT_EQ(settings.species[1].field_column, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, -1}));
    }
}

TEST(HomologyPairs, FileNamedTheOtherWayRound) {
    TempDir dir;
    set_up(dir, {"A", "B"});
    write_file(dir.file("B_A.txt"), heading +
                                        "pb1\tb1\tcb\t5\t50\t1\tpa1\ta1\tca\t1\t10\t1\n"
                                        "pb2\tb2\tcb\t5\t50\t1\tpa2\ta2\tca\t1\t10\t1\n");
    // Only B_A.txt exists, so its first block is B's. Genes still land in their own species, and
    // the totals line names A, the species of the second block.
    Output output = read_pair(0, 1);
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out,
              "Homologous pairs read: 2\nA in total: 1 contigs, 2 genes.\n"
              "With enough genes: 1 contigs, 2 genes.\n");
    EXPECT_EQ(gene_of("b1")->species, 1);
    EXPECT_EQ(pair_partners(gene_of("a1"), 1), (std::vector<std::string>{"b1"}));
}

TEST(HomologyPairs, CannotOpenNamesTheSecondName) {
    TempDir dir;
    set_up(dir, {"A", "B"});
    Output output = read_pair(0, 1);
    EXPECT_FALSE(output.result);
    // With neither file present, the message names the second name tried, B_A.txt.
    EXPECT_EQ(output.out, "Can't open " + dir.file("B_A.txt") + "\n");
}

TEST(HomologyPairs, HeadingFaults) {
    struct Case {
        std::string heading;
        std::string message;
    };
    // An empty or blank heading, a single column, or an empty column inside the first block is an
    // invalid heading; a first block lacking 'strand' names species A.
    const Case table[] = {{"", "Invalid heading in "},
                          {"\n", "Invalid heading in "},
                          {"id\n", "Invalid heading in "},
                          {"id\tgene\tcontig\t\tstart\tend\tstrand\tid\n", "Invalid heading in "},
                          {"id\tgene\tcontig\tstart\tend\tid\tgene\tcontig\tstart\tend\tstrand\n",
                           "Required field 'strand' of A is absent from "}};
    for (const Case& c : table) {
        TempDir dir;
        set_up(dir, {"A", "B"});
        write_file(dir.file("A_B.txt"), c.heading);
        Output output = read_pair(0, 1);
        EXPECT_FALSE(output.result) << c.heading;
        EXPECT_EQ(output.out, c.message + dir.file("A_B.txt") + "\n");
    }
}

TEST(HomologyPairsDeathTest, SecondBlockWithoutRequiredFieldEndsWithCode3) {
    TempDir dir;
    set_up(dir, {"A", "B"});
    write_file(dir.file("A_B.txt"), block + "\tid\tgene\tcontig\tstart\tend\n");
    const std::string expected = "Required field 'strand' of B is absent in " + dir.file("A_B.txt");
    // A second block lacking 'strand' ends the process with exit code 3. dup2 first points
    // standard output at standard error, so that EXPECT_EXIT, which matches standard error, sees
    // the message.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            read_homology_pairs(0, 1);
        },
        testing::ExitedWithCode(3), expected);
}

TEST(HomologyPairs, LayoutsStoredOnceThenCompared) {
    TempDir dir;
    set_up(dir, {"A", "B", "C"});
    // "note" is a field, "extra" and "more" are none.
    write_file(dir.file("A_B.txt"), block + "\tnote\t" + block + "\textra\n");
    ASSERT_TRUE(read_pair(0, 1).result);
    // A's 'note' column is field 6 at column 6, while B's 'extra' maps to no field.
    EXPECT_EQ(settings.species[0].field_column[6], 6);
    EXPECT_EQ(settings.species[1].column_field, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, -1}));

    // B, stored as a second species, is compared as a first; after its block empty
    // columns are passed over and the next column is C's key column, whatever its name.
    const std::string c_block = "key\tgene\tcontig\tstart\tend\tstrand\tmore";
    write_file(dir.file("B_C.txt"), block + "\textra\t\t" + c_block + "\n");
    Output output = read_pair(1, 2);
    ASSERT_TRUE(output.result) << output.out;
    EXPECT_EQ(settings.species[2].column_names.size(), 7u);
    EXPECT_EQ(settings.species[2].column_names[0], "key");
    // C's 'more' is not a field name, so field 6 has no column in C.
    EXPECT_EQ(settings.species[2].field_column[6], -1);

    // Both stored: columns after the second block's layout are ignored.
    write_file(dir.file("C_A.txt"), c_block + "\t" + block + "\tnote\tignored\n");
    ASSERT_TRUE(read_pair(2, 0).result);

    // Once A and C are stored, a column name that differs from the stored one reports the species
    // and a field number: 'begin' is field 3 of A, and 'other' stands where C stored 'more'. A
    // second block cut short or missing is an invalid heading.
    const std::pair<std::string, std::string> faults[] = {
        {"id\tgene\tcontig\tbegin\tend\tstrand\tnote\t" + c_block + "\n", "Inconsistent A field 3 in "},
        {block + "\tnote\tkey\tgene\tcontig\tstart\tend\tstrand\tother\n", "Inconsistent C field 6 in "},
        {block + "\tnote\tkey\tgene\n", "Invalid heading in "},
        {block + "\n", "Invalid heading in "}};
    for (const auto& [text, message] : faults) {
        write_file(dir.file("A_C.txt"), text);
        output = read_pair(0, 2);
        EXPECT_FALSE(output.result) << text;
        EXPECT_EQ(output.out, message + dir.file("A_C.txt") + "\n");
    }
}

TEST(HomologyPairs, FormatErrors) {
    struct Case {
        std::string row;
        std::string species;
    };
    // An empty gene name or end fails for A; a non-numeric start, a '*' strand or a row missing
    // its last column fails for B.
    const Case table[] = {{"pa\t\tca\t1\t2\t1\tpb\tb\tcb\t1\t2\t1\n", "A"},
                          {"pa\ta\tca\t1\t\t1\tpb\tb\tcb\t1\t2\t1\n", "A"},
                          {"pa\ta\tca\t1\t2\t1\tpb\tb\tcb\tone\t2\t1\n", "B"},
                          {"pa\ta\tca\t1\t2\t1\tpb\tb\tcb\t1\t2\t*\n", "B"},
                          {"pa\ta\tca\t1\t2\t1\tpb\tb\tcb\t1\t2", "B"}};
    for (const Case& c : table) {
        TempDir dir;
        set_up(dir, {"A", "B"});
        write_file(dir.file("A_B.txt"), heading + "pz\tz\tcz\t1\t2\t1\tpy\ty\tcy\t1\t2\t1\n" + c.row);
        Output output = read_pair(0, 1);
        EXPECT_FALSE(output.result) << c.row;
        EXPECT_EQ(output.out, "Line 3 format error: " + c.species + "\n");
    }
}

TEST(HomologyPairs, ConflictingCoordinates) {
    // a1 appears three times, and the third row gives it start 2 and strand -1, unlike the first
    // two.
    const std::string rows =
        "pa\ta1\tca\t1\t10\t1\tpb\tb1\tcb\t5\t50\t1\n"
        "pa\ta1\tca\t1\t10\t1\tpb\tb2\tcb\t5\t50\t1\n"
        "pa\ta1\tca\t2\t10\t-1\tpb\tb3\tcb\t5\t50\t1\n";
    for (int level : {1, 2}) {
        TempDir dir;
        set_up(dir, {"A", "B"});
        settings.console_level = level;
        write_file(dir.file("A_B.txt"), heading + rows);
        Output output = read_pair(0, 1);
        ASSERT_TRUE(output.result);
        // The conflict is reported at console level 1 but not at 2. Either way the first values
        // stay, one error is counted and all three links are made.
        std::string conflict = level < 2 ? "A[ca] gene a1 conflict in line 4:\n\t1 10 1\n\t2 10 -1\n" : "";
        EXPECT_EQ(output.out, conflict +
                                  "Homologous pairs read: 3\nB in total: 1 contigs, 3 genes, 1 errors.\n"
                                  "With enough genes: 1 contigs, 3 genes.\n");
        Gene* a1 = gene_of("a1");
        EXPECT_EQ(a1->start, 1);
        EXPECT_EQ(a1->strand, 1);
        EXPECT_EQ(pair_partners(a1, 1), (std::vector<std::string>{"b1", "b2", "b3"}));
    }
}

TEST(HomologyPairs, PairListing) {
    TempDir dir;
    set_up(dir, {"A", "B"});
    write_file(dir.file("A_B.txt"), heading +
                                        "pa\ta1\tca\t1\t10\t1\tpb\tb1\tcb\t5\t50\t1\n"
                                        "pa\ta1\tca\t1\t10\t1\tpb\tb1\tcb\t5\t50\t1\n"
                                        "pa\ta2\tca\t1\t10\t1\tpb\tb1\tcb\t5\t50\t1\n");
    ASSERT_TRUE(read_pair(0, 1).result);
    // Tracing is switched on after a first read, and each read below reads the same three rows
    // again.
    gene_of("a1")->trace = true;
    gene_of("b1")->trace = true;
    // Traced genes but no listing switch: nothing listed.
    EXPECT_EQ(read_pair(0, 1).err, "");
    settings.trace_all = true;
    Output output = read_pair(0, 1);
    // Listing goes to standard error once per row, so the a1-b1 row appears twice. list_either
    // adds a2-b1, where only b1 is traced, and the repeated rows still leave b1 with just two
    // partners.
    EXPECT_EQ(output.err, "A\ta1\tB\tb1\t\nA\ta1\tB\tb1\t\n");
    settings.list_either = true;
    output = read_pair(0, 1);
    EXPECT_EQ(output.err, "A\ta1\tB\tb1\t\nA\ta1\tB\tb1\t\nA\ta2\tB\tb1\t\n");
    EXPECT_EQ(pair_partners(gene_of("b1"), 0), (std::vector<std::string>{"a1", "a2"}));
}

TEST(HomologyPairs, ProgressCounter) {
    std::string text = heading;
    for (int line = 2; line <= 1001; ++line) {
        std::string n = std::to_string(line);
        text += "p\ta" + n + "\tca\t1\t2\t1\tq\tb" + n + "\tcb\t1\t2\t1\n";
    }
    for (int processes : {1, 2}) {
        TempDir dir;
        set_up(dir, {"A", "B"});
        settings.process_count = processes;
        write_file(dir.file("A_B.txt"), text);
        Output output = read_pair(0, 1);
        ASSERT_TRUE(output.result);
        const std::string closing =
            "Homologous pairs read: 1000\nB in total: 1 contigs, 1000 genes.\n"
            "With enough genes: 1 contigs, 1000 genes.\n";
        // The counter shows 1000 followed by four spaces and a carriage return. It goes to
        // standard error for one process, and to standard output before the closing lines for two.
        EXPECT_EQ(output.err, processes == 1 ? "1000    \r" : "");
        EXPECT_EQ(output.out, (processes == 1 ? "" : "1000    \r") + closing);
    }
}

}  // namespace
