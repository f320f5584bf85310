// The reading order of the data files by mode, its announcements and error
// lines, and the logging set-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/driver.h"
#include "reader_fixture.h"
#include "test_util.h"

namespace {

using reader_fixture::capture;
using reader_fixture::Output;
using test_util::blanks;
using test_util::erase;
using test_util::TempDir;
using test_util::write_file;

const std::string block = "id\tgene\tcontig\tstart\tend\tstrand";

// Starts the reader fixture with the given species and six fields, and points every data file into
// the temporary folder: gene info files become folder/<species>.info, homolog files
// folder/hom_<stem>.txt and paralog files folder/par_<stem>.txt. The aliases repeat the field
// names, so a file whose heading is the block line matches every field.
void set_up(const TempDir& dir, const std::vector<std::string>& names) {
    reader_fixture::start(names, 6);
    settings.field_names = {"id", "gene", "contig", "start", "end", "strand"};
    settings.field_aliases = settings.field_names;
    settings.field_count = 6;
    const std::string folder = dir.path.string() + "/";
    settings.info_prefix = folder;
    settings.info_suffix = ".info";
    settings.homology_prefix = folder + "hom_";
    settings.homology_suffix = ".txt";
    settings.paralog_prefix = folder + "par_";
    settings.paralog_suffix = ".txt";
}

// Runs read_data_files under capture, so the test sees its result together with what it wrote to
// standard output and standard error.
Output read_all() {
    return capture([] { return read_data_files(); });
}

// Mode H: species A, B, C with gene information and pair files.
void set_up_mode_h(const TempDir& dir) {
    // Each species' info file holds the heading and one gene: protein p<name>, gene g<name>,
    // contig c, start 1, end 2, strand 1.
    set_up(dir, {"A", "B", "C"});
    settings.gene_info_files = true;
    for (Species& species : settings.species) {
        species.used = true;
        write_file(dir.file(species.name + ".info"),
                   block + "\n" + "p" + species.name + "\tg" + species.name + "\tc\t1\t2\t1\n");
    }
    // A and B need homologs and paralogs, while C only wants a count; hom_A links gA to gB, hom_B
    // links gB to gC, and all three paralog files are empty.
    settings.species[0].homologs_needed = settings.species[0].paralogs_needed = true;
    settings.species[1].homologs_needed = settings.species[1].paralogs_needed = true;
    settings.species[2].count_wanted = true;
    write_file(dir.file("hom_A.txt"), "gA\tgB\n");
    write_file(dir.file("hom_B.txt"), "gB\tgC\n");
    write_file(dir.file("par_A.txt"), "");
    write_file(dir.file("par_B.txt"), "");
    write_file(dir.file("par_C.txt"), "");
}

// The announcement and tally expected for each of the three info files that set_up_mode_h writes,
// in species order A, B, C.
std::string info_lines(const TempDir& dir) {
    std::string text;
    for (const char* name : {"A", "B", "C"})
        text += "Reading gene info file " + dir.file(std::string(name) + ".info") +
                " ...\nLines read: 3  genes: 1  proteins: 1  contigs: 1  c1: 1  c2: 0\n";
    return text;
}

// With the homolog key the pair files are announced as homologs; each announcement is padded with
// blanks and then erased before the count is printed.
TEST(ReadingOrder, ModeHWithHomologKey) {
    TempDir dir;
    set_up_mode_h(dir);
    settings.homolog_key = true;
    Output output = read_all();
    ASSERT_TRUE(output.result);
    // The reference species' paralogs are not read; C's are, for its count column.
    EXPECT_EQ(output.out, info_lines(dir) + "Reading homologs from " + dir.file("hom_A.txt") + " ..." +
                              blanks + erase +
                              "        1\n"
                              "Reading homologs from " +
                              dir.file("hom_B.txt") + " ..." + blanks + erase +
                              "        1\n"
                              "Reading paralogs from " +
                              dir.file("par_B.txt") + " ..." + blanks + erase +
                              "        0\n"
                              "Reading paralogs from " +
                              dir.file("par_C.txt") + " ..." + blanks + erase + "        0\n");
    // A successful reading writes nothing to standard error.
    EXPECT_EQ(output.err, "");
}

// Without the homolog key the same files are announced as orthologs, and A's paralogs are read
// between A's and B's orthologs; the trailing announcement in the expected text checks that order.
TEST(ReadingOrder, ModeHWithOrthologs) {
    TempDir dir;
    set_up_mode_h(dir);
    Output output = read_all();
    ASSERT_TRUE(output.result);
    // The text ends at the start of the next announcement, so the search also fails if anything
    // else is printed between A's paralogs and B's orthologs.
    const std::string a_lines = "Reading orthologs from " + dir.file("hom_A.txt") + " ..." + blanks +
                                erase + "        1\nReading paralogs from " + dir.file("par_A.txt") + " ..." +
                                blanks + erase + "        0\nReading orthologs from ";
    EXPECT_NE(output.out.find(a_lines), std::string::npos) << output.out;
}

// Console level 3 with par_C missing: the reading fails, standard output keeps only the "Can't
// open" line, and the error line goes to standard error.
TEST(ReadingOrder, ConsoleLevel3KeepsErrorLines) {
    TempDir dir;
    set_up_mode_h(dir);
    settings.console_level = 3;
    std::remove(dir.file("par_C.txt").c_str());
    Output output = read_all();
    EXPECT_FALSE(output.result);
    EXPECT_EQ(output.out, "Can't open " + dir.file("par_C.txt") + "\n");
    EXPECT_EQ(output.err, "Data file error: " + dir.file("par_C.txt") + "\n");
}

// Three separate folders, each with one file missing; every failure makes read_data_files return
// false.
TEST(ReadingOrder, FailingFilesStopTheReading) {
    {
        TempDir dir;
        set_up_mode_h(dir);
        // With B.info missing the reading stops at once, so C.info is never announced.
        std::remove(dir.file("B.info").c_str());
        Output output = read_all();
        EXPECT_FALSE(output.result);
        EXPECT_EQ(output.err, "Gene info file error: " + dir.file("B.info") + "\n");
        EXPECT_EQ(output.out.find("C.info"), std::string::npos);
    }
    {
        TempDir dir;
        set_up_mode_h(dir);
        // With hom_A missing, all three info files are still read first; the announcement's
        // padding is followed by "Can't open" without the erase, and no count is printed.
        std::remove(dir.file("hom_A.txt").c_str());
        Output output = read_all();
        EXPECT_FALSE(output.result);
        const std::string name = dir.file("hom_A.txt");
        EXPECT_EQ(output.out, info_lines(dir) + "Reading orthologs from " + name + " ..." + blanks +
                                  "Can't open " + name + "\n");
        EXPECT_EQ(output.err, "Data file error: " + name + "\n");
    }
    {
        // Several processes: only process 0 prints.
        TempDir dir;
        set_up_mode_h(dir);
        // Rank 1 of two processes prints neither the announcements nor the errors, yet the failure
        // is still reported through the result.
        settings.process_count = 2;
        settings.process_rank = 1;
        std::remove(dir.file("hom_A.txt").c_str());
        Output output = read_all();
        EXPECT_FALSE(output.result);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, "");
    }
}

