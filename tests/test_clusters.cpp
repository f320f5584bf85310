// The cluster reader: key column, cluster boundaries, names passed over, the
// summary with the per-species table, the listing and the progress counter.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/readers.h"
#include "reader_fixture.h"
#include "test_util.h"

namespace {

using reader_fixture::add_gene;
using reader_fixture::capture;
using reader_fixture::expect_open_failures;
using reader_fixture::Names;
using reader_fixture::Output;
using reader_fixture::pair_partners;
using test_util::TempDir;
using test_util::write_file;

// Species A (reference), B and C used, D not used.
void set_up() {
    reader_fixture::start({"A", "B", "C", "D"});
    settings.field_names = {"ID", "Gene", "Contig", "Start", "End", "Strand"};
    settings.field_aliases = settings.field_names;
    for (int s = 0; s < 3; ++s) settings.species[static_cast<size_t>(s)].used = true;
}

Output read(const std::string& file) {
    return capture([&] { return read_clusters(file); });
}

// Genes of a small genome set; the cluster file below is read against them.
struct Genome {
    Gene *a1, *a2, *a3, *b1, *b2, *c1, *d1;
    Genome() {
        a1 = add_gene(0, "ca", "a1");
        a2 = add_gene(0, "ca", "a2");
        a3 = add_gene(0, "cb", "a3");
        b1 = add_gene(1, "x", "b1", "pb1");
        b2 = add_gene(1, "x", "b2");
        c1 = add_gene(2, "y", "c1");
        d1 = add_gene(3, "z", "d1");
    }
};

const char* const cluster_file =
    "Cluster\t\"ID\"\n"
    "k1\ta1\n"
    "k1\tb1\n"
    "k1\tpb1\n"  // b1 again, by its protein identifier
    "\tc1\n"     // empty first column: ends the cluster, c1 unused
    "k2\tc1\n"
    "k2\ta2\n"
    "k2\tzz\n"  // not in gene_map
    "k2\td1\n"  // species not used
    "\n"
    "\n"  // an empty cluster
    "k4\tb1\n"
    "k4\ta1\n"  // linked already: read, not processed
    "k4\n"      // ends before the key column
    "k5\ta3\n"
    "k5\tb2\n"
    "k5\ta3";  // last line without a line end

TEST(Clusters, BoundariesLinksSummaryAndTable) {
    TempDir dir;
    set_up();
    Genome g;
    write_file(dir.file("c.txt"), cluster_file);
    Output output = read(dir.file("c.txt"));
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out,
              "Clusters read: 5, processed: 3\n"
              "Orthologous pair read: 3\n"
              "Contigs, genes and pairs collected per species:\n"
              "c:   1/2    g:     2/3      p:     2/3       A\n"
              "c:   1/1    g:     2/2      p:     2/2       B\n"
              "c:   0/1    g:     0/1      p:     0/1       C\n");
    EXPECT_EQ(output.err, "0    \r");
    EXPECT_EQ(pair_partners(g.a1, 1), Names({"b1"}));
    EXPECT_EQ(pair_partners(g.b1, 0), Names({"a1"}));
    EXPECT_TRUE(list_toward(*g.b1, 1).empty());  // no link to itself
    EXPECT_EQ(pair_partners(g.c1, 0), Names({"a2"}));
    EXPECT_EQ(pair_partners(g.a2, 2), Names({"c1"}));
    EXPECT_EQ(pair_partners(g.a3, 1), Names({"b2"}));
    EXPECT_TRUE(list_toward(*g.a3, 0).empty());
    EXPECT_TRUE(list_toward(*g.d1, 0).empty());
    EXPECT_TRUE(list_toward(*g.a2, 3).empty());
    // The table leaves standard output left-aligned.
    EXPECT_TRUE(std::cout.flags() & std::ios::left);
}

TEST(Clusters, SecondFileLinksNothingAgain) {
    TempDir dir;
    set_up();
    Genome g;
    write_file(dir.file("c1.txt"), "ID\na1\nb1\nc1\n");
    write_file(dir.file("c2.txt"), "ID\nc1\nb1\n\na1\n");
    ASSERT_TRUE(read(dir.file("c1.txt")).result);
    Output second = read(dir.file("c2.txt"));
    ASSERT_TRUE(second.result);
    EXPECT_EQ(second.out.substr(0, second.out.find("Contigs")),
              "Clusters read: 2, processed: 0\nOrthologous pair read: 0\n");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(pair_partners(g.b1, 2), Names({"c1"}));
    // The reference row counts links to every other used species.
    EXPECT_NE(second.out.find("c:   1/2    g:     2/3      p:     2/2       A\n"), std::string::npos);
}

