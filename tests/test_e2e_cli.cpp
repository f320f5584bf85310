// The usage text and the command-line errors through the three programs.
#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using test_util::run_in;

// Builds the exact stderr text expected for a help request; the program name and an optional
// suffix after the version are spliced into the banner, so one helper serves every program and
// launch form. With an empty suffix the heading line ends right after the version.
std::string usage_text(const std::string& program, const std::string& banner_suffix) {
    // The doubled percent sign is expected verbatim, since this is plain string concatenation with
    // no formatting step.
    return "\nSynteny and homology analysis utility (v6.31)" + banner_suffix +
           "\n\n Usage: " + program + " [options] [%param=value...] [config] [outfile]\n"
           " Options (case-insensitive):\n"
           " -B  : use backcheck in all IN, IN2, OVER operations irrespective of config\n"
           "--B  : do not use backcheck in all IN, IN2, OVER operations irrespective of config\n"
           " -Cn : 0=break on first X' homolog found, 1=find all homologs [0]\n"
           " -Gn : step of gene number output [10]\n"
           " -In : 0=no ranks in matrices, 1=integer ranks, 2=float ranks [0]\n"
           " -L  : treat all operations IN as LIN irrespective of config\n"
           " -LL : treat all operations IN as LLIN irrespective of config\n"
           " -N  : do not use MPI parallelization\n"
           " -Qn : console output level 0=max, 1=no err prot, 2=no spp&predicate, 3=min [0]\n"
           " -R  : treat all operations IN as RIN irrespective of config\n"
           " -RR : treat all operations IN as RRIN irrespective of config\n"
           " -X  : irrespective of config, output only reference gene and its homolog(s) found\n"
           "--X  : irrespective of config, also output witnesses\n"
           "param  : any case-sensitive name (use prefix %% in batch files)\n"
           "value  : can be integer, float or string.\n"
           "config : (path)name of the configuration file, see User's Manual [config.ini]\n"
           "outfile: (path)name of the result file [result.txt]\n";
}

TEST(CommandLineRun, UsageAndErrorsOfTheLiteProgram) {
    test_util::TempDir dir;
    // A lone "-?" is a help request: it succeeds, leaves stdout empty and prints the usage to
    // stderr.
    auto help = run_in(dir.path.string(), test_util::lite() + " -?");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out, "");
    EXPECT_EQ(help.err, usage_text(test_util::lite(), ""));

    // exec -a sets argv[0] to "tools/prog.exe", and the usage must name "prog", so the directory
    // and extension are dropped; "/help" is checked as a second help spelling.
    auto shown_name = run_in(dir.path.string(), "bash -c 'exec -a tools/prog.exe " + test_util::lite() + " /help'");
    EXPECT_EQ(shown_name.exit_code, 0);
    EXPECT_EQ(shown_name.err, usage_text("prog", ""));

    // Help counts only as the sole argument: after another option, "-?" is reported as an invalid
    // option and the exit code is 1.
    auto option = run_in(dir.path.string(), test_util::lite() + " -Q1 -?");
    EXPECT_EQ(option.exit_code, 1);
    EXPECT_EQ(option.err, "Invalid command line option: -?\n");

    // A parameter without "=value" is rejected with exit code 1.
    auto parameter = run_in(dir.path.string(), test_util::lite() + " %a");
    EXPECT_EQ(parameter.exit_code, 1);
    EXPECT_EQ(parameter.err, "Invalid command line parameter: %a\n");
}

TEST(CommandLineRun, ThirtyTwoBitProgramPrintsTheSameUsage) {
    REQUIRE_SYNTENY();
    test_util::TempDir dir;
    auto small = run_in(dir.path.string(), test_util::synteny_command() + " -?");
    EXPECT_EQ(small.exit_code, 0);
    // The usage names synteny_program() and not synteny_command(), so the launching command never
    // shows up in the text.
    EXPECT_EQ(small.err, usage_text(test_util::synteny_program(), ""));
    auto bad = run_in(dir.path.string(), test_util::synteny_command() + " %a");
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.err, "Invalid command line parameter: %a\n");
}

TEST(CommandLineRun, MpiBannerOnlyInAJobOfSeveralProcesses) {
    REQUIRE_MPI();
    test_util::TempDir dir;
    auto alone = run_in(dir.path.string(), test_util::mpi_program() + " -?");
    EXPECT_EQ(alone.exit_code, 0);
    // A lone process prints no MPI mark in the banner.
    EXPECT_EQ(alone.err, usage_text(test_util::mpi_program(), ""));

    auto job = run_in(dir.path.string(), test_util::mpirun(2) + " -?");
    EXPECT_EQ(job.exit_code, 0);
    // With two processes the banner gains " MPI*2", and the exact match means the usage appears
    // only once in the job's stderr.
    EXPECT_EQ(job.err, usage_text(test_util::mpi_program(), " MPI*2"));

    // Every process reports a bad parameter and ends at once, so the launcher may stop the others
    // before they print: at least one message, and the job fails.
    auto bad = run_in(dir.path.string(), test_util::mpirun(2) + " %a");
    EXPECT_NE(bad.exit_code, 0);
    EXPECT_NE(bad.err.find("Invalid command line parameter: %a\n"), std::string::npos);
}

}  // namespace
