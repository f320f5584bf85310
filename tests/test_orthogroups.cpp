// The orthogroup reader: layout from the heading with the virtual count
// column, genes created from the rows, group boundaries and membership,
// linking, the summary and the per-species table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "data/readers.h"
#include "driver/driver.h"
#include "reader_fixture.h"
#include "test_util.h"

namespace {

using reader_fixture::capture;
using reader_fixture::expect_open_failures;
using reader_fixture::Names;
using reader_fixture::Output;
using reader_fixture::pair_partners;
using test_util::TempDir;
using test_util::write_file;

// Species A (reference) and B used, C not used; B wants the count column.
void set_up() {
    reader_fixture::start({"A", "B", "C"}, 8);
    settings.field_names = {"Species", "Gene", "Contig", "Start", "End", "Strand", "Note", "#"};
    settings.field_aliases = settings.field_names;
    settings.field_count = 8;
    settings.count_field = 7;
    settings.species[0].used = settings.species[1].used = true;
    settings.species[1].count_wanted = true;
}

Output read(const std::string& file) {
    return capture([&] { return read_orthogroups(file); });
}

Gene* gene(int32_t species, const std::string& contig, const std::string& name) {
    auto& contigs = settings.species[static_cast<size_t>(species)].contigs;
    auto c = contigs.find(contig);
    if (c == contigs.end()) return nullptr;
    auto g = c->second.genes.find(name);
    return g == c->second.genes.end() ? nullptr : &g->second;
}

const char* const heading = "Gene\tSpecies\tContig\tStart\tEnd\tStrand\tNote\n";
const char* const rows =
    "g1\tA\tc1\t100\t200\t1\tn1\n"
    "g2\tB\tc9\t5\t50\t-1\tn2\n"
    "gx\tC\tc1\t1\t2\t1\n"  // species not used: passed over, the group goes on
    "g3\tA\tc1\t300\t400\t1\n"
    "g2\tB\tc9\t7\t70\t1\tother\n"  // joins once, keeps its first row
    "\n"
    "\n"
    "gy\tQ\tc1\t1\t1\t1\n"  // a group of passed-over rows only
    "\n"
    "g4\tB\tc9\tabc\t99999999999\t+\n"  // a group of one gene
    "x\t\tc1\n"                         // empty species column: ends the group
    "g1\tA\tc1\t1\t1\t1\n"
    "g4\tB\tc9\t1\t1\t1";

TEST(Orthogroups, GenesGroupsLinksAndTable) {
    TempDir dir;
    set_up();
    write_file(dir.file("q.txt"), std::string(heading) + rows);
    Output output = read(dir.file("q.txt"));
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out,
              "Orthogroups processed: 3  Orthologous pairs written: 4\n"
              "Contigs, genes and pairs collected per species:\n"
              "c:   1/1    g:     2/2      p:     3/3       A\n"
              "c:   1/1    g:     2/2      p:     3/3       B\n");
    EXPECT_EQ(output.err, "0    \r");

    Gene* g1 = gene(0, "c1", "g1");
    Gene* g2 = gene(1, "c9", "g2");
    Gene* g3 = gene(0, "c1", "g3");
    Gene* g4 = gene(1, "c9", "g4");
    ASSERT_TRUE(g1 && g2 && g3 && g4);
    EXPECT_EQ(gene(2, "c1", "gx"), nullptr);
    EXPECT_EQ(settings.gene_map.find("gx"), nullptr);
    EXPECT_EQ(settings.gene_map.find("g1"), g1);
    EXPECT_EQ(g1->contig, &settings.species[0].contigs.at("c1"));
    EXPECT_EQ(g2->species, 1);
    EXPECT_EQ(g1->start, 100);  // the first row's values stay
    EXPECT_EQ(g2->end, 50);
    EXPECT_EQ(g2->strand, -1);
    EXPECT_EQ(g2->fields.texts(), Names({"g2", "B", "c9", "5", "50", "-1", "n2", ""}));
    EXPECT_EQ(g4->start, 0);  // no integer
    EXPECT_EQ(g4->end, 0);    // out of range
    EXPECT_EQ(g4->strand, 0);

    EXPECT_EQ(pair_partners(g1, 1), Names({"g2", "g4"}));
    EXPECT_EQ(pair_partners(g1, 0), Names({"g3"}));  // genes of one species are linked too
    EXPECT_EQ(pair_partners(g2, 0), Names({"g1", "g3"}));
    EXPECT_EQ(pair_partners(g4, 0), Names({"g1"}));