TEST(Clusters, HeadingKeyColumn) {
    struct Case {
        const char* heading;
        const char* row;  // a row naming a1 and b1 in some column
        bool linked;
    };
    const Case cases[] = {
        {"\"\tID\n", "x\ta1\nx\tb1\n", true},     // a lone quote is not unquoted
        {"\"ID\tID\n", "x\ta1\nx\tb1\n", true},   // "ID without the closing quote is no key
        {"\"ID\"\tX\n", "a1\tq\nb1\tq\n", true},  // the first column, unquoted
        {"ID\n", "\"a1\"\n\"b1\"\n", false},      // row texts are never unquoted
        {"A\tB\tID\tC\n", "1\t2\ta1\n1\t2\tb1\n", true},
        {"A\tB\tID\n", "1\t\ta1\n1\t2\tb1\n", false},  // an empty column before the key ends a cluster
        {"ID\r\n", "a1\r\nb1\r\n", true},                // carriage returns at the line ends are removed
        {"ID\r\n", "a1\r\n\r\nb1\r\n", false},          // so a line of a carriage return ends a cluster
    };
    for (const Case& c : cases) {
        TempDir dir;
        set_up();
        Genome g;
        write_file(dir.file("c.txt"), std::string(c.heading) + c.row);
        Output output = read(dir.file("c.txt"));
        ASSERT_TRUE(output.result) << c.heading;
        EXPECT_EQ(!list_toward(*g.a1, 1).empty(), c.linked) << c.heading;
    }
}

TEST(Clusters, FilesThatFail) {
    const char* const headings[] = {"X\t\tID\na1\n", "\nID\na1\n", "", "A\tB\n", "\"ID\n"};
    for (const char* heading : headings) {
        TempDir dir;
        set_up();
        write_file(dir.file("c.txt"), heading);
        Output output = read(dir.file("c.txt"));
        EXPECT_FALSE(output.result);
        EXPECT_EQ(output.out, "Can't find ID field in " + dir.file("c.txt") + "\n") << heading;
    }
    TempDir dir;
    set_up();
    settings.console_level = 3;
    expect_open_failures(read, dir.file("none.txt"), dir.path.string());
}

TEST(Clusters, HeadingAsLastLine) {
    TempDir dir;
    set_up();
    Genome g;
    write_file(dir.file("c.txt"), "ID");
    Output output = read(dir.file("c.txt"));
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out.substr(0, output.out.find("c:")),
              "Clusters read: 0, processed: 0\nOrthologous pair read: 0\n"
              "Contigs, genes and pairs collected per species:\n");
    EXPECT_NE(output.out.find("c:   0/1    g:     0/1      p:     0/0       C\n"), std::string::npos);
}

TEST(Clusters, PairListing) {
    TempDir dir;
    set_up();
    Genome g;
    settings.log_genes = true;
    g.a1->trace = true;
    g.b1->trace = true;
    write_file(dir.file("c.txt"), "ID\na1\npb1\nc1\n");
    Output both = read(dir.file("c.txt"));
    ASSERT_TRUE(both.result);
    EXPECT_EQ(both.err, "A\ta1\ta1\tB\tb1\tpb1\n");
    // With the listing on, the counter goes to standard output.
    EXPECT_EQ(both.out.substr(0, 6), "0    \r");

    set_up();
    Genome h;
    settings.log_contig = 0;
    settings.list_either = true;
    h.c1->trace = true;
    write_file(dir.file("c.txt"), "ID\na1\npb1\nc1\n");
    EXPECT_EQ(read(dir.file("c.txt")).err, "A\ta1\ta1\tC\tc1\tc1\nB\tb1\tpb1\tC\tc1\tc1\n");
}

TEST(Clusters, ProgressCounterEveryTenThousandPairs) {
    TempDir dir;
    set_up();
    std::string text = "ID\n";
    for (int k = 0; k < 142; ++k) {  // 10011 pairs
        add_gene(k % 3, "c", "g" + std::to_string(k));
        text += "g" + std::to_string(k) + "\n";
    }
    write_file(dir.file("c.txt"), text);
    Output output = read(dir.file("c.txt"));
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.err, "0    \r10000    \r");
    EXPECT_NE(output.out.find("Orthologous pair read: 10011\n"), std::string::npos);
}

