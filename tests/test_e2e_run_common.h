// Shared by the end-to-end runs: the fixture runs with their hand-derived
// result files, and a fresh copy of the fixtures to run in.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace run_fixture {

struct FixtureRun {
    const char* name;
    const char* config;
    const char* options;
    const char* expected;  // result file
    int selected;
};

// Every mode: the standard form with I and J and missing groups; in mode H
// also the one-line form with a taxon target and repeat mode.
inline const FixtureRun runs[] = {
    {"standard", "h_standard.ini", "", "expected_standard.txt", 4},
    {"pairwise", "none_standard.ini", "", "expected_standard.txt", 4},
    {"clusters", "c_standard.ini", "", "expected_standard.txt", 4},
    {"orthogroups", "q_standard.ini", "", "expected_standard.txt", 4},
    {"matrix_both_ways", "a_standard.ini", "", "expected_standard.txt", 4},
    {"matrix_forward", "w_standard.ini", "", "expected_standard.txt", 4},
    {"one_line", "h_oneline.ini", "", "expected_oneline.txt", 4},
    {"repeat", "h_repeat.ini", "-C1", "expected_repeat.txt", 6},
    {"repeat_same_groups", "h_accept.ini", "-C1", "expected_accept.txt", 4},
};

inline const FixtureRun& find(const std::string& name) {
    for (const FixtureRun& run : runs)
        if (name == run.name) return run;
    std::abort();
}

// A copy of the fixture folder, so that the programs write their result there.
struct Folder {
    test_util::TempDir dir;
    Folder() {
        std::filesystem::copy(test_util::source_file("tests/fixtures/run"), dir.path,
                              std::filesystem::copy_options::recursive);
    }
    std::string path() const { return dir.path.string(); }
    std::string expected(const FixtureRun& run) const { return test_util::read_file(dir.file(run.expected)); }
    std::string result() const { return test_util::read_file(dir.file("result.txt")); }
};

inline std::string command(const std::string& program, const FixtureRun& run) {
    return program + " -G0 " + run.options + " " + run.config + " result.txt";
}

inline std::string summary(int selected) {
    return std::string(34, ' ') + "\nA candidate genes selected: " + std::to_string(selected) + "\n\n";
}

inline const char* statistics =
    "\nA in total: 2 contigs, 4 genes.\nWith several genes: 1 contigs, 3 genes.\n";

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline size_t count_of(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

}  // namespace run_fixture
