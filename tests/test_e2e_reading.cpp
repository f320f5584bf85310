// Whole runs up to the end of the data reading, in mode H and in the mode
// without a letter: announcements, reader summaries, logging, and the exit
// code 2 of a missing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_util.h"

namespace {

using test_util::run_in;
using test_util::blanks;
using test_util::erase;
using test_util::RunResult;
using test_util::TempDir;
using test_util::write_file;

// The six field names of a gene info heading; the pairwise files below use it twice side by side.
const std::string block = "prot\tgene\tcontig\tstart\tend\tstrand";

std::string config(const std::string& mode, const std::string& data) {
    // The data text must end in a newline, because "[fields]" is appended right after it.
    return "[mode]\n" + mode + "\n[data]\n" + data + "[fields]\nprot\ngene\ncontig\nstart\nend\nstrand\n#\n" +
           "[species]\nA\nB\nC\n[predicate]\nSET\nOVER\tB\nNEXT\nIN\tC\nADD\tA\tgene,#\nADD\tB\tgene\n";
}

// Mode H: A and B are OVER targets (homologs and paralogs), C an IN target (paralogs).
void write_mode_h(const TempDir& dir, const std::string& mode) {
    for (const char* folder : {"info", "hom", "par"}) std::filesystem::create_directory(dir.file(folder));
    // The mode text goes in as it stands and may carry more lines after the letter, as
    // ModeHLoggingAndPairListing passes "HG" with a line of names.
    write_file(dir.file("config.ini"), config(mode, "I\tinfo/*.txt\nO\thom/*.txt\nP\tpar/*.txt\n"));
    write_file(dir.file("info/A.txt"), block +
                                           "\n"
                                           "pA1\tgA1\tc1\t100\t200\t1\n"
                                           "pA1b\tgA1\tc1\t150\t300\t1\n"
                                           "pA2\tgA2\tc1\t400\t500\t-1\n"
                                           "pA1\tgA3\tc2\t1\t50\t1\n");
    write_file(dir.file("info/B.txt"), block + "\npB1\tgB1\tk1\t10\t20\t1\npB2\tgB2\tk1\t30\t40\t-1\n");
    write_file(dir.file("info/C.txt"), block + "\npC1\tgC1\tm1\t10\t20\t1");
    // pB2 is gB2's protein, so the second and third lines name the same two genes, and "unknown"
    // is in no info file; the counter expected for this file is 2.
    write_file(dir.file("hom/A.txt"), "pA1\tgB1\ngA2\tpB2\ngA2\tgB2\nunknown\tgB1\n");
    write_file(dir.file("hom/B.txt"), "gB1\tgC1\n");
    write_file(dir.file("par/A.txt"), "gA1\tgA2\n");
    write_file(dir.file("par/B.txt"), "");
    // A gene paired with itself: the expected counter for this file is 0.
    write_file(dir.file("par/C.txt"), "gC1\tgC1\n");
}

TEST(E2eReading, ModeHAnnouncementsAndSummaries) {
    TempDir dir;
    write_mode_h(dir, "H");
    RunResult run = run_in(dir.path.string(), test_util::lite());
    // The files are read species by species, orthologs then paralogs of each, not in the order of
    // the data lines. C has no orthologs file, so its paralogs come last.
    const std::string expected =
        "Reading gene info file info/A.txt ...\n"
        "Duplicate protein pA1 in line 5\n"
        "Lines read: 6  genes: 3  proteins: 4  contigs: 2  c1: 1  c2: 1  errors: 1\n"
        "Reading gene info file info/B.txt ...\n"
        "Lines read: 4  genes: 2  proteins: 2  contigs: 1  c1: 0  c2: 1\n"
        "Reading gene info file info/C.txt ...\n"
        "Lines read: 2  genes: 1  proteins: 1  contigs: 1  c1: 1  c2: 0\n"
        "Reading orthologs from hom/A.txt ..." +
        blanks + erase +
        "        2\n"
        "Reading paralogs from par/A.txt ..." +
        blanks + erase +
        "        1\n"
        "Reading orthologs from hom/B.txt ..." +
        blanks + erase +
        "        1\n"
        "Reading paralogs from par/B.txt ..." +
        blanks + erase +
        "        0\n"
        "Reading paralogs from par/C.txt ..." +
        blanks + erase + "        0\n";
    // find, not equality, because other output surrounds the reading part.
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.err.find("file error"), std::string::npos) << run.err;
}

