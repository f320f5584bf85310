// Whole runs in the cluster, orthogroup and matrix modes (C, Q, A, W): the
// reading announcements, the readers' summaries and tables, re-ranking, the
// paralog count column in the result file, and the exit code 2 of a file
// that a reader refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_util.h"

namespace {

using test_util::read_file;
using test_util::run_in;
using test_util::blanks;
using test_util::erase;
using test_util::RunResult;
using test_util::TempDir;
using test_util::write_file;


// A and B are used (B is the IN target), C is not: its names are passed over.
std::string config(const std::string& mode, const std::string& data) {
    // The data text is spliced in unchanged and "[fields]" follows it directly, so each caller's
    // data must end in a newline. The species are listed as A, B, C, and the two ADD lines ask for
    // A's gene and # and then B's gene, which gives the heading "gene\t#\tgene" that every result
    // check below expects.
    return "[mode]\n" + mode + "\n[data]\n" + data +
           "[fields]\nprot\ngene\ncontig\nstart\nend\nstrand\n#\n[species]\nA\nB\nC\n"
           "[predicate]\nSET\tWIT=0\nIN\tB\t-NO\nADD\tA\tgene,#\nADD\tB\tgene\n";
}

// Writes the inputs of every mode into one folder; each test's data section decides which of them
// a run reads, and the rest lie unused.
void write_genomes(const TempDir& dir) {
    const std::string heading = "prot\tgene\tcontig\tstart\tend\tstrand\n";
    std::filesystem::create_directory(dir.file("info"));
    std::filesystem::create_directory(dir.file("mat"));
    // A has three genes on two contigs and B two genes on one; these totals are the right-hand
    // numbers of the "c:" and "g:" columns in the reader summaries (A 2 and 3, B 1 and 2).
    write_file(dir.file("info/A.txt"),
               heading + "pA1\tgA1\tc1\t100\t200\t1\npA2\tgA2\tc1\t300\t400\t1\npA3\tgA3\tc2\t1\t50\t-1\n");
    write_file(dir.file("info/B.txt"), heading + "pB1\tgB1\tk1\t10\t20\t1\npB2\tgB2\tk1\t30\t40\t1\n");
    write_file(dir.file("info/C.txt"), heading + "pC1\tgC1\tm1\t10\t20\t1\n");
    // The quoted second heading field and the protein name pA1 among gene names both appear in
    // clusters1. A blank line splits it into two clusters, and the second holds only A's names,
    // gA2 twice.
    write_file(dir.file("clusters1.txt"), "Cl\t\"prot\"\nx\tpA1\nx\tgB1\nx\tgC1\n\nx\tgA2\nx\tpA1\nx\tgA2\n");
    // A heading of one column and a single cluster: xx is in no info file, and gB2 and gA3 are the
    // cluster's pair.
    write_file(dir.file("clusters2.txt"), "prot\nxx\ngB2\ngA3\n");
    // Here the second column holds the species, not a protein, and a blank line closes the first
    // orthogroup; gC1's place differs from info/C.txt, but C is not read.
    write_file(
        dir.file("groups.txt"),
        "gene\tprot\tcontig\tstart\tend\tstrand\n"
        "gA1\tA\tc1\t100\t200\t1\ngB1\tB\tk1\t10\t20\t1\ngC1\tC\tm1\t1\t2\t1\ngA2\tA\tc1\t300\t400\t1\n\n"
        "gA3\tA\tc2\t1\t50\t-1\ngB2\tB\tk1\t30\t40\t1\n");
    write_file(dir.file("mat/A.txt"),
               "pA1\tgB1\t50\t1e-20\n"
               "gA1\tgB2\t40\t1e-10\n"
               "pA2\tgA1\t30\t1e-8\n"
               "gA3\tgB2\t99\t1e-2\n"  // above the limit of the predicate
               "gA3\tgC1\t10\t1e-9\n"  // C is not read
               "\tgB1\t1\t1\n");
    // The reverse links of B; the W run below reads only A's matrix.
    write_file(dir.file("mat/B.txt"), "gB1\tpA1\t60\t1e-25\ngB2\tgA3\t70\t1e-30\n");
}

// Standard output from the first announcement of homology data to the statistics.
std::string reading_part(const RunResult& run, const std::string& first) {
    // The end marker is searched from the start of the output, not from begin, so an end before
    // begin must be caught below.
    size_t begin = run.out.find(first);
    size_t end = run.out.find("\nA in total:");
    // When a marker is missing, the whole output is returned, so the caller's EXPECT_EQ fails and
    // shows all of it.
    if (begin == std::string::npos || end == std::string::npos || end < begin) return run.out;
    return run.out.substr(begin, end - begin);
}

TEST(E2eMatrix, ClusterMode) {
    TempDir dir;
    write_genomes(dir);
    // The two C lines are read in the order given, and each announcement below follows that order.
    write_file(dir.file("config.ini"), config("C", "I\tinfo/*.txt\nC\tclusters1.txt\nC\tclusters2.txt\n"));
    RunResult run = run_in(dir.path.string(), test_util::lite());
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // The counts add up from file to file: after clusters2.txt, A's pairs go from 1/1 to 1/2 and
    // B's from 1/1 to 2/2, while the contig and gene columns stay as they were.
    EXPECT_EQ(reading_part(run, "\nReading clusters"),
              "\nReading clusters from clusters1.txt ...\n"
              "Clusters read: 2, processed: 2\n"
              "Orthologous pair read: 2\n"
              "Contigs, genes and pairs collected per species:\n"
              "c:   1/2    g:     2/3      p:     1/1       A\n"
              "c:   1/1    g:     2/2      p:     1/1       B\n"
              "\nReading clusters from clusters2.txt ...\n"
              "Clusters read: 1, processed: 1\n"
              "Orthologous pair read: 1\n"
              "Contigs, genes and pairs collected per species:\n"
              "c:   1/2    g:     2/3      p:     1/2       A\n"
              "c:   1/1    g:     2/2      p:     2/2       B\n");
    // Two progress counters, each "0" padded to five characters and ended by a carriage return, so
    // each one writes over the last in place: 2 × 6 = 12 characters.
    EXPECT_EQ(run.err.substr(0, 12), "0    \r0    \r");
    // gA1 has one paralog, gA2, from the second cluster of the first file.
    EXPECT_EQ(read_file(dir.file("result.txt")), "gene\t#\tgene\ngA1\t1\tgB1\ngA3\t\tgB2\n");
}

TEST(E2eMatrix, OrthogroupMode) {
    TempDir dir;
    write_genomes(dir);
    // No info files are named, so the contig, start, end and strand columns of groups.txt are the
    // only position data in this run.
    write_file(dir.file("config.ini"), config("Q", "Q\tgroups.txt\n"));
    RunResult run = run_in(dir.path.string(), test_util::lite());
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(reading_part(run, "\nReading orthogroups"),
              "\nReading orthogroups from groups.txt ...\n"
              "Orthogroups processed: 2  Orthologous pairs written: 4\n"
              "Contigs, genes and pairs collected per species:\n"
              "c:   1/2    g:     2/3      p:     2/3       A\n"
              "c:   1/1    g:     2/2      p:     3/3       B\n");
    // Unlike ClusterMode, gA2 gets a row of its own: groups.txt puts it in the same orthogroup as
    // gB1.
    EXPECT_EQ(read_file(dir.file("result.txt")), "gene\t#\tgene\ngA1\t1\tgB1\ngA2\t1\tgB1\ngA3\t\tgB2\n");
}

TEST(E2eMatrix, MatrixModes) {
    TempDir dir;
    write_genomes(dir);
    write_file(dir.file("config.ini"), config("A", "I\tinfo/*.txt\nA\tmat/*.txt\n"));
    RunResult run = run_in(dir.path.string(), test_util::lite() + " -I1");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(reading_part(run, "Reading gene similarity"),
              "Reading gene similarity matrix mat/A.txt ..." + blanks + "Field 1 error in line 6\n" + erase +
                  "      3.0  err=2\n"
                  "Reading gene similarity matrix mat/B.txt ..." +
                  blanks + erase +
                  "      1.0\n"
                  "Re-ranking homologs... done.\n");
    EXPECT_EQ(read_file(dir.file("result.txt")), "gene\t#\tgene\ngA1\t1\tgB1\ngA3\t\tgB2\n");

    // Symmetric links without a rank mode: the readers' ranks stay, nothing is re-ranked.
    run = run_in(dir.path.string(), test_util::lite() + " -Q2");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(reading_part(run, "Reading gene similarity"),
              "Reading gene similarity matrix mat/A.txt ..." + blanks + erase + "      3.0  err=2\n"
              "Reading gene similarity matrix mat/B.txt ..." + blanks + erase + "      1.0\n");

    // Without symmetric links: no reverse links, no re-ranking; only A's matrix is needed.
    write_file(dir.file("config.ini"), config("W", "I\tinfo/*.txt\nA\tmat/*.txt\n"));
    run = run_in(dir.path.string(), test_util::lite() + " -I1 -Q2");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(reading_part(run, "Reading gene similarity"),
              "Reading gene similarity matrix mat/A.txt ..." + blanks + erase + "      3.0  err=2\n");
    // gA1's # column is empty in this mode, where mode A gave it 1, and the row of gA3 is missing.
    EXPECT_EQ(read_file(dir.file("result.txt")), "gene\t#\tgene\ngA1\t\tgB1\n");
}

TEST(E2eMatrix, RefusedFilesEndWithCode2) {
    struct Case {
        const char* mode;
        const char* data;
        const char* file;
        const char* text;  // nullptr: the file is removed
        std::string message;
        const char* error;
    };
    // Each case breaks one input of an otherwise sound folder: a clusters2.txt heading that the
    // reader refuses, a second orthogroup file whose heading order differs from groups.txt, an
    // orthogroup file without strand, and a missing matrix of B.
    const Case table[] = {
        {"C", "I\tinfo/*.txt\nC\tclusters1.txt\nC\tclusters2.txt\n", "clusters2.txt",
         "gene\t\tprot\nx\tpA1\n",
         "\nReading clusters from clusters2.txt ...\nCan't find prot field in clusters2.txt\n",
         "Data file error: clusters2.txt\n"},
        {"Q", "Q\tgroups.txt\nQ\tgroups2.txt\n", "groups2.txt", "prot\tgene\tcontig\tstart\tend\tstrand\n",
         "\nReading orthogroups from groups2.txt ...\nInconsistent heading in groups2.txt\n",
         "Data file error: groups2.txt\n"},
        {"Q", "Q\tgroups2.txt\n", "groups2.txt", "prot\tgene\tcontig\tstart\tend\n",
         "\nReading orthogroups from groups2.txt ...\nRequired field 'strand' of  is absent in groups2.txt\n",
         "Data file error: groups2.txt\n"},
        {"A", "I\tinfo/*.txt\nA\tmat/*.txt\n", "mat/B.txt", nullptr,
         "Reading gene similarity matrix mat/B.txt ..." + std::string(9, ' ') + "Can't open mat/B.txt\n",
         "Error in matrix file: mat/B.txt\n"},
    };
    // Each case gets a new TempDir, so a file broken by one case never reaches the next.
    for (const Case& c : table) {
        TempDir dir;
        write_genomes(dir);
        if (c.text != nullptr) write_file(dir.file(c.file), c.text);
        else std::filesystem::remove(dir.file(c.file));
        write_file(dir.file("config.ini"), config(c.mode, c.data));
        RunResult run = run_in(dir.path.string(), test_util::lite() + " -Q2");
        EXPECT_EQ(run.exit_code, 2) << c.file;
        // Without this guard, an output shorter than the message would make substr throw
        // std::out_of_range instead of failing the check.
        ASSERT_GE(run.out.size(), c.message.size());
        EXPECT_EQ(run.out.substr(run.out.size() - c.message.size()), c.message) << run.out;
        EXPECT_EQ(run.err.substr(run.err.size() - std::string(c.error).size()), c.error) << run.err;
        // A refused file leaves the result file empty.
        EXPECT_EQ(read_file(dir.file("result.txt")), "");
    }
}

}  // namespace