// Four species, of which only A, B and C are used and only A and B need homologs; each pairwise
// file holds just the doubled heading, so every reading counts zero pairs.
TEST(ReadingOrder, PairwiseFilesWithoutModeLetter) {
    TempDir dir;
    set_up(dir, {"A", "B", "C", "D"});
    for (int s = 0; s < 3; ++s) settings.species[static_cast<size_t>(s)].used = true;
    settings.species[0].homologs_needed = settings.species[1].homologs_needed = true;
    // A pairwise file's heading is the six-field block once for each species of the pair.
    const std::string heading = block + "\t" + block + "\n";
    for (const char* stem : {"A_B", "A_C", "B_C"})
        write_file(dir.file(std::string("hom_") + stem + ".txt"), heading);
    Output output = read_all();
    ASSERT_TRUE(output.result);
    // The summary printed after each pairwise file, with zero pairs and naming the pair's second
    // species.
    auto closing = [](const char* second) {
        return std::string("Homologous pairs read: 0\n") + second +
               " in total: 0 contigs, 0 genes.\nWith enough genes: 0 contigs, 0 genes.\n";
    };
    // B_A is found as A_B, whose second species is B.
    EXPECT_EQ(output.out, "Reading A_B ...\n" + closing("B") + "Reading A_C ...\n" + closing("C") +
                              "Reading B_A ...\n" + closing("B") + "Reading B_C ...\n" + closing("C"));

    // Removing hom_B_C makes the same reading fail, and the error line names the pair stem B_C,
    // not the file path.
    std::remove(dir.file("hom_B_C.txt").c_str());
    output = read_all();
    EXPECT_FALSE(output.result);
    EXPECT_EQ(output.err, "Data file error: B_C\n");
}

