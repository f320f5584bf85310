// The User's Manual (docs/manual.md) against the program: every configuration
// it marks as runnable runs on examples/data through vantrellite and writes the
// lines the manual shows, the usage text it quotes is the program's, and every
// keyword, mode letter and [data] key the program accepts is named in it.
//
// Markers in the manual (fenced blocks, by their info string):
//   ```ini run=NAME [ARGS...]   a configuration, run from examples/ with the ARGS
//   ```text result=NAME         lines of NAME's result file, in order
//   ```text stdout=NAME         lines of NAME's standard output, in order
//   ```text stderr=NAME         lines of NAME's error stream, in order
//   ```text usage               lines of the usage text, in order
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "config/settings.h"
#include "test_util.h"

namespace {

struct Block {
    std::vector<std::string> info;  // the words after the opening fence
    std::vector<std::string> lines;
    int line = 0;                   // of the opening fence in the manual
};

std::string manual_text() { return test_util::read_file(test_util::source_file("docs/manual.md")); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::vector<Block> fenced_blocks(const std::string& text) {
    std::vector<Block> blocks;
    bool inside = false;
    int number = 0;
    for (const std::string& line : split_lines(text)) {
        ++number;
        if (!inside && line.rfind("```", 0) == 0) {
            blocks.push_back(Block{words_of(line.substr(3)), {}, number});
            inside = true;
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside) {
            blocks.back().lines.push_back(line);
        }
    }
    EXPECT_FALSE(inside) << "a fenced block of the manual is not closed";
    return blocks;
}

// The value of a "key=value" word of a block's info string, or "".
std::string marker(const Block& block, const std::string& key) {
    for (size_t w = 1; w < block.info.size(); ++w)
        if (block.info[w].rfind(key + "=", 0) == 0) return block.info[w].substr(key.size() + 1);
    return "";
}

// Console text as a terminal shows it: a carriage return goes back to the
// start of the line and a backspace one character, and what follows overwrites.
std::vector<std::string> as_shown(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    size_t cursor = 0;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            cursor = 0;
        } else if (c == '\r') {
            cursor = 0;
        } else if (c == '\b') {
            if (cursor > 0) --cursor;
        } else {
            if (cursor < line.size()) line[cursor] = c;
            else line += c;
            ++cursor;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Every non-empty wanted line appears among the lines, in the same order.
void expect_lines_in_order(const std::vector<std::string>& wanted, const std::vector<std::string>& lines,
                           const std::string& what) {
    size_t at = 0;
    for (const std::string& line : wanted) {
        if (line.empty()) continue;
        size_t found = at;
        while (found < lines.size() && lines[found] != line) ++found;
        if (found == lines.size()) {
            ADD_FAILURE() << what << " lacks, at or after its line " << at + 1 << ", the line\n[" << line << "]";
            return;
        }
        at = found + 1;
    }
}

std::string examples_dir() { return test_util::source_file("examples"); }

// File names on the command line must not begin with '/': relative to examples/.
std::string relative(const std::string& path) {
    return std::filesystem::relative(path, examples_dir()).string();
}

struct Outcome {
    test_util::RunResult console;
    std::string result;
};

TEST(ManualRecipes, EveryRunnableConfigurationRunsAndWritesTheLinesShown) {
    std::vector<Block> blocks = fenced_blocks(manual_text());
    // Runs whose error stream the manual shows with a runtime error: the pitfall it demonstrates.
    std::set<std::string> shown_runtime_errors;
    for (const Block& block : blocks)
        for (const std::string& line : block.lines)
            if (!marker(block, "stderr").empty() && line.rfind("Runtime error: ", 0) == 0)
                shown_runtime_errors.insert(marker(block, "stderr"));
    std::map<std::string, Outcome> runs;
    test_util::TempDir dir;
    for (const Block& block : blocks) {
        std::string name = marker(block, "run");
        if (name.empty()) continue;
        SCOPED_TRACE("manual line " + std::to_string(block.line) + ": run=" + name);
        ASSERT_EQ(block.info.front(), "ini");
        ASSERT_EQ(runs.count(name), 0u) << "two runnable configurations named " << name;
        std::string config = dir.file(name + ".ini"), result = dir.file(name + ".txt");
        std::string text;
        for (const std::string& line : block.lines) text += line + "\n";
        test_util::write_file(config, text);
        std::string arguments;
        for (size_t w = 2; w < block.info.size(); ++w) arguments += " " + block.info[w];
        Outcome& outcome = runs[name];
        outcome.console = test_util::run_in(
            examples_dir(), test_util::lite() + " -G0" + arguments + " " + relative(config) + " " + relative(result));
        EXPECT_EQ(outcome.console.exit_code, 0) << outcome.console.err;
        EXPECT_NE(outcome.console.out.find("Completed OK."), std::string::npos) << outcome.console.out;
        // A recipe that runs but refuses its genes or drops its fields is broken too, unless
        // the manual shows the runtime error as what the configuration teaches.
        if (shown_runtime_errors.count(name) == 0)
            EXPECT_EQ(outcome.console.err.find("Runtime error"), std::string::npos) << outcome.console.err;
        EXPECT_EQ(outcome.console.out.find("Predicate error"), std::string::npos) << outcome.console.out;
        outcome.result = test_util::read_file(result);
    }
    // The recipes of the manual: a marker convention that found none would pass unseen.
    EXPECT_GE(runs.size(), 6u);

    size_t checked = 0;
    for (const Block& block : blocks) {
        for (const char* stream : {"result", "stdout", "stderr"}) {
            std::string name = marker(block, stream);
            if (name.empty()) continue;
            SCOPED_TRACE("manual line " + std::to_string(block.line) + ": " + stream + "=" + name);
            auto run = runs.find(name);
            ASSERT_NE(run, runs.end()) << "no runnable configuration named " << name;
            std::vector<std::string> lines =
                std::string(stream) == "result" ? split_lines(run->second.result)
                : std::string(stream) == "stdout" ? as_shown(run->second.console.out)
                                                  : as_shown(run->second.console.err);
            expect_lines_in_order(block.lines, lines, std::string(stream) + " of " + name);
            ++checked;
        }
    }
    EXPECT_GE(checked, runs.size());
}

TEST(ManualRecipes, TheUsageTextShownIsTheProgramsOwn) {
    const Block* usage = nullptr;
    std::vector<Block> blocks = fenced_blocks(manual_text());
    for (const Block& block : blocks)
        if (block.info.size() == 2 && block.info[1] == "usage") usage = &block;
    ASSERT_NE(usage, nullptr) << "no ```text usage block in the manual";
    test_util::TempDir dir;
    // The usage line names the program as started: vantrellite, found through PATH.
    std::string folder = std::filesystem::path(test_util::lite()).parent_path().string();
    auto outcome = test_util::run_in(dir.path.string(), "PATH='" + folder + "':\"$PATH\" vantrellite -?");
    EXPECT_EQ(outcome.exit_code, 0);
    std::vector<std::string> lines = split_lines(outcome.err);
    expect_lines_in_order(usage->lines, lines, "the usage text");
    // Every line of the usage text after the banner is in the manual.
    ASSERT_GE(lines.size(), 4u);
    std::vector<std::string> rest(lines.begin() + 3, lines.end());
    expect_lines_in_order(rest, usage->lines, "the manual's usage block");
}

// The anchor a heading gets: lower case, blanks become dashes, other
// punctuation goes.
std::string anchor_of(const std::string& heading) {
    std::string anchor;
    for (char c : heading) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(u));
        else if (c == ' ') anchor += '-';
    }
    return anchor;
}

TEST(ManualLinks, EveryLinkWithinTheManualLeadsToAHeading) {
    const std::string text = manual_text();
    std::set<std::string> anchors;
    bool fenced = false;
    for (const std::string& line : split_lines(text)) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (!fenced && line.rfind("#", 0) == 0) {
            size_t blank = line.find(' ');
            if (blank != std::string::npos) anchors.insert(anchor_of(line.substr(blank + 1)));
        }
    }
    static const std::regex link("\\]\\(#([^)]+)\\)");
    size_t links = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(anchors.count((*it)[1]), 1u) << "no heading for the link #" << (*it)[1];
        ++links;
    }
    EXPECT_GT(links, 0u);
}

