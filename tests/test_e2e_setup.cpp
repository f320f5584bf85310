// Run set-up through the programs: configuration errors, the result file and
// the console report up to the data reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <vector>

#include "test_e2e_run_common.h"
#include "test_util.h"

namespace {

using test_util::run_in;

// Data files are not there: the run stops in the data reading after the report.
const std::string good_config =
    "; demo\n[mode]\nH O\n[data]\nhomology\thom/*.txt\ninfo\tinfo/*.txt\n"
    "[fields]\nProtein\tID\nGene\nContig\nStart\nEnd\nStrand\n"
    "[species]\nA\nB\nC\nD\n*pair\nB\nC\n"
    "[predicate]\nSET,%w,20K\tEVAL=1e-20\nIN\tB\t-miss\nOVER,,,,1.5\t*pair\nADD\tB\tGene,Start\nNEXT\n"
    "ADD\tA\n:miss\n";

std::string banner(const std::string& suffix, const std::string& arguments) {
    return "\nSynteny and homology analysis utility (v6.31)" + suffix + "\n\n arguments:" + arguments +
           "\n\nTaxa: 2  Species: 4  Mode: H O\n";
}

const std::string blank16(16, ' ');
const std::string listing =
    "*[4]: A B C D\n*pair[2]: B C\n"
    "\nThe predicate (scenario) consists of 6 terms:\n"
    "  0  SET \t" + blank16 + "   1       3 20000  0 10.000 0.001  1.0e-20 0.000  1  1\n"
    "  1  IN \tB               " + "   2 YES   3 20000  0 10.000 0.001  1.0e-20 0.000  1  1\n"
    "  2  OVER \t*pair           " + "   3   5   3 20000  0  1.500 0.001  1.0e-20 0.000  1  1\n"
    "  3  ADD \tB               " + "   4       Fields: Gene,Start\n"
    "  4  NEXT \t" + blank16 + "   2    \n"
    "  5  ADD \tA               " + " YES       Fields: Protein,Gene,Contig,Start,End,Strand\n"
    "\nMaximum 2 gene(s) per line: B A\n\n"
    "1 unneeded species removed: D\n";

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(E2eSetup, ConfigurationErrorsLeaveTheResultFileAlone) {
    test_util::TempDir dir;
    const std::string old_result = "old result\r\nkept\n";
    test_util::write_file(dir.file("result.txt"), old_result);

    auto missing = run_in(dir.path.string(), test_util::lite());
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(missing.err, "Can't open config.ini\nConfig file error.\n");
    EXPECT_EQ(missing.out, "");

    test_util::write_file(dir.file("bad.ini"), good_config + "BOR\nBAND\n");
    auto bad = run_in(dir.path.string(), test_util::lite() + " -Q1 %w=3 bad.ini result.txt");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err, "Predicate error: overlapped AND/OR not allowed in line 31\nConfig file error.\n");
    EXPECT_EQ(bad.out, "");

    test_util::write_file(dir.file("few.ini"), "[mode]\nH\n[data]\nhomology\th/*.t\ninfo\ti/*.t\n");
    auto few = run_in(dir.path.string(), test_util::lite() + " few.ini");
    EXPECT_EQ(few.exit_code, 2);
    EXPECT_EQ(few.err, "At least 6 fields are needed in [fields].\nConfig file error.\n");

    EXPECT_EQ(test_util::read_file(dir.file("result.txt")), old_result);
}

TEST(E2eSetup, UnwritableResultFileEndsBeforeTheReport) {
    test_util::TempDir dir;
    test_util::write_file(dir.file("config.ini"), good_config);
    auto run = run_in(dir.path.string(), test_util::lite() + " %w=3 config.ini nodir/out.txt");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err, "Can't open nodir/out.txt\n");
    EXPECT_EQ(run.out, "");
}

TEST(E2eSetup, ReportListingsAndLevels) {
    test_util::TempDir dir;
    test_util::write_file(dir.file("config.ini"), good_config);
    test_util::write_file(dir.file("result.txt"), "old\n");

    auto full = run_in(dir.path.string(), test_util::lite() + " -Q1 %w=3 config.ini result.txt");
    const std::string expected = banner("", " -Q1 %w=3 config.ini result.txt") + listing;
    EXPECT_TRUE(starts_with(full.out, expected)) << full.out;
    EXPECT_EQ(full.err.find("Config file error."), std::string::npos) << full.err;
    // The result file was opened and truncated before the data reading.
    EXPECT_EQ(test_util::read_file(dir.file("result.txt")), "");

    for (const char* level : {"-Q2", "-q3", "-Q7"}) {
        auto quiet = run_in(dir.path.string(), test_util::lite() + " %w=3 " + level);
        const std::string head = banner("", std::string(" %w=3 ") + level);
        EXPECT_TRUE(starts_with(quiet.out, head)) << level << quiet.out;
        EXPECT_EQ(quiet.out.find("The predicate"), std::string::npos) << level;
        EXPECT_EQ(quiet.out.find("Maximum"), std::string::npos) << level;
        EXPECT_EQ(quiet.out.find("unneeded"), std::string::npos) << level;
    }

    // No arguments: the arguments line stands alone and the default files are used.
    std::filesystem::remove(dir.file("result.txt"));
    std::string fixed_config = good_config;
    fixed_config.replace(fixed_config.find("%w"), 2, "3");
    test_util::write_file(dir.file("config.ini"), fixed_config);
    auto plain = run_in(dir.path.string(), test_util::lite());
    EXPECT_TRUE(starts_with(plain.out, "\nSynteny and homology analysis utility (v6.31)\n\n arguments:\n\n"))
        << plain.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("result.txt")));
}

