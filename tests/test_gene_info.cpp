// The gene information reader: layout from the heading, rows merged per gene,
// gene_map, duplicates, the count column, progress, the summary line and errors.
#include <gtest/gtest.h>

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
using test_util::TempDir;
using test_util::write_file;

// The heading names the six default fields in the same order, so each field is read from the
// column of the same index; rows below it are tab-separated with a line feed after each.
const char* const heading = "prot\tgene\tcontig\tstart\tend\tstrand\n";

// Settings for species named in order, the six fields, and files "<dir>/<species>.txt".
void set_up(const TempDir& dir, const std::vector<std::string>& names,
            std::vector<std::string> fields = {"prot", "gene", "contig", "start", "end", "strand"}) {
    reader_fixture::start(names, fields.size(), true);
    settings.field_names = fields;
    settings.field_aliases = fields;
    settings.field_count = static_cast<int32_t>(fields.size());
    // Marks the field named "#" as the count field; if no field has that name, count_field keeps
    // whatever reader_fixture::start set.
    for (size_t f = 0; f < fields.size(); ++f)
        if (fields[f] == "#") settings.count_field = static_cast<int32_t>(f);
    // The prefix ends in a slash, so prefix, species name and suffix join into a file path inside
    // the temporary directory.
    settings.info_prefix = dir.path.string() + "/";
    settings.info_suffix = ".txt";
}

Output read_species(int32_t index) {
    // The Output carries the reader's return value in result and the captured standard output and
    // error texts in out and err.
    return capture([&] { return read_gene_info(index); });
}

TEST(GeneInfo, LineCounterWithAndWithoutFinalLineFeed) {
    const std::string rows = "p1\tg1\tc1\t1\t10\t1\np2\tg2\tc1\t20\t30\t-1";
    for (bool final_feed : {true, false}) {
        TempDir dir;
        set_up(dir, {"A"});
        write_file(dir.file("A.txt"), heading + rows + (final_feed ? "\n" : ""));
        Output output = read_species(0);
        ASSERT_TRUE(output.result);
        EXPECT_EQ(output.out, std::string("Lines read: ") + (final_feed ? "4" : "3") +
                                  "  genes: 2  proteins: 2  contigs: 1  c1: 0  c2: 1\n");
        Gene* g2 = gene_of("g2");
        ASSERT_NE(g2, nullptr);
        EXPECT_EQ(g2->strand, -1);
        EXPECT_EQ(g2->end, 30);
        // A gene is found both by its gene name and by each protein identifier of its rows.
        EXPECT_EQ(gene_of("p2"), g2);
    }
}

TEST(GeneInfo, HeadingOnlyWithoutLineFeedReadsNoRows) {
    TempDir dir;
    set_up(dir, {"A"});
    write_file(dir.file("A.txt"), "prot\tgene\tcontig\tstart\tend\tstrand");
    Output output = read_species(0);
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out, "Lines read: 1  genes: 0  proteins: 0  contigs: 0  c1: 0  c2: 0\n");
}

// The two rows share gene g1 and are merged: start takes the lower value (100), end the higher
// (300), while strand and the field texts stay those of the first row. The trailing carriage
// returns do not reach the column names or the texts.
TEST(GeneInfo, RowsOfOneGeneMergeAndCarriageReturnsGo) {
    TempDir dir;
    set_up(dir, {"A"});
    write_file(dir.file("A.txt"),
               "prot\tgene\tcontig\tstart\tend\tstrand\tnote\r\n"
               "p1\tg1\tc1\t100\t200\t1\tfirst\r\n"
               "p2\tg1\tc1\t150\t300\t-1\tsecond\r\n");
    Output output = read_species(0);
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out, "Lines read: 4  genes: 1  proteins: 2  contigs: 1  c1: 1  c2: 0\n");
    const Species& species = settings.species[0];
    EXPECT_EQ(species.column_names.back(), "note");
    const Gene& gene = species.contigs.at("c1").genes.at("g1");
    EXPECT_EQ(gene.start, 100);
    EXPECT_EQ(gene.end, 300);
    EXPECT_EQ(gene.strand, 1);
    EXPECT_EQ(gene.fields.texts(), (std::vector<std::string>{"p1", "g1", "c1", "100", "200", "1", "first"}));
    EXPECT_EQ(gene.species, 0);
    EXPECT_EQ(gene.contig, &species.contigs.at("c1"));
    EXPECT_TRUE(gene.links.empty());
    EXPECT_EQ(gene_of("p2"), &gene);
}