    // Every used species gets the layout with the virtual count column.
    for (int s = 0; s < 2; ++s) {
        const Species& species = settings.species[static_cast<size_t>(s)];
        EXPECT_EQ(species.column_names,
                  Names({"Gene", "Species", "Contig", "Start", "End", "Strand", "Note", "#"}));
        EXPECT_EQ(species.column_field, std::vector<int32_t>({1, 0, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(species.field_column, std::vector<int32_t>({1, 0, 2, 3, 4, 5, 6, 7}));
    }
    EXPECT_TRUE(settings.species[2].column_names.empty());

    // The paralog count lands in the count column of the species that wants it.
    settings.species[0].count_wanted = false;
    set_paralog_counts();
    EXPECT_EQ(g1->fields.size(), 7u + 1u);
    EXPECT_EQ(g1->fields[7], "");  // species A does not want the count
    EXPECT_EQ(g2->fields[7], "");  // no paralogs
}

TEST(Orthogroups, HeadingsThatFail) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"Species\tGene\tContig\tStart\tEnd\nA\tg1\tc1\t1\t2\n", "Strand"},
        {"", "Species"},
        {"\nA\tg1\tc1\t1\t2\t1\n", "Species"},
        {"\"Species\"\tGene\tContig\tStart\tEnd\tStrand\n", "Species"},  // quotes are not removed
        {"Species\tGene\t\tContig\tStart\tEnd\tStrand\n", "Contig"},  // the heading ends at an empty column
    };
    for (const Case& c : cases) {
        TempDir dir;
        set_up();
        write_file(dir.file("q.txt"), c.text);
        Output output = read(dir.file("q.txt"));
        EXPECT_FALSE(output.result);
        EXPECT_EQ(output.out, std::string("Required field '") + c.field + "' of  is absent in " +
                                  dir.file("q.txt") + "\n");
        EXPECT_TRUE(settings.species[0].column_names.empty());
        EXPECT_TRUE(settings.species[0].contigs.empty());
    }
    TempDir dir;
    set_up();
    expect_open_failures(read, dir.file("none.txt"), dir.path.string());
}

TEST(Orthogroups, LaterFiles) {
    TempDir dir;
    set_up();
    write_file(dir.file("q1.txt"), std::string(heading) + "g1\tA\tc1\t1\t2\t1\ng2\tB\tc9\t3\t4\t1\n");
    write_file(dir.file("q2.txt"),
               std::string(heading) + "g2\tB\tc9\t8\t9\t1\ng1\tA\tc1\t8\t9\t1\ng5\tB\tc9\t1\t2\t1\n");
    write_file(dir.file("q3.txt"), "Species\tGene\tContig\tStart\tEnd\tStrand\nA\tg7\tc1\t1\t2\t1\n");
    ASSERT_TRUE(read(dir.file("q1.txt")).result);
    settings.list_either = true;
    settings.log_genes = true;
    gene(0, "c1", "g1")->trace = true;
    Output second = read(dir.file("q2.txt"));
    ASSERT_TRUE(second.result);
    // The pair seen before is neither linked nor counted again; the listing shows the new ones.
    EXPECT_NE(second.out.find("Orthogroups processed: 1  Orthologous pairs written: 2\n"), std::string::npos);
    EXPECT_EQ(second.err, "A\tg1\tB\tg5\n");
    EXPECT_EQ(second.out.substr(0, 6), "0    \r");  // the listing sends the counter to standard output
    EXPECT_EQ(gene(1, "c9", "g2")->start, 3);
    EXPECT_EQ(pair_partners(gene(0, "c1", "g1"), 1), Names({"g2", "g5"}));
    EXPECT_EQ(settings.species[0].column_names.size(), 16u);  // each file appends its layout

    Output third = read(dir.file("q3.txt"));
    EXPECT_FALSE(third.result);
    EXPECT_EQ(third.out, "Inconsistent heading in " + dir.file("q3.txt") + "\n");
    EXPECT_EQ(settings.species[0].column_names.size(), 16u);
    EXPECT_EQ(settings.gene_map.find("g7"), nullptr);
}

TEST(Orthogroups, HeadingAsLastLineAndQuietRun) {
    TempDir dir;
    set_up();
    settings.species[1].count_wanted = false;
    write_file(dir.file("q.txt"), "Species\tGene\tContig\tStart\tEnd\tStrand");
    Output output = read(dir.file("q.txt"));
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out,
              "Orthogroups processed: 0  Orthologous pairs written: 0\n"
              "Contigs, genes and pairs collected per species:\n"
              "c:   0/0    g:     0/0      p:     0/0       A\n"
              "c:   0/0    g:     0/0      p:     0/0       B\n");
    EXPECT_EQ(settings.species[1].column_names.size(), 6u);  // no count column wanted

    set_up();
    settings.console_level = 3;
    write_file(dir.file("q.txt"), std::string(heading) + rows);
    output = read(dir.file("q.txt"));
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out + output.err, "");
    EXPECT_EQ(pair_partners(gene(0, "c1", "g1"), 1), Names({"g2", "g4"}));

    // Lines ending in a carriage return and a line feed: the same heading, rows and groups.
    set_up();
    write_file(dir.file("q.txt"), "Gene\tSpecies\tContig\tStart\tEnd\tStrand\r\n"
                                  "g1\tA\tc1\t1\t2\t-1\r\ng2\tB\tc9\t3\t4\t1\r\n\r\ng3\tA\tc1\t5\t6\t1\r\n");
    output = read(dir.file("q.txt"));
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out.substr(0, output.out.find('\n')),
              "Orthogroups processed: 2  Orthologous pairs written: 1");
    ASSERT_NE(gene(0, "c1", "g1"), nullptr);
    EXPECT_EQ(gene(0, "c1", "g1")->strand, -1);
    EXPECT_EQ(gene(0, "c1", "g1")->fields[5], "-1");
    EXPECT_EQ(pair_partners(gene(0, "c1", "g1"), 1), Names({"g2"}));
}

}  // namespace
