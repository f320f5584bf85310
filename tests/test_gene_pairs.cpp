// The gene-pair reader: names through gene_map, one link each way per pair,
// the listing, the progress counter and the closing count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "data/readers.h"
#include "reader_fixture.h"
#include "test_util.h"

namespace {

using reader_fixture::capture;
using reader_fixture::Output;
using reader_fixture::pair_partners;
using test_util::erase;
using test_util::TempDir;
using test_util::write_file;

// Starts the fixture with species A, B and C and puts both file-name patterns in the temporary
// directory, so species 0 reads hom_A.txt for homologs or par_A.txt for paralogs.
void set_up(const TempDir& dir) {
    reader_fixture::start({"A", "B", "C"});
    settings.homology_prefix = dir.path.string() + "/hom_";
    settings.homology_suffix = ".txt";
    settings.paralog_prefix = dir.path.string() + "/par_";
    settings.paralog_suffix = ".txt";
}

// A gene of contig c.
Gene* add_gene(int32_t species, const std::string& name, const std::string& protein = "") {
    return reader_fixture::add_gene(species, "c", name, protein);
}

// Runs read_gene_pairs under capture, which returns its boolean result along with the text written
// to standard output and standard error.
Output read_pairs(int32_t species, bool paralogs) {
    return capture([&] { return read_gene_pairs(species, paralogs); });
}

TEST(GenePairs, LinksEveryNewPairOnce) {
    TempDir dir;
    set_up(dir);
    Gene* a1 = add_gene(0, "a1", "pa1");
    Gene* a2 = add_gene(0, "a2");
    Gene* b1 = add_gene(1, "b1", "pb1");
    Gene* c1 = add_gene(2, "c1");
    Gene* c2 = add_gene(2, "c2");
    // The %x in the eighth data row is replaced by this text, which is how c1 gets c2 as its
    // partner.
    settings.text_params["%x"] = "c2";
    // Of these nine rows only three link a new pair: a1-b1, c1-c2 and a1-a2. The reversed row, the
    // protein-name row with its extra column, a1 with its own protein, the one-name row, the
    // unknown name and the empty first name add no link. The CR-LF ending and the leading space on
    // the last row don't stop a link.
    write_file(dir.file("hom_A.txt"),
               "a1\tb1\n"
               "b1\ta1\n"
               "pa1\tpb1\textra\n"
               "a1\tpa1\n"
               "a1\n"
               "a1\tnone\n"
               "\tb1\n"
               "c1\t%x\r\n"
               " a1\ta2");
    Output output = read_pairs(0, false);
    ASSERT_TRUE(output.result);
    // The closing count follows the erase sequence, right-aligned in nine characters: eight spaces
    // and then 3.
    EXPECT_EQ(output.out, erase + "        3");
    EXPECT_EQ(output.err, "");
    // Each pair is linked on both genes and looked up by the partner's species, so a1 has b1 under
    // species 1 and a2 under species 0.
    EXPECT_EQ(pair_partners(a1, 1), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(pair_partners(b1, 0), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(pair_partners(a1, 0), (std::vector<std::string>{"a2"}));
    EXPECT_EQ(pair_partners(a2, 0), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(pair_partners(c1, 2), (std::vector<std::string>{"c2"}));
    EXPECT_EQ(pair_partners(c2, 2), (std::vector<std::string>{"c1"}));
}

TEST(GenePairs, FileNamesAndEmptyFile) {
    TempDir dir;
    set_up(dir);
    // Only par_B.txt exists. Species 1 read as paralogs opens it, and an empty file succeeds with
    // a count of 0, while the homolog name hom_B.txt can't be opened.
    write_file(dir.file("par_B.txt"), "");
    Output output = read_pairs(1, true);
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out, erase + "        0");
    output = read_pairs(1, false);
    EXPECT_FALSE(output.result);
    EXPECT_EQ(output.out, "Can't open " + dir.file("hom_B.txt") + "\n");
    // At console level 3 neither the counter nor the closing count is printed.
    settings.console_level = 3;
    output = read_pairs(1, true);
    EXPECT_TRUE(output.result);
    EXPECT_EQ(output.out, "");
}

TEST(GenePairs, ListingOfTracedPairs) {
    TempDir dir;
    set_up(dir);
    add_gene(0, "a1", "pa1")->trace = true;
    add_gene(1, "b1")->trace = true;
    add_gene(1, "b2");
    write_file(dir.file("hom_A.txt"), "pa1\tb1\na1\tb1\na1\tb2\n");
    // Both the pa1-b1 row and the a1-b1 row resolve to a1 and b1, so a listing shows that pair
    // once per row, on every read.
    const std::string both = "A\ta1\tB\tb1\nA\ta1\tB\tb1\n";
    // trace_all counts for the listing switch here; the counter goes to standard output with it.
    struct Case {
        bool log_genes, trace_all, list_either;
        std::string err;
    };
    // Without list_either a row is listed only when both genes are traced, so a1-b2 appears only
    // in the last case, since b2 is untraced.
    const Case table[] = {{false, false, false, ""},
                          {true, false, false, both},
                          {false, true, false, both},
                          {true, false, true, both + "A\ta1\tB\tb2\n"}};
    for (const Case& c : table) {
        settings.log_genes = c.log_genes;
        settings.trace_all = c.trace_all;
        settings.list_either = c.list_either;
        Output output = read_pairs(0, false);
        ASSERT_TRUE(output.result);
        EXPECT_EQ(output.err, c.err);
    }
}

TEST(GenePairs, ProgressOnlyForLinesWithBothNamesFound) {
    TempDir dir;
    set_up(dir);
    add_gene(0, "a1");
    add_gene(1, "b1");
    std::string text;
    for (int line = 1; line <= 200000; ++line) text += line == 100000 ? "a1\tb1\n" : "x\ty\n";
    write_file(dir.file("hom_A.txt"), text);
    for (bool listing : {false, true}) {
        settings.log_proteins = listing;
        // Clearing the memo and both genes' links lets the second pass link a1-b1 anew, so the
        // closing count is 1 again.
        reset_link_memo();
        settings.species[0].contigs["c"].genes["a1"].links.clear();
        settings.species[1].contigs["c"].genes["b1"].links.clear();
        Output output = read_pairs(0, false);
        ASSERT_TRUE(output.result);
        const std::string counter = erase + "   100000";
        // With log_proteins set the counter moves from standard error to standard output, ahead of
        // the closing count.
        EXPECT_EQ(output.err, listing ? "" : counter);
        EXPECT_EQ(output.out, (listing ? counter : "") + erase + "        1");
    }
}

}  // namespace