// A row of over 100000 bytes is kept whole, and the row after it still parses as its own line.
TEST(GeneInfo, LongRowsAreReadWhole) {
    TempDir dir;
    set_up(dir, {"A"});
    const std::string note(100000, 'n');
    write_file(dir.file("A.txt"), "prot\tgene\tcontig\tstart\tend\tstrand\tnote\n"
                                  "p1\tg1\tc1\t1\t2\t1\t" + note + "\np2\tg2\tc1\t3\t4\t1\tshort\n");
    Output output = read_species(0);
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out, "Lines read: 4  genes: 2  proteins: 2  contigs: 1  c1: 0  c2: 1\n");
    EXPECT_EQ(gene_of("g1")->fields.texts().back(), note);
    EXPECT_EQ(gene_of("g2")->fields.texts().back(), "short");
}

TEST(GeneInfo, SameGeneNameOnTwoContigs) {
    TempDir dir;
    set_up(dir, {"A"});
    // std::string(heading) is needed here because a const char* plus a string literal does not
    // compile; heading + rows elsewhere works because rows is already a std::string.
    write_file(dir.file("A.txt"), std::string(heading) + "p1\tg1\tc2\t1\t2\t1\np2\tg1\tc1\t3\t4\t1\n");
    Output output = read_species(0);
    ASSERT_TRUE(output.result);
    // One gene name on two contigs makes two genes, and gene_of returns the first one entered, on
    // c2.
    EXPECT_EQ(output.out, "Lines read: 4  genes: 2  proteins: 2  contigs: 2  c1: 2  c2: 0\n");
    EXPECT_EQ(gene_of("g1")->contig->name, "c2");
}

// The first mapping of a text wins, also when the gene of that name has further proteins.
TEST(GeneInfo, GeneNameGivenEarlierAsProteinKeepsItsMapping) {
    TempDir dir;
    set_up(dir, {"A"});
    // Row 2 maps the text x to gene g1 as a protein. Rows 3 and 4 then create gene x, but the name
    // x stays mapped to g1. Merging gives gene x start min(3,2)=2 and end max(4,9)=9.
    write_file(dir.file("A.txt"), std::string(heading) +
                                      "x\tg1\tc1\t1\t2\t1\n"
                                      "p2\tx\tc1\t3\t4\t1\n"
                                      "p3\tx\tc1\t2\t9\t1\n");
    Output output = read_species(0);
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out, "Lines read: 5  genes: 2  proteins: 3  contigs: 1  c1: 0  c2: 1\n");
    const Gene& x = settings.species[0].contigs.at("c1").genes.at("x");
    EXPECT_EQ(gene_of("x")->name, "g1");
    EXPECT_EQ(gene_of("p2"), &x);
    EXPECT_EQ(gene_of("p3"), &x);
    EXPECT_EQ(x.start, 2);
    EXPECT_EQ(x.end, 9);
}

TEST(GeneInfo, DuplicateProteinByConsoleLevel) {
    // Line 7 repeats p1; line 3 names a protein like its own gene.
    const std::string rows =
        "p1\tg1\tc1\t1\t2\t1\n"
        "g2\tg2\tc1\t3\t4\t1\n"
        "p3\tg3\tc1\t5\t6\t1\n"
        "p4\tg4\tc2\t5\t6\t1\n"
        "p5\tg5\tc2\t5\t6\t1\n"
        "p1\tg6\tc2\t7\t8\t1\n";
    const std::string summary = "Lines read: 8  genes: 6  proteins: 6  contigs: 2  c1: 0  c2: 0  errors: 2\n";
    // Level 0 prints each duplicate message and the summary, levels 1 and 2 print only the
    // summary, and level 3 prints nothing.
    const std::pair<int, std::string> table[] = {
        {0, "Duplicate protein g2 in line 3\nDuplicate protein p1 in line 7\n" + summary},
        {1, summary},
        {2, summary},
        {3, ""}};
    for (const auto& [level, expected] : table) {
        TempDir dir;
        set_up(dir, {"A"});
        settings.console_level = level;
        write_file(dir.file("A.txt"), heading + rows);
        Output output = read_species(0);
        ASSERT_TRUE(output.result);
        EXPECT_EQ(output.out, expected) << "level " << level;
        EXPECT_EQ(gene_of("p1")->name, "g1");
    }
}

