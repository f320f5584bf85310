// The evaluation trace of a whole run: mode letter V traces every reference
// gene, and the error stream carries the trace alone.
#include <gtest/gtest.h>

#include "test_e2e_run_common.h"

TEST(E2eTrace, EveryGeneTracedWithModeV) {
    run_fixture::Folder folder;
    std::string config = test_util::read_file(folder.dir.file("h_standard.ini"));
    size_t mode = config.find("\nHIJ\n");
    ASSERT_NE(mode, std::string::npos);
    config.replace(mode, 5, "\nHIJV\n");
    test_util::write_file(folder.dir.file("traced.ini"), config);
    test_util::RunResult result =
        test_util::run_in(folder.path(), test_util::lite() + " -G0 traced.ini result.txt");
    ASSERT_EQ(result.exit_code, 0) << result.err << result.out;
    EXPECT_EQ(result.err,
              test_util::read_file(test_util::source_file("tests/fixtures/trace/e2e_standard_trace.txt")));
}
