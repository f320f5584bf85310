// Repeat mode (-C1) through whole runs: every gene starts from an empty
// result, its repetitions list every partner of an enumeration and write a
// block of the gene once; repetitions whose results grow for ever stop at the
// bound with a line that names the gene; an endless evaluation leaves nothing
// for the next one to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_e2e_run_common.h"

namespace {

using run_fixture::count_of;
using run_fixture::lines_of;

const char* heading = "Protein\tGene\tContig\tStart\tEnd\tStrand\tNote\n";
const char* fields = "[fields]\nProtein\nGene\nContig\nStart\nEnd\nStrand\nNote\n";

// A run folder; run() writes the configuration and starts vantrellite with
// -C1, limited in time and in the size of the files it writes, so that a
// repetition without end fails the test instead of hanging it.
struct Folder {
    test_util::TempDir dir;
    void write(const std::string& name, const std::string& text) const { test_util::write_file(dir.file(name), text); }
    test_util::RunResult run(const std::string& config, const std::string& options = "-C1") const {
        write("run.ini", config);
        return test_util::run_in(dir.path.string(), "(ulimit -f 20000; timeout 60 " + test_util::lite() + " -G0 " +
                                                        options + " run.ini result.txt)");
    }
    std::string result() const { return test_util::read_file(dir.file("result.txt")); }
};

// Species A (reference), B and C, taxon *bc of B and C. X has the homologs B1
// and B2 on contig k1, B3 on k2, C1 and C2; Y, after X on its contig, has B1.
struct Partners : Folder {
    Partners() {
        write("info_A.txt", std::string(heading) + "pX\tX\ta1\t100\t200\t1\tx\npY\tY\ta1\t300\t400\t1\tx\n");
        write("info_B.txt", std::string(heading) + "pB1\tB1\tk1\t100\t200\t1\tx\npB2\tB2\tk1\t300\t400\t1\tx\n" +
                                "pB3\tB3\tk2\t100\t200\t1\tx\n");
        write("info_C.txt", std::string(heading) + "pC1\tC1\tm1\t100\t200\t1\tx\npC2\tC2\tm1\t300\t400\t1\tx\n");
        write("hom_A.txt", "X\tB1\nX\tB2\nX\tB3\nX\tC1\nX\tC2\nY\tB1\n");
        for (const char* empty : {"hom_B.txt", "hom_C.txt", "par_A.txt", "par_B.txt", "par_C.txt"}) write(empty, "");
    }
    std::string config(const std::string& predicate) const {
        return "[mode]\nH\n[data]\nInfo\tinfo_*.txt\nOrthologs\thom_*.txt\nParalogs\tpar_*.txt\n" +
               std::string(fields) + "[species]\nA\n*bc\nB\nC\n[predicate]\nSET,0,1000\n" + predicate;
    }
};

std::string selected(const std::string& species, int count) {
    return species + " candidate genes selected: " + std::to_string(count) + "\n";
}

}  // namespace