TEST(Clusters, QuietLevelsAndOtherProcesses) {
    for (int variant = 0; variant < 2; ++variant) {
        TempDir dir;
        set_up();
        Genome g;
        if (variant == 0) settings.console_level = 3;
        else settings.process_rank = 1, settings.process_count = 2;
        write_file(dir.file("c.txt"), cluster_file);
        Output output = read(dir.file("c.txt"));
        ASSERT_TRUE(output.result);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, "");
        EXPECT_EQ(pair_partners(g.a1, 1), Names({"b1"}));
        EXPECT_EQ(pair_partners(g.a3, 1), Names({"b2"}));
    }
}

// What a gene holds after reading: its partners per list in order, and whether
// its lists, its list of lists and its link index have room to spare.
struct HeldLinks {
    std::vector<std::pair<int32_t, Names>> lists;
    bool spare_room = false;
    size_t indexed = 0, table = 0;  // partners in the link index, its size

    bool operator==(const HeldLinks&) const = default;
};

std::map<std::string, HeldLinks> held_links() {
    std::map<std::string, HeldLinks> held;
    for (const Species& species : settings.species)
        for (const auto& [contig_name, contig] : species.contigs)
            for (const auto& [name, gene] : contig.genes) {
                HeldLinks& h = held[name];
                h.spare_room = gene.links.capacity() != gene.links.size();
                for (const SpeciesLinks& entry : gene.links) {
                    Names partners;
                    for (const HomologLink& link : entry.list) partners.push_back(link.partner->name);
                    h.lists.emplace_back(entry.species, partners);
                    h.spare_room = h.spare_room || entry.list.capacity() != entry.list.size() || entry.list.empty();
                }
                if (gene.link_index.index != nullptr) {
                    h.indexed = gene.link_index.index->count;
                    h.table = gene.link_index.index->slots.size();
                }
            }
    return held;
}

// Clusters large enough for indexed lists, genes named by gene and protein, in
// two clusters (pairs linked already) and of an unused species: the reader,
// which makes each list's room from the cluster's size, holds the links that
// adding them one by one gives, in their order, with no room to spare.
TEST(Clusters, LinksAsAddedOneByOneWithoutSpareRoom) {
    std::mt19937 random(7);
    std::vector<Names> clusters;
    const int genes = 400;
    for (size_t size : {300, 150, 3, 1, 40, 200, 2}) {
        Names cluster;
        for (size_t k = 0; k < size; ++k) {
            const unsigned gene = random() % genes;
            cluster.push_back((random() % 4 == 0 ? "p" : "g") + std::to_string(gene));
        }
        clusters.push_back(cluster);
    }
    auto genome = [&] {
        set_up();
        for (int k = 0; k < genes; ++k)
            add_gene(k % 10 == 9 ? 3 : k % 3, "c" + std::to_string(k % 5), "g" + std::to_string(k),
                     "p" + std::to_string(k));
    };

    TempDir dir;
    std::string text = "ID\n";
    for (const Names& cluster : clusters) {
        for (const std::string& name : cluster) text += name + "\n";
        text += "\n";
    }
    write_file(dir.file("c.txt"), text);
    genome();
    ASSERT_TRUE(read(dir.file("c.txt")).result);
    const std::map<std::string, HeldLinks> reserved = held_links();

    genome();
    for (const Names& cluster : clusters)
        for (size_t a = 0; a < cluster.size(); ++a)
            for (size_t b = a + 1; b < cluster.size(); ++b) {
                Gene* first = reader_fixture::gene_of(cluster[a]);
                Gene* second = reader_fixture::gene_of(cluster[b]);
                if (first->species == 3 || second->species == 3 || first == second) continue;
                if (not_yet_linked(first, second)) link_both_ways(first, second);
            }
    std::map<std::string, HeldLinks> plain = held_links();
    size_t indexed_genes = 0;
    for (auto& [name, h] : plain) {
        // Lists grown link by link keep spare room; the reader's must not.
        h.spare_room = false;
        indexed_genes += h.indexed > 0 ? 1 : 0;
    }
    EXPECT_GT(indexed_genes, 0u);
    EXPECT_TRUE(reserved == plain);
    for (const auto& [name, h] : reserved) {
        const auto& other = plain.at(name);
        EXPECT_FALSE(h.spare_room) << name;
        EXPECT_EQ(h.lists, other.lists) << name;
        EXPECT_EQ(h.indexed, other.indexed) << name;
        EXPECT_EQ(h.table, other.table) << name;
    }
}

}  // namespace