// --- The program's vocabulary against the manual's tables ------------------

// The text of the manual's section that begins with the heading, up to the next heading.
std::string section(const std::string& text, const std::string& heading) {
    size_t start = text.find("\n" + heading + "\n");
    if (start == std::string::npos) {
        ADD_FAILURE() << "the manual has no section " << heading;
        return "";
    }
    size_t end = text.find("\n### ", start + heading.size() + 2);
    size_t chapter = text.find("\n## ", start + heading.size() + 2);
    if (chapter < end) end = chapter;
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The backquoted words that begin the rows of the section's tables.
std::set<std::string> table_rows(const std::string& text) {
    std::set<std::string> rows;
    static const std::regex row("^\\| `([^`]+)`");
    for (const std::string& line : split_lines(text)) {
        std::smatch match;
        if (std::regex_search(line, match, row)) rows.insert(match[1]);
    }
    return rows;
}

// Reads a configuration text into fresh settings; the result does not matter here.
void read_text(const std::string& text) {
    reset_settings();
    test_util::TempDir dir;
    std::string name = dir.file("config.ini");
    test_util::write_file(name, text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    read_config(name);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

// Everything that a [mode] line can switch.
std::string mode_switches() {
    const Settings& s = settings;
    std::ostringstream out;
    for (bool flag : {s.homology_mode, s.cluster_mode, s.orthogroup_mode, s.matrix_mode, s.symmetric_links,
                      s.gene_info_files, s.span_by_centres, s.span_by_gaps, s.span_by_extent, s.output_x_only,
                      s.output_closing_line, s.output_id_columns, s.check_order, s.check_strand,
                      s.allow_inversion, s.log_genes, s.log_proteins, s.trace_all, s.log_contigs,
                      s.trace_source_spans, s.trace_partner_spans, s.trace_failed_searches, s.list_either})
        out << flag;
    out << " " << s.log_contig;
    return out.str();
}

// Everything that a [data] line can set.
std::string data_parts() {
    const Settings& s = settings;
    std::ostringstream out;
    out << s.homolog_key << "|" << s.homology_prefix << "|" << s.homology_suffix << "|" << s.paralog_prefix
        << "|" << s.paralog_suffix << "|" << s.matrix_prefix << "|" << s.matrix_suffix << "|" << s.info_prefix
        << "|" << s.info_suffix;
    for (const std::string& file : s.group_files) out << "|" << file;
    return out.str();
}

TEST(ManualVocabulary, EveryKeywordHasItsRowAndEveryRowIsAKeyword) {
    std::set<std::string> rows = table_rows(section(manual_text(), "### 4.2 The keywords"));
    for (int k = 0; k < keyword_count; ++k) EXPECT_EQ(rows.count(keywords[k]), 1u) << keywords[k];
    for (const std::string& row : rows) EXPECT_GE(find_keyword(row), 0) << row << " is no keyword";
    EXPECT_EQ(rows.size(), static_cast<size_t>(keyword_count));
}

TEST(ManualVocabulary, EveryModeLetterTheReaderAcceptsHasItsRow) {
    // The letters are found by what they do: a mode line of one character that
    // switches anything is a mode letter.
    read_text("[mode]\n\n");
    const std::string plain = mode_switches();
    std::set<std::string> accepted;
    for (char c = '!'; c <= '~'; ++c) {
        read_text(std::string("[mode]\n") + c + "\n");
        if (mode_switches() != plain) accepted.insert(std::string(1, c));
    }
    // E selects the span rule that is in force without a span letter, so no
    // setting shows it.
    accepted.insert("E");
    std::set<std::string> rows = table_rows(section(manual_text(), "### 3.2 [mode]"));
    EXPECT_EQ(rows, accepted);
}

TEST(ManualVocabulary, EveryDataKeyTheReaderAcceptsHasItsRow) {
    // Keys are told by their first character, in either case; cluster and
    // orthogroup lines count only in their own mode.
    std::set<std::string> accepted;
    for (const char* mode : {"C", "Q"}) {
        read_text(std::string("[mode]\n") + mode + "\n");
        const std::string plain = data_parts();
        for (char c = '!'; c <= '~'; ++c) {
            read_text(std::string("[mode]\n") + mode + "\n[data]\n" + c + "key\tv/*.txt\n");
            if (data_parts() != plain)
                accepted.insert(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c)))));
        }
    }
    std::set<std::string> rows = table_rows(section(manual_text(), "### 3.3 [data]"));
    EXPECT_EQ(rows, accepted);
}

}  // namespace