TEST(E2eReading, ModeHLoggingAndPairListing) {
    TempDir dir;
    // After the mode letter comes a line of names to log: a protein, a gene and a name that is in
    // no file.
    write_mode_h(dir, "HG\npA1\tgB1\tnone");
    RunResult run = run_in(dir.path.string(), test_util::lite() + " -Q2");
    // rfind with position 0 tests that the error stream starts with these lines: the protein is
    // logged with its gene, the unknown name is reported, and then the listed pair follows,
    // separated by tabs.
    EXPECT_EQ(run.err.rfind("Logging protein/gene pA1/gA1\nLogging protein/gene gB1\n"
                            "Cannot find protein/gene none\nA\tgA1\tB\tgB1\n",
                            0),
              0u)
        << run.err;
    // With the listing on, the counters and closing counts stay on standard output.
    EXPECT_NE(run.out.find("Reading orthologs from hom/A.txt ..." + blanks + erase + "        2\n"),
              std::string::npos)
        << run.out;
}

TEST(E2eReading, ModeHMissingFileEndsWithCode2) {
    TempDir dir;
    write_mode_h(dir, "H");
    // Only par/B.txt is missing, so every other file is read first, and the run ends at
    // par/B.txt's announcement.
    std::filesystem::remove(dir.file("par/B.txt"));
    RunResult run = run_in(dir.path.string(), test_util::lite() + " -Q2");
    EXPECT_EQ(run.exit_code, 2);
    const std::string tail = "Reading paralogs from par/B.txt ..." + blanks + "Can't open par/B.txt\n";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
    EXPECT_EQ(run.err, "Data file error: par/B.txt\n");

    // par/B.txt is still missing; now info/C.txt is gone too. The error of the gene info file
    // comes first, and at console level 3 no "Reading" announcement is printed, though the
    // can't-open line still is.
    std::filesystem::remove(dir.file("info/C.txt"));
    run = run_in(dir.path.string(), test_util::lite() + " -Q3");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out.find("Reading"), std::string::npos);
    EXPECT_NE(run.out.find("Can't open info/C.txt\n"), std::string::npos);
    EXPECT_EQ(run.err, "Gene info file error: info/C.txt\n");
}