TEST(E2eSetup, ThirtyTwoBitProgramPrintsTheSameReport) {
    REQUIRE_SYNTENY();
    test_util::TempDir dir;
    test_util::write_file(dir.file("config.ini"), good_config);
    auto run = run_in(dir.path.string(), test_util::synteny_command() + " -Q1 %w=3 config.ini result.txt");
    EXPECT_TRUE(starts_with(run.out, banner("", " -Q1 %w=3 config.ini result.txt") + listing)) << run.out;
}

TEST(E2eSetup, JobOfSeveralProcessesReportsOnce) {
    REQUIRE_MPI();
    test_util::TempDir dir;
    test_util::write_file(dir.file("config.ini"), good_config);
    test_util::write_file(dir.file("result.txt"), "old\n");
    auto run = run_in(dir.path.string(), test_util::mpirun(2) + " -Q1 %w=3 config.ini result.txt");
    const std::string expected = banner(" MPI*2", " -Q1 %w=3 config.ini result.txt") + listing;
    EXPECT_TRUE(starts_with(run.out, expected)) << run.out;
    EXPECT_EQ(run.out.find("Synteny and homology", 10), std::string::npos);
    EXPECT_EQ(test_util::read_file(dir.file("result.txt")), "");

    test_util::write_file(dir.file("bad.ini"), "[mode]\n[data]\n");
    auto bad = run_in(dir.path.string(), test_util::mpirun(2) + " bad.ini result.txt");
    EXPECT_NE(bad.exit_code, 0);
    EXPECT_NE(bad.err.find("No [mode] section in line 2\nConfig file error.\n"), std::string::npos)
        << bad.err;
    EXPECT_EQ(bad.err.find("Config file error.", bad.err.find("Config file error.") + 1), std::string::npos);
}

// Every file of a folder with its bytes, and every link with its target.
std::map<std::string, std::string> folder_files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_symlink()) files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) files[name] = test_util::read_file(entry.path());
    }
    return files;
}