// Cluster mode and orthogroup mode differ only in the announcement; neither group file exists.
TEST(ReadingOrder, GroupFileModesAnnounceEachFile) {
    // Missing files: whatever the readers print, the announcement and the error line are the driver's.
    struct Case {
        bool cluster;
        const char* announcement;
    };
    for (const Case& c :
         {Case{true, "\nReading clusters from "}, Case{false, "\nReading orthogroups from "}}) {
        TempDir dir;
        set_up(dir, {"A"});
        settings.homology_mode = false;
        settings.cluster_mode = c.cluster;
        settings.orthogroup_mode = !c.cluster;
        settings.group_files = {dir.file("missing1"), dir.file("missing2")};
        Output output = read_all();
        EXPECT_FALSE(output.result);
        // rfind with position 0 returning 0 means the output starts with the announcement, so
        // nothing is printed before it.
        EXPECT_EQ(output.out.rfind(c.announcement + dir.file("missing1") + " ...\n", 0), 0u) << output.out;
        // Reading stops at the first missing file, so the second group file is never mentioned.
        EXPECT_EQ(output.out.find("missing2"), std::string::npos);
        EXPECT_EQ(output.err, "Data file error: " + dir.file("missing1") + "\n");
    }
}

// The matrix file m_A.txt is never written, so the reading fails right after the announcement and
// its padding.
TEST(ReadingOrder, MatrixModeAnnouncesAndReportsItsFile) {
    TempDir dir;
    set_up(dir, {"A"});
    settings.homology_mode = false;
    settings.matrix_mode = true;
    settings.matrix_prefix = dir.path.string() + "/m_";
    settings.matrix_suffix = ".txt";
    settings.species[0].used = settings.species[0].homologs_needed = true;
    Output output = read_all();
    EXPECT_FALSE(output.result);
    EXPECT_EQ(
        output.out.rfind("Reading gene similarity matrix " + dir.file("m_A.txt") + " ..." + blanks, 0),
        0u);
    EXPECT_EQ(output.err, "Error in matrix file: " + dir.file("m_A.txt") + "\n");
}

// Species A is left unused, so matrix mode reads no file and succeeds; the re-ranking message
// appears only when links are symmetric and the rank mode is 1 or 2, and not for rank mode 0 or
// non-symmetric links.
TEST(ReadingOrder, ReRankingOnlyWithSymmetricLinksAndARankMode) {
    struct Case {
        bool symmetric;
        int32_t rank_mode;
        const char* out;
    };
    const Case table[] = {{true, 1, "Re-ranking homologs... done.\n"},
                          {true, 2, "Re-ranking homologs... done.\n"},
                          {true, 0, ""},
                          {false, 1, ""}};
    for (const Case& c : table) {
        TempDir dir;
        set_up(dir, {"A"});
        settings.homology_mode = false;
        settings.matrix_mode = true;
        settings.symmetric_links = c.symmetric;
        settings.rank_mode = c.rank_mode;
        Output output = read_all();
        EXPECT_TRUE(output.result);
        EXPECT_EQ(output.out, c.out);
    }
}

// Species 0 with contigs c0 to c3, each holding genes g<contig>_0 to g<contig>_6.
void set_up_genome(const TempDir& dir) {
    // Fills species 0 directly, without reading files; gene_map gets each gene under its name and
    // under "p" plus its name, so an item can be found either as a gene or as a protein.
    set_up(dir, {"A"});
    for (int c = 0; c < 4; ++c) {
        std::string contig_name = "c" + std::to_string(c);
        Contig& contig = settings.species[0].contigs[contig_name];
        contig.name = contig_name;
        for (int g = 0; g < 7; ++g) {
            Gene gene;
            gene.name = "g" + std::to_string(c) + "_" + std::to_string(g);
            gene.species = 0;
            gene.contig = &contig;
            // The stored pointer refers to the copy held in the contig, not to the local gene,
            // which goes out of scope after each iteration.
            Gene* stored = &contig.genes.emplace(gene.name, gene).first->second;
            settings.gene_map.try_emplace(gene.name, stored);
            settings.gene_map.try_emplace("p" + gene.name, stored);
        }
    }
}