TEST(E2eReading, TwoProcessesLogNothingAndPrintOnce) {
    REQUIRE_MPI();
    TempDir dir;
    write_mode_h(dir, "HG\npA1\tgB1");
    // Each check below must hold with two processes: neither the logging nor the pair listing
    // reaches the error stream.
    RunResult run = run_in(dir.path.string(), test_util::mpirun(2) + " -Q2");
    EXPECT_EQ(run.err.find("Logging"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("A\tgA1\tB\tgB1"), std::string::npos) << run.err;
    const std::string announcement = "Reading orthologs from hom/A.txt ..." + blanks + erase + "        2\n";
    size_t first = run.out.find(announcement);
    ASSERT_NE(first, std::string::npos) << run.out;
    // The second search starts just past the first match, so a copy printed by the other process
    // would be found.
    EXPECT_EQ(run.out.find(announcement, first + 1), std::string::npos);
}

// The mode without a letter: pairwise files hom/X_Y.txt.
void write_pairwise(const TempDir& dir) {
    std::filesystem::create_directory(dir.file("hom"));
    write_file(dir.file("config.ini"), config("E", "O\thom/*.txt\n"));
    // Each file name is X_Y, and each line holds X's six fields and then Y's.
    const std::string heading = block + "\t" + block + "\n";
    write_file(dir.file("hom/A_B.txt"), heading +
                                            "a1\tgA1\tc1\t1\t10\t1\tb1\tgB1\tk1\t5\t9\t1\n"
                                            "a2\tgA2\tc1\t20\t30\t-1\tb2\tgB2\tk1\t15\t19\t-1\n");
    // gA1 ends at 11 here and at 10 in A_B.txt; this is the conflict reported while reading A_C.
    write_file(dir.file("hom/C_A.txt"), heading + "c1\tgC1\tm1\t1\t10\t1\ta1\tgA1\tc1\t1\t11\t1\n");
    // C's only gene gives the zero counts of "With enough genes" in the B_C summary.
    write_file(dir.file("hom/B_C.txt"), heading + "b1\tgB1\tk1\t5\t9\t1\tc1\tgC1\tm1\t1\t10\t1");
}

TEST(E2eReading, PairwiseFilesInTheirOrder) {
    TempDir dir;
    write_pairwise(dir);
    RunResult run = run_in(dir.path.string(), test_util::lite() + " -Q1");
    // The files are announced as A_B, A_C, B_A, B_C, so C_A.txt is read under the name A_C and
    // A_B.txt a second time as B_A.
    const std::string expected =
        "Reading A_B ...\n"
        "Homologous pairs read: 2\nB in total: 1 contigs, 2 genes.\nWith enough genes: 1 contigs, 2 genes.\n"
        "Reading A_C ...\n"
        "A[c1] gene gA1 conflict in line 2:\n\t1 10 1\n\t1 11 1\n"
        "Homologous pairs read: 1\nA in total: 1 contigs, 2 genes, 1 errors.\n"
        "With enough genes: 1 contigs, 2 genes.\n"
        "Reading B_A ...\n"
        "Homologous pairs read: 2\nB in total: 1 contigs, 2 genes.\nWith enough genes: 1 contigs, 2 genes.\n"
        "Reading B_C ...\n"
        "Homologous pairs read: 1\nC in total: 1 contigs, 1 genes.\nWith enough genes: 0 contigs, 0 genes.\n";
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out << run.err;

    // At console level 2 the conflict message is left out.
    run = run_in(dir.path.string(), test_util::lite() + " -Q2");
    // The conflict line is dropped at level 2, but the summary still counts the error.
    EXPECT_EQ(run.out.find("conflict"), std::string::npos);
    EXPECT_NE(run.out.find("A in total: 1 contigs, 2 genes, 1 errors.\n"), std::string::npos);
}

TEST(E2eReading, PairwiseFaults) {
    TempDir dir;
    write_pairwise(dir);
    std::filesystem::remove(dir.file("hom/B_C.txt"));
    RunResult run = run_in(dir.path.string(), test_util::lite() + " -Q2");
    EXPECT_EQ(run.exit_code, 2);
    // With B_C.txt removed, the expected message names the reversed file hom/C_B.txt. The driver's
    // error line names the pair, not a file.
    EXPECT_NE(run.out.find("Reading B_C ...\nCan't open hom/C_B.txt\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "Data file error: B_C\n");

    // A second block without a required field ends the run itself, with code 3.
    write_file(dir.file("hom/A_B.txt"), block + "\tprot\tgene\tcontig\tstart\tend\n");
    run = run_in(dir.path.string(), test_util::lite() + " -Q2");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(run.out.find("Reading A_B ...\nRequired field 'strand' of B is absent in hom/A_B.txt\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
}

// The other modes: the announcement before each file and the driver's error
// line for the first file that cannot be read.
TEST(E2eReading, GroupAndMatrixModesStopAtTheFailingFile) {
    struct Case {
        const char* mode;
        const char* data;
        std::string announced;
        const char* error;
    };
    // No groups, matrix or second cluster files are written. The cluster case reads clusters1.txt
    // and fails at clusters2.txt, while the other cases fail at their first file. In the matrix
    // cases, the announcement names mat/A.txt even though no mat folder exists.
    const Case table[] = {
        {"C", "I\tinfo/*.txt\nC\tclusters1.txt\nC\tclusters2.txt\n",
         "\nReading clusters from clusters1.txt ...\n", "Data file error: clusters2.txt\n"},
        {"Q", "Q\tgroups.txt\n", "\nReading orthogroups from groups.txt ...\n",
         "Data file error: groups.txt\n"},
        {"A", "I\tinfo/*.txt\nA\tmat/*.txt\n", "Reading gene similarity matrix mat/A.txt ..." + blanks,
         "Error in matrix file: mat/A.txt\n"},
        {"W", "I\tinfo/*.txt\nA\tmat/*.txt\n", "Reading gene similarity matrix mat/A.txt ..." + blanks,
         "Error in matrix file: mat/A.txt\n"}};
    for (const Case& c : table) {
        TempDir dir;
        std::filesystem::create_directory(dir.file("info"));
        write_file(dir.file("config.ini"), config(c.mode, c.data));
        // Each species gets a one-gene info file so that reading reaches the mode's own files.
        for (const char* name : {"A", "B", "C"})
            write_file(dir.file(std::string("info/") + name + ".txt"),
                       block + "\np" + name + "\tg" + name + "\tc\t1\t2\t1\n");
        write_file(dir.file("clusters1.txt"), "prot\npA\npB\n");
        RunResult run = run_in(dir.path.string(), test_util::lite() + " -Q2");
        EXPECT_EQ(run.exit_code, 2) << c.mode;
        EXPECT_NE(run.out.find(c.announced), std::string::npos) << c.mode << "\n" << run.out;
        // The error line ends the error stream (a reader's progress counter may stand before it).
        const std::string error = c.error;
        // This guards the substr below, which would throw if the error stream were shorter than
        // the expected line.
        ASSERT_GE(run.err.size(), error.size()) << c.mode;
        EXPECT_EQ(run.err.substr(run.err.size() - error.size()), error) << c.mode;
    }
}

}  // namespace