// A result file that names an input of the run, in any spelling, through
// links, or not yet there, ends the run before it is opened: exit code 3, one
// line naming both, every file and link as it was (a dangling link still
// dangles). A file the run does not read may be the result file.
void check_inputs_kept(const std::string& program, bool job) {
    namespace fs = std::filesystem;
    struct Case {
        const char* config;
        const char* result;  // as given on the command line
        const char* input;   // as the run names it; empty: no input, the run completes
        void (*prepare)(const fs::path& folder);
        bool alone = false;  // left out of the MPI job, which repeats a missing input and the dangling link
    };
    const Case cases[] = {
        {"h_standard.ini", "h_standard.ini", "h_standard.ini", nullptr},
        {"h_standard.ini", "./h_standard.ini", "h_standard.ini", nullptr},
        {"h_standard.ini", "info_B.txt", "info_B.txt", nullptr},
        {"h_standard.ini", "sub/../hom_A.txt", "hom_A.txt",
         [](const fs::path& folder) { fs::create_directory(folder / "sub"); }},
        {"h_standard.ini", "linked.txt", "par_B.txt",
         [](const fs::path& folder) { fs::create_symlink("par_B.txt", folder / "linked.txt"); }},
        {"c_standard.ini", "hard.txt", "clusters.txt",
         [](const fs::path& folder) { fs::create_hard_link(folder / "clusters.txt", folder / "hard.txt"); }},
        {"q_standard.ini", "orthogroups.txt", "orthogroups.txt", nullptr},
        {"a_standard.ini", "mat_B.txt", "mat_B.txt", nullptr},
        {"none_standard.ini", "pair_A_B.txt", "pair_A_B.txt", nullptr},
        // Only the reversed name exists: the reader opens that one.
        {"none_standard.ini", "pair_B_A.txt", "pair_B_A.txt",
         [](const fs::path& folder) { fs::rename(folder / "pair_A_B.txt", folder / "pair_B_A.txt"); }},
        // A result created under the name the reader tries first would be read in its place.
        {"none_standard.ini", "pair_A_B.txt", "pair_A_B.txt",
         [](const fs::path& folder) { fs::rename(folder / "pair_A_B.txt", folder / "pair_B_A.txt"); }},
        // C is in no search: its gene table is not read.
        {"h_standard.ini", "info_C.txt", "", nullptr},
        // An input that is missing counts too: created, the result file would be read as it.
        {"h_standard.ini", "hom_A.txt", "hom_A.txt", [](const fs::path& folder) { fs::remove(folder / "hom_A.txt"); }},
        {"c_standard.ini", "clusters.txt", "clusters.txt",
         [](const fs::path& folder) { fs::remove(folder / "clusters.txt"); }, true},
        {"h_standard.ini", "./x/../hom_A.txt", "hom_A.txt",
         [](const fs::path& folder) {
             fs::remove(folder / "hom_A.txt");
             fs::create_directory(folder / "x");
         },
         true},
        // A dangling link by the path it names: the pairwise name tried first.
        {"none_standard.ini", "out.txt", "pair_A_B.txt",
         [](const fs::path& folder) {
             fs::rename(folder / "pair_A_B.txt", folder / "pair_B_A.txt");
             fs::create_symlink("pair_A_B.txt", folder / "out.txt");
         }},
        // A chain of links, each relative target taken from its link's folder.
        {"h_standard.ini", "sub/out.txt", "par_B.txt",
         [](const fs::path& folder) {
             fs::remove(folder / "par_B.txt");
             fs::create_directory(folder / "sub");
             fs::create_symlink("../hop.txt", folder / "sub/out.txt");
             fs::create_symlink("par_B.txt", folder / "hop.txt");
         },
         true},
        // Neither pairwise name exists: the reader would try the reversed one too.
        {"none_standard.ini", "pair_B_A.txt", "pair_B_A.txt",
         [](const fs::path& folder) { fs::remove(folder / "pair_A_B.txt"); }, true},
    };
    for (const Case& c : cases) {
        if (job && c.alone) continue;
        SCOPED_TRACE(std::string(c.config) + " " + c.result);
        run_fixture::Folder folder;
        if (c.prepare != nullptr) c.prepare(folder.dir.path);
        const auto before = folder_files(folder.path());
        auto run = run_in(folder.path(), program + " -G0 " + c.config + " " + c.result);
        if (*c.input == '\0') {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.exit_code, 3);
        const std::string message =
            std::string("Result file ") + c.result + " would overwrite the input file " + c.input + "\n";
        EXPECT_EQ(run_fixture::count_of(run.err, message), 1u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(folder_files(folder.path()) == before);
    }
}

TEST(E2eSetup, ResultFileThatNamesAnInputEndsTheRun) { check_inputs_kept(test_util::lite(), false); }

TEST(E2eSetup, ResultFileThatNamesAnInputEndsEveryProcess) {
    REQUIRE_MPI();
    check_inputs_kept(test_util::mpirun(2), true);
}

// The lines of a result file with the last column cut off and sorted: the
// blocks of a job's processes follow in no fixed order, each line ends in its
// rank, and the heading in MPI.
std::vector<std::string> without_ranks(const std::string& text) {
    std::vector<std::string> lines = run_fixture::lines_of(text);
    for (std::string& line : lines) line.erase(std::min(line.rfind('\t'), line.size()));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A result file given as a link is written through: a link to the full device
// ends the run with exit code 3 and the name as given, the device kept; the
// file that a link names (from the link's folder) gets what the plain path
// gets, and the link stays. A job leaves no lock file.
void check_linked_result(const std::string& program, bool job) {
    namespace fs = std::filesystem;
    const std::string command = program + " -G0 h_standard.ini ";
    run_fixture::Folder plain;
    const auto expected = run_in(plain.path(), command + "result.txt");
    ASSERT_EQ(expected.exit_code, 0) << expected.err;

    run_fixture::Folder folder;
    const fs::path root = folder.dir.path;
    fs::create_symlink("/dev/full", root / "full.txt");
    const auto full = run_in(folder.path(), command + "full.txt");
    EXPECT_EQ(full.exit_code, 3);
    EXPECT_EQ(run_fixture::count_of(full.err, "Can't write full.txt\n"), 1u) << full.err;
    EXPECT_EQ(full.out.find("Completed OK."), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(root / "full.txt"));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    for (const auto& entry : fs::directory_iterator(root)) EXPECT_NE(entry.path().extension(), ".lock");

    fs::create_directory(root / "kept");
    fs::create_directory(root / "out");
    test_util::write_file((root / "kept/target.txt").string(), std::string(5000, 'x'));
    fs::create_symlink("../kept/target.txt", root / "out/result.txt");
    const auto linked = run_in(folder.path(), command + "out/result.txt");
    ASSERT_EQ(linked.exit_code, 0) << linked.err;
    ASSERT_TRUE(fs::is_symlink(root / "out/result.txt"));
    EXPECT_EQ(fs::read_symlink(root / "out/result.txt"), "../kept/target.txt");
    const std::string result = test_util::read_file((root / "kept/target.txt").string());
    if (job) EXPECT_EQ(without_ranks(result), without_ranks(plain.result()));
    else EXPECT_EQ(result, plain.result());
    for (const char* sub : {"out", "kept"})
        EXPECT_EQ(std::distance(fs::directory_iterator(root / sub), fs::directory_iterator()), 1) << sub;
}

TEST(E2eSetup, LinkedResultFileIsWrittenThrough) { check_linked_result(test_util::lite(), false); }

TEST(E2eSetup, LinkedResultFileIsWrittenThroughByAJob) {
    REQUIRE_MPI();
    check_linked_result(test_util::mpirun(2), true);
}

}  // namespace