// Sets the log items and runs set_up_logging under capture; the lambda always returns true, so
// only the captured output and the settings afterwards are checked.
Output log_items(const std::vector<std::string>& items) {
    settings.log_items = items;
    return capture([] {
        set_up_logging();
        return true;
    });
}

// Names of the traced genes of species 0, contig by contig in container order; the expected lists
// in the tests depend on that order.
std::vector<std::string> traced_genes() {
    std::vector<std::string> names;
    for (auto& [contig_name, contig] : settings.species[0].contigs)
        for (auto& [name, gene] : contig.genes)
            if (gene.trace) names.push_back(name);
    return names;
}

// An item "c.g" traces gene g of contig c, and an item "c" alone traces the whole contig;
// log_contig and log_gene end up holding the values of the last item that was read.
TEST(Logging, ContigNumbers) {
    struct Case {
        std::vector<std::string> items;
        std::string err;
        std::vector<std::string> traced;
        int32_t log_contig, log_gene;
    };
    const std::string all_of_c2 =
        "Logging gene g2_0\nLogging gene g2_1\nLogging gene g2_2\nLogging gene g2_3\nLogging gene g2_4\n"
        "Logging gene g2_5\nLogging gene g2_6\n";
    const std::vector<std::string> c2 = {"g2_0", "g2_1", "g2_2", "g2_3", "g2_4", "g2_5", "g2_6"};
    // "2.5" picks contig 2 gene 5; " 1 , 2" reads as contig 1 gene 2 and "3x0" as contig 3 gene 0,
    // so the last item leaves 3 and 0 behind.
    const Case table[] = {{{"2.5"}, "Logging contig #2 gene #5\nLogging gene g2_5\n", {"g2_5"}, 2, 5},
                          {{"2"}, "Logging contig #2\n" + all_of_c2, c2, 2, -1},
                          {{" 1 , 2", "3x0"},
                           "Logging contig #1 gene #2\nLogging gene g1_2\nLogging contig #3 gene #0\n"
                           "Logging gene g3_0\n",
                           {"g1_2", "g3_0"},
                           3,
                           0},
                          {{"4.1", "9"}, "", {}, 0, -1},
                          // Signs and blanks before each number; a gene number out of range reads as -1.
                          {{" +1 . +3", "2.99999999999"},
                           "Logging contig #1 gene #3\nLogging gene g1_3\nLogging contig #2\n" + all_of_c2,
                           [&] {
                               std::vector<std::string> traced = {"g1_3"};
                               traced.insert(traced.end(), c2.begin(), c2.end());
                               return traced;
                           }(),
                           2,
                           -1},
                          // An unreadable number selects the first contig and ends the contig numbers.
                          {{"x", "2.5"},
                           "Logging contig #-1\nLogging gene g0_0\nLogging gene g0_1\nLogging gene g0_2\n"
                           "Logging gene g0_3\nLogging gene g0_4\nLogging gene g0_5\nLogging gene g0_6\n",
                           {"g0_0", "g0_1", "g0_2", "g0_3", "g0_4", "g0_5", "g0_6"},
                           -1,
                           -1}};
    for (const Case& c : table) {
        TempDir dir;
        set_up_genome(dir);
        // Every case starts from a new genome and log_contig 0; the table gives what
        // set_up_logging leaves in it.
        settings.log_contig = 0;
        Output output = log_items(c.items);
        EXPECT_EQ(output.err, c.err) << c.items[0];
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(traced_genes(), c.traced);
        EXPECT_EQ(settings.log_contig, c.log_contig);
        EXPECT_EQ(settings.log_gene, c.log_gene);
    }
}