TEST(GeneInfo, RowsThatCreateNothing) {
    TempDir dir;
    set_up(dir, {"A"});
    // No protein: ignored (bad coordinates not checked); no gene or no contig: a protein, nothing created.
    write_file(dir.file("A.txt"), std::string(heading) +
                                      "\tg1\tc1\tx\ty\tz\n"
                                      "p2\t\tc1\tx\t2\t1\n"
                                      "p3\tg3\t\t1\t2\t1\n"
                                      "p4\tg4\tc4\t1\t2\t1\n");
    Output output = read_species(0);
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out, "Lines read: 6  genes: 1  proteins: 3  contigs: 1  c1: 1  c2: 0\n");
    EXPECT_EQ(gene_of("p2"), nullptr);
    EXPECT_EQ(gene_of("g3"), nullptr);
    EXPECT_EQ(gene_of("g1"), nullptr);
}

TEST(GeneInfo, IntegerColumns) {
    struct Case {
        const char* start;
        const char* strand;
        bool good;
        int32_t start_value, strand_value;
    };
    // Start accepts leading blanks, an optional sign and trailing non-digits, within the int32_t
    // range; a lone sign, an empty text or 2147483648 fails. Strand takes 1, -1, + or +1 for 1 and
    // - for -1. The minimum is written as -2147483647 - 1 because 2147483648 does not fit in int.
    const Case table[] = {{"12", "1", true, 12, 1},
                          {" 12x", "-1", true, 12, -1},
                          {"-5", "+", true, -5, 1},
                          {"7", "-", true, 7, -1},
                          {"2147483647", "+1", true, 2147483647, 1},
                          {"-2147483648", "1", true, -2147483647 - 1, 1},
                          {"2147483648", "1", false, 0, 0},
                          {"abc", "1", false, 0, 0},
                          {"", "1", false, 0, 0},
                          {"+", "1", false, 0, 0},
                          {"5", "x", false, 0, 0},
                          {"5", "", false, 0, 0},
                          {"5", "+-", false, 0, 0}};
    for (const Case& c : table) {
        TempDir dir;
        set_up(dir, {"A"});
        write_file(dir.file("A.txt"), std::string(heading) + "p0\tg0\tc0\t1\t2\t1\n" + "p1\tg1\tc1\t" +
                                          c.start + "\t9\t" + c.strand + "\n");
        Output output = read_species(0);
        EXPECT_EQ(output.result, c.good) << c.start << " " << c.strand;
        if (c.good) {
            EXPECT_EQ(gene_of("g1")->start, c.start_value);
            EXPECT_EQ(gene_of("g1")->strand, c.strand_value);
        } else {
            EXPECT_EQ(output.out, "Line 3 format error: A\n");
        }
    }
}

TEST(GeneInfo, HeadingFaults) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case table[] = {
        {"", "Required field 'prot' of A is absent in "},
        {"prot\tgene\t\tcontig\tstart\tend\tstrand\n", "Required field 'contig' of A is absent in "},
        {"prot\tgene\tcontig\tstart\tend\n", "Required field 'strand' of A is absent in "},
        {"Prot\tgene\tcontig\tstart\tend\tstrand\n", "Required field 'prot' of A is absent in "}};
    for (const Case& c : table) {
        TempDir dir;
        set_up(dir, {"A"});
        write_file(dir.file("A.txt"), c.text);
        Output output = read_species(0);
        EXPECT_FALSE(output.result);
        EXPECT_EQ(output.out, c.message + dir.file("A.txt") + "\n");
    }
}