TEST(E2eRepeat, EnumerationsListEveryPartnerAndEachBlockOnce) {
    struct Case {
        const char* what;
        const char* predicate;
        const char* result;  // after the heading
    } cases[] = {
        {"one search", "IN\tB\t-NO\nADD\tA\tGene\nADD\tB\tGene\n", "X\tB1\nX\tB2\nX\tB3\nY\tB1\n"},
        // B2's block is B1's: it is not written again, and B3 still follows.
        {"blocks that repeat", "IN\tB\t-NO\nADD\tA\tGene\nADD\tB\tContig\n", "X\tk1\nX\tk2\nY\tk1\n"},
        // Each search resumes after its own partner of the previous block. Y
        // starts from X's last result, whose B3 is not its partner.
        {"two searches", "IN\tB\t-NO\nADD\tA\tGene\nADD\tB\tGene\nIN\tC\t-NO\nADD\tA\tGene\nADD\tC\tGene\n",
         "X\tB1\tX\tC1\nX\tB2\tX\tC2\n"},
        {"a taxon", "IN\t*bc\t-NO\nADD\tA\tGene\nADD\t*bc\tGene\n", "X\tB1\nX\tB2\nX\tB3\nX\tC1\nX\tC2\nY\tB1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Partners genome;
        test_util::RunResult outcome = genome.run(genome.config(c.predicate));
        ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
        std::vector<std::string> lines = lines_of(genome.result());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(genome.result().substr(lines[0].size() + 1), c.result);
        EXPECT_NE(outcome.out.find(selected("A", static_cast<int>(lines.size()) - 1)), std::string::npos)
            << outcome.out;
    }
}

// Each of 40 genes runs into a loop that appends without end. The groups it
// appended are dropped with the message, so every gene's evaluation reads
// nothing of the one before and stops as soon as the first one did.
TEST(E2eRepeat, EndlessEvaluationsOfManyGenesEachEndAlike) {
    Folder folder;
    std::string a = heading, b = heading, homologs;
    for (int k = 10; k < 50; ++k) {
        std::string n = std::to_string(k), place = std::to_string(1000 * k) + "\t" + std::to_string(1000 * k + 50);
        a += "pA" + n + "\tA" + n + "\ta1\t" + place + "\t1\tx\n";
        b += "pB" + n + "\tB" + n + "\tb1\t" + place + "\t1\tx\n";
        homologs += "A" + n + "\tB" + n + "\n";
    }
    folder.write("info_A.txt", a);
    folder.write("info_B.txt", b);
    folder.write("hom_A.txt", homologs);
    for (const char* empty : {"hom_B.txt", "par_A.txt", "par_B.txt"}) folder.write(empty, "");
    std::string config = "[mode]\nHV\n[data]\nInfo\tinfo_*.txt\nOrthologs\thom_*.txt\nParalogs\tpar_*.txt\n" +
                         std::string(fields) + "[species]\nA\nB\n[predicate]\nSET\nIN\tB\n:again\nADD\tA\tGene\n" +
                         "GOTO\tagain\n";
    test_util::RunResult outcome = folder.run(config);
    ASSERT_EQ(outcome.exit_code, 0) << outcome.out;
    EXPECT_EQ(count_of(outcome.err, "Runtime error: endless loop at term 3\n"), 40u);
    EXPECT_NE(outcome.out.find(selected("A", 0)), std::string::npos);
    // The trace shows the appended groups: as many for the last gene as for the first.
    ASSERT_NE(outcome.err.find("\nX=A11\n"), std::string::npos);
    ASSERT_NE(outcome.err.find("\nX=A49\n"), std::string::npos);
    std::string first = outcome.err.substr(0, outcome.err.find("\nX=A11\n"));
    std::string last = outcome.err.substr(outcome.err.find("\nX=A49\n"));
    EXPECT_EQ(count_of(first, "Groups["), count_of(last, "Groups["));
    EXPECT_LE(count_of(last, "Groups["), 3u);
}

// Two genes on one contig: the last evaluation of the first, which fails,
// leaves the partner Pva1g00010 that it shares with the second behind. The
// second starts afresh all the same and lists both of its Pva partners, alone
// and in jobs that give the genes to different processes.
TEST(E2eRepeat, EveryGeneStartsFromAnEmptyResult) {
    Folder folder;
    const std::string heading6 = "Protein\tGene\tContig\tStart\tEnd\tStrand\n";
    folder.write("Dmo.tsv", heading6 + "DP1\tDmo1g00010\tchr1\t1000\t2000\t1\nDP2\tDmo1g00020\tchr1\t3000\t4000\t1\n");
    folder.write("Pva.tsv", heading6 + "PP1\tPva1g00010\tc1\t1000\t2000\t1\nPP3\tPva1g00030\tc1\t5000\t6000\t1\n");
    folder.write("Lsi.tsv", heading6 + "LP2\tLsi1g00020\tc1\t1000\t2000\t1\n");
    folder.write("hom_Dmo.tsv", "Dmo1g00010\tPva1g00010\nDmo1g00020\tPva1g00010\nDmo1g00020\tPva1g00030\n"
                                "Dmo1g00020\tLsi1g00020\n");
    for (const char* empty : {"hom_Pva.tsv", "hom_Lsi.tsv", "par_Dmo.tsv", "par_Pva.tsv", "par_Lsi.tsv"})
        folder.write(empty, "");
    folder.write("run.ini", "[mode]\nH I\n[data]\nInfo\t*.tsv\nOrthologs\thom_*.tsv\n[fields]\nProtein\nGene\n"
                            "Contig\nStart\nEnd\nStrand\n[species]\nDmo\nPva\nLsi\n[predicate]\n"
                            "SET\tWIT=0\tRANGE=20K\nIN\tPva\t-NO\nADD\tDmo\tGene\nADD\tPva\tGene\n"
                            "IN\tLsi\t-NO\nADD\tLsi\tGene\n");
    const std::string blocks = "Dmo1g00020\tPva1g00010\tLsi1g00020\n\nDmo1g00020\tPva1g00030\tLsi1g00020\n\n";
    test_util::RunResult alone =
        test_util::run_in(folder.dir.path.string(), test_util::lite() + " -G0 -C1 run.ini result.txt");
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    EXPECT_EQ(folder.result(), "Gene\tGene\tGene\n" + blocks);
    EXPECT_NE(alone.out.find(selected("Dmo", 2)), std::string::npos) << alone.out;

    REQUIRE_MPI();
    for (int processes : {2, 3}) {
        SCOPED_TRACE(std::to_string(processes) + " processes");
        test_util::RunResult job = test_util::run_in(
            folder.dir.path.string(), test_util::mpirun(processes) + " -G0 -C1 run.ini result.txt");
        ASSERT_EQ(job.exit_code, 0) << job.err;
        // The lines without their rank, sorted, are those of the one process.
        std::vector<std::string> lines = lines_of(folder.result()), wanted = lines_of(blocks);
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());
        for (std::string& line : lines) line.erase(line.rfind('\t'));
        std::sort(lines.begin(), lines.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(lines, wanted);
        EXPECT_NE(job.out.find(selected("Dmo", 2)), std::string::npos) << job.out;
    }
}

// A matrix-mode predicate with labels and an OR block whose repetitions go on
// to blocks with new text after evaluations that read only what earlier ones
// read, and then end by themselves: every one of them is written. The
// expected file is the result of the plain path, which repeats each gene until
// a success gives the whole result of an earlier one.
TEST(E2eRepeat, RepetitionsThatEndByThemselvesLoseNoBlock) {
    Folder folder;
    std::filesystem::copy(test_util::source_file("tests/fixtures/repeat"), folder.dir.path,
                          std::filesystem::copy_options::recursive);
    test_util::RunResult outcome = test_util::run_in(
        folder.dir.path.string(), test_util::lite() + " -C1 --B -I2 -G0 config.ini result.txt");
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(folder.result(), test_util::read_file(folder.dir.file("expected.txt")));
    EXPECT_NE(outcome.out.find(selected("Dmo", 204)), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err.find("Runtime error: repetitions"), std::string::npos);
}

// Two predicates whose results grow with every repetition on the generated
// genomes of three species, so that no result comes back: each gene that the
// first evaluation selects is repeated until its results hold the bound of
// groups, and then stopped with a line that names it. Its blocks are written
// once each, and the genes selected are those selected without -C1.
TEST(E2eRepeat, RepetitionsWhoseResultsGrowStopAtTheBoundWithALine) {
    Folder folder;
    test_util::RunResult generated =
        test_util::run_in(folder.dir.path.string(), "python3 " + test_util::source_file("examples/generate.py") +
                                                         " --out data --species 3 --genes 12 --chromosomes 1"
                                                         " --seed 20261215");
    ASSERT_EQ(generated.exit_code, 0) << generated.err;
    struct Case {
        const char* what;
        const char* predicate;
        int blocks;   // with -C1
        int stopped;  // genes stopped at the bound
    } cases[] = {
        // The IN Lsil reads the Lsil groups of the last evaluation at growing
        // places, resuming from them or failing by turns: the first blocks stay
        // the same while the result grows.
        {"a search in an OVER body",
         "SET\tRANGE=20K\nOVER\tPvar\t-NO\nIN2\tPvar\tfound\nADD\tDmor\nIN\tLsil\nADD\tLsil\nNEXT\n:found\nADD\tPvar\n",
         3, 1},
        // Every read yields the reference gene, whose search fails: the loop
        // turns once per group of the last result, so each result is one
        // group longer, and the blocks differ until the result is longer than
        // the columns of a line.
        {"a search in a loop", "SET\tWIT=0\nIN\tPvar\t-alone\nADD\tDmor\tGene\n:alone\nADD\tDmor\tGene\nIN\tPvar\t-alone\n"
                               "ADD\tDmor\tGene\nADD\tDmor\tGene\n",
         2587, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string config = std::string("[mode]\nH O M J\n[data]\nOrthologs\tdata/orthologs/*.tsv\n") +
                             "Paralogs\tdata/paralogs/*.tsv\nInfo\tdata/info/*.tsv\n[fields]\nProtein\nGene\n" +
                             "Contig\nStart\nEnd\nStrand\nProduct\n[species]\nDmor\nPvar\nLsil\n[predicate]\n" +
                             c.predicate;
        // The blocks of each gene, by the ID columns that end their lines: the
        // gene's name and the line's number in its block.
        auto blocks_by_gene = [](const std::string& result) {
            std::map<std::string, std::vector<std::string>> blocks;
            for (const std::string& line : lines_of(result.substr(result.find('\n') + 1))) {
                size_t number = line.rfind('\t'), gene = line.rfind('\t', number - 1);
                std::vector<std::string>& list = blocks[line.substr(gene + 1, number - gene - 1)];
                // A block begins with its line 0; a line before any is kept as a block of its own.
                if (line.substr(number + 1) == "0" || list.empty()) list.emplace_back();
                list.back() += line + "\n";
            }
            return blocks;
        };
        test_util::RunResult once = folder.run(config, "");
        ASSERT_EQ(once.exit_code, 0) << once.err;
        auto selected_once = blocks_by_gene(folder.result());
        test_util::RunResult repeated = folder.run(config);
        ASSERT_EQ(repeated.exit_code, 0) << repeated.err;
        auto blocks = blocks_by_gene(folder.result());
        int written = 0;
        for (const auto& [gene, list] : blocks) {
            SCOPED_TRACE(gene);
            EXPECT_TRUE(selected_once.count(gene));
            EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());
            written += static_cast<int>(list.size());
        }
        EXPECT_EQ(blocks.size(), selected_once.size());
        EXPECT_EQ(written, c.blocks);
        EXPECT_NE(repeated.out.find(selected("Dmor", c.blocks)), std::string::npos) << repeated.out;
        // One line for each gene stopped, naming a gene that was selected.
        const std::string words = "Runtime error: repetitions of gene ";
        EXPECT_EQ(count_of(repeated.err, words), static_cast<size_t>(c.stopped));
        for (size_t at = repeated.err.find(words); at != std::string::npos; at = repeated.err.find(words, at + 1)) {
            size_t begin = at + words.size(), end = repeated.err.find('\n', begin);
            std::string line = repeated.err.substr(begin, end - begin);
            EXPECT_TRUE(selected_once.count(line.substr(0, line.find(' ')))) << line;
            EXPECT_NE(line.find(" stopped after "), std::string::npos) << line;
        }
    }
}