// With log_contigs, "c3" traces the contig itself and each of its seven genes, while the unknown
// "zz" produces no line at all.
TEST(Logging, ContigNamesGenesAndProteins) {
    TempDir dir;
    set_up_genome(dir);
    settings.log_contigs = true;
    Output output = log_items({"c3", "zz"});
    EXPECT_EQ(output.err,
              "Logging contig c3\nLogging gene g3_0\nLogging gene g3_1\nLogging gene g3_2\n"
              "Logging gene g3_3\nLogging gene g3_4\nLogging gene g3_5\nLogging gene g3_6\n");
    EXPECT_TRUE(settings.species[0].contigs["c3"].trace);

    // The traced list checked below holds only g0_1 and g1_4, so the contig c3 traced earlier is
    // gone in the new genome.
    set_up_genome(dir);
    settings.log_proteins = true;
    // A protein key is reported with its gene as "pg1_4/g1_4", a gene key is reported once, and an
    // item found under neither key gets a "Cannot find" line.
    output = log_items({"pg1_4", "g0_1", "zz"});
    EXPECT_EQ(output.err,
              "Logging protein/gene pg1_4/g1_4\nLogging protein/gene g0_1\n"
              "Cannot find protein/gene zz\n");
    EXPECT_EQ(traced_genes(), (std::vector<std::string>{"g0_1", "g1_4"}));

    // One item looked up as a contig name and in gene_map.
    set_up_genome(dir);
    // With both switches one item is tried both ways: c0 is traced as a contig, and then its
    // lookup in gene_map fails.
    settings.log_contigs = settings.log_genes = true;
    output = log_items({"c0"});
    EXPECT_EQ(output.err.rfind("Logging contig c0\nLogging gene g0_0\n", 0), 0u);
    EXPECT_NE(output.err.find("Logging gene g0_6\nCannot find protein/gene c0\n"), std::string::npos);
}

// With no log switch set, the items trace nothing even when trace_all is on; a switch with no
// items traces nothing either.
TEST(Logging, NothingWithoutSwitchOrItems) {
    TempDir dir;
    set_up_genome(dir);
    settings.trace_all = true;
    EXPECT_EQ(log_items({"g0_1", "c0", "1"}).err, "");
    settings.log_genes = true;
    EXPECT_EQ(log_items({}).err, "");
    EXPECT_TRUE(traced_genes().empty());
}

// Without gene information files the logging set-up comes before any gene
// exists: a gene that the pairwise file creates later is not found and not traced.
TEST(Logging, ModeWithoutLetterFindsNoGeneYet) {
    // Without gene info files, genes only appear while hom_A_B is read, which comes after the
    // logging set-up.
    TempDir dir;
    set_up(dir, {"A", "B"});
    for (Species& species : settings.species) species.used = true;
    settings.species[0].homologs_needed = true;
    settings.log_genes = settings.log_contigs = true;
    settings.log_contig = 0;
    settings.log_items = {"gA", "ca", "0"};
    write_file(dir.file("hom_A_B.txt"),
               block + "\t" + block + "\npA\tgA\tca\t1\t2\t1\tpB\tgB\tcb\t1\t2\t1\n");
    Output output = read_all();
    ASSERT_TRUE(output.result);
    // Every item fails, including the number "0", and log_contig keeps its value.
    EXPECT_EQ(output.err,
              "Cannot find protein/gene gA\nCannot find protein/gene ca\nCannot find protein/gene 0\n");
    EXPECT_EQ(settings.log_contig, 0);
    // The gene exists once the reading is done, but neither it nor its contig is traced.
    Gene* gene = settings.gene_map.find("gA");
    ASSERT_NE(gene, nullptr);
    EXPECT_FALSE(gene->trace);
    EXPECT_FALSE(gene->contig->trace);
}

// With two processes, reading clears every logging and trace switch and sets log_contig and
// log_gene to -1 before any item is looked up, so nothing is printed and no gene is traced.
TEST(Logging, SeveralProcessesClearEverySwitch) {
    TempDir dir;
    set_up_genome(dir);
    settings.homology_mode = false;
    settings.process_count = 2;
    settings.log_genes = settings.log_proteins = settings.trace_all = settings.log_contigs = true;
    settings.trace_source_spans = settings.trace_partner_spans = settings.trace_failed_searches = true;
    settings.log_contig = 0;
    settings.log_gene = 3;
    settings.log_items = {"g0_1", "c0", "1"};
    Output output = read_all();
    EXPECT_TRUE(output.result);
    EXPECT_EQ(output.err, "");
    EXPECT_TRUE(traced_genes().empty());
    EXPECT_FALSE(settings.log_genes || settings.log_proteins || settings.trace_all || settings.log_contigs ||
                 settings.trace_source_spans || settings.trace_partner_spans ||
                 settings.trace_failed_searches);
    EXPECT_EQ(settings.log_contig, -1);
    EXPECT_EQ(settings.log_gene, -1);
}

}  // namespace