TEST(GeneInfo, CannotOpen) {
    TempDir dir;
    set_up(dir, {"A"});
    Output output = read_species(0);
    EXPECT_FALSE(output.result);
    EXPECT_EQ(output.out, "Can't open " + dir.file("A.txt") + "\n");
    // With process_rank 1 the open failure is still returned as false, but no message is printed.
    settings.process_rank = 1;
    output = read_species(0);
    EXPECT_FALSE(output.result);
    EXPECT_EQ(output.out, "");
}

TEST(GeneInfo, ColumnsPlacedByName) {
    TempDir dir;
    set_up(dir, {"A", "B"});
    // Species B lists its columns in reverse, with an unknown column x first. field_column maps
    // each field to its column, and column_field maps each column back to its field, with -1 for
    // x. The texts stay in file column order, while start, end and strand are read from the
    // columns found by name.
    write_file(dir.file("B.txt"),
               "x\tstrand\tend\tstart\tcontig\tgene\tprot\n"
               "1\t-1\t50\t40\tchr\tgB\tpB\n");
    Output output = read_species(1);
    ASSERT_TRUE(output.result);
    const Species& species = settings.species[1];
    EXPECT_EQ(species.field_column, (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(species.column_field, (std::vector<int32_t>{-1, 5, 4, 3, 2, 1, 0}));
    Gene* gene = gene_of("pB");
    ASSERT_NE(gene, nullptr);
    EXPECT_EQ(gene->name, "gB");
    EXPECT_EQ(gene->species, 1);
    EXPECT_EQ(gene->start, 40);
    EXPECT_EQ(gene->end, 50);
    EXPECT_EQ(gene->strand, -1);
    EXPECT_TRUE(gene->links.empty());
    EXPECT_EQ(gene->fields.texts(), (std::vector<std::string>{"1", "-1", "50", "40", "chr", "gB", "pB"}));
}

TEST(GeneInfo, CountColumnAlwaysStartsEmpty) {
    TempDir dir;
    // The count field "#" is not in the file heading; the reader appends it as a last column, and
    // its text is empty even though the row carries "extra" in a seventh column.
    set_up(dir, {"A"}, {"prot", "gene", "contig", "start", "end", "strand", "#"});
    settings.species[0].count_wanted = true;
    write_file(dir.file("A.txt"), std::string(heading) + "p1\tg1\tc1\t1\t2\t1\textra\n");
    Output output = read_species(0);
    ASSERT_TRUE(output.result);
    const Species& species = settings.species[0];
    EXPECT_EQ(species.column_names.back(), "#");
    EXPECT_EQ(species.column_field.back(), 6);
    EXPECT_EQ(species.field_column[6], 6);
    EXPECT_EQ(gene_of("g1")->fields.texts(), (std::vector<std::string>{"p1", "g1", "c1", "1", "2", "1", ""}));
}

TEST(GeneInfo, ProgressCounterAndItsStream) {
    // Line 1000 holds a protein, line 2000 does not.
    std::string text = heading;
    for (int line = 2; line <= 2001; ++line) {
        std::string n = std::to_string(line);
        text += (line == 2000 ? "" : "p" + n) + "\tg" + n + "\tc\t" + n + "\t" + n + "\t1\n";
    }
    const std::string summary = "Lines read: 2002  genes: 1999  proteins: 1999  contigs: 1  c1: 0  c2: 0\n";
    {
        TempDir dir;
        set_up(dir, {"A"});
        write_file(dir.file("A.txt"), text);
        Output output = read_species(0);
        // By default progress goes to standard error; with log_genes it goes to standard output,
        // written ahead of the summary.
        EXPECT_EQ(output.err, "1000    \r");
        EXPECT_EQ(output.out, summary);
    }
    {
        TempDir dir;
        set_up(dir, {"A"});
        settings.log_genes = true;
        write_file(dir.file("A.txt"), text);
        Output output = read_species(0);
        EXPECT_EQ(output.err, "");
        EXPECT_EQ(output.out, "1000    \r" + summary);
    }
    {
        // trace_all does not count for this reader's listing switch.
        TempDir dir;
        set_up(dir, {"A"});
        settings.trace_all = true;
        write_file(dir.file("A.txt"), text);
        Output output = read_species(0);
        EXPECT_EQ(output.err, "1000    \r");
    }
}

}  // namespace
