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
#include <utility>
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

using test_util::examples_dir;
using test_util::relative;

struct Outcome {
    test_util::RunResult console;
    std::string result;
};

// The configuration text of a runnable block.
std::string config_text(const Block& block) {
    std::string text;
    for (const std::string& line : block.lines) text += line + "\n";
    return text;
}

// The words after the block's run=NAME: arguments given before the file names.
std::string run_arguments(const Block& block) {
    std::string arguments;
    for (size_t w = 2; w < block.info.size(); ++w) arguments += " " + block.info[w];
    return arguments;
}

// Runs a configuration text from examples/ as the manual's recipes are run.
Outcome run_config(const test_util::TempDir& dir, const std::string& name, const std::string& text,
                   const std::string& arguments) {
    std::string config = dir.file(name + ".ini"), result = dir.file(name + ".txt");
    test_util::write_file(config, text);
    Outcome outcome;
    outcome.console = test_util::run_in(
        examples_dir(), test_util::lite() + " -G0" + arguments + " " + relative(config) + " " + relative(result));
    outcome.result = test_util::read_file(result);
    return outcome;
}

// The lines of one stream of a run, as the manual's text blocks show them.
std::vector<std::string> stream_lines(const Outcome& outcome, const std::string& stream) {
    if (stream == "result") return split_lines(outcome.result);
    return as_shown(stream == "stdout" ? outcome.console.out : outcome.console.err);
}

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
        Outcome& outcome = runs[name] = run_config(dir, name, config_text(block), run_arguments(block));
        EXPECT_EQ(outcome.console.exit_code, 0) << outcome.console.err;
        EXPECT_NE(outcome.console.out.find("Completed OK."), std::string::npos) << outcome.console.out;
        // A recipe that runs but refuses its genes or drops its fields is broken too, unless
        // the manual shows the runtime error as what the configuration teaches.
        if (shown_runtime_errors.count(name) == 0)
            EXPECT_EQ(outcome.console.err.find("Runtime error"), std::string::npos) << outcome.console.err;
        EXPECT_EQ(outcome.console.out.find("Predicate error"), std::string::npos) << outcome.console.out;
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
            expect_lines_in_order(block.lines, stream_lines(run->second, stream), std::string(stream) + " of " + name);
            ++checked;
        }
    }
    EXPECT_GE(checked, runs.size());
}

// Variants of runnable configurations that the manual's prose tells about without
// showing them: the change it describes, and what the prose says the run then gives.
TEST(ManualRecipes, TheVariantsThatTheTextDescribesGiveWhatItSays) {
    struct Variant {
        const char* run;
        std::vector<std::pair<std::string, std::string>> edits;  // texts of the configuration, in turn
                                                                 // replaced (their first occurrence)
        std::string arguments;           // given after the configuration's own
        const char* stream;              // "result", "stdout" or "stderr"
        std::vector<std::string> lines;  // in order
        bool same_result = false;        // the result file is the original run's
        std::vector<std::string> absent = {};  // texts that no line of the stream holds
    };
    const std::string blanks(34, ' ');
    const std::string repeat_searches = "IN\tLsil\t-NO\nADD\tDmor\tGene\nADD\tLsil\tGene\nIN\tPvar\nADD\tPvar\tGene\n";
    const std::string either_blocks =
        "BOR\nIN\tPvar\nIN\tKbor\nEOR,1\t-NO\nBOR\nIN\tPvar\nIN\tKbor\nEOS,1\tNO\n";
    const std::string shown_after_blocks = "ADD\tDmor\tGene\nIN\tPvar\nADD\tPvar\tGene\nIN\tKbor\nADD\tKbor\tGene\n";
    const std::vector<Variant> variants = {
        // The reading cutoff: EVAL= as a SET option reads the matrices up to the default 1e-5.
        {.run = "rbh",
         .edits = {{"SET,,,,,,1e-10\tWIT=1\tRANGE=20K\tLAMBDA=1.2", "SET\tWIT=1\tRANGE=20K\tEVAL=1e-10\tLAMBDA=1.2"}},
         .stream = "stdout",
         .lines = {"Reading gene similarity matrix data/matrix/Dmor.tsv ...    472.0  err=452"},
         .same_result = true},
        // Without the backcheck the refused pair is the gene's partner.
        {.run = "backcheck",
         .edits = {{"INBK\tTpal", "IN\tTpal"}},
         .stream = "stderr",
         .lines = {"Synteny: 0[2] Dmor1g00240 Dmor1g00180 1[2,40000] Tpal6g00570 Tpal6g00640 - yes"}},
        {.run = "backcheck", .edits = {{"INBK\tTpal", "IN\tTpal"}}, .stream = "result", .lines = {"Dmor1g00240\tTpal6g00570"}},
        // The IN alone, without the loop that tries the other slot order.
        {.run = "slot_order",
         .edits = {{"IN\tTpal\tfound\n; The IN found no triple: does a visit of the loop find one?\nOVER\tTpal\t-NO\n"
                    "GOTO\tfound\nNEXT\n",
                    "IN\tTpal\t-NO\n"}},
         .stream = "stdout",
         .lines = {"Dmor candidate genes selected: 144"}},
        // Repeat mode: the search whose target's ADD is the second after it moves on, whatever
        // species that ADD's group holds; searches of that shape move on together.
        {.run = "repeat", .arguments = "-C0", .stream = "stdout", .lines = {"Dmor candidate genes selected: 181"}},
        {.run = "repeat",
         .edits = {{repeat_searches, "IN\tPvar\t-NO\nADD\tDmor\tGene\nADD\tPvar\tGene\nIN\tLsil\nADD\tLsil\tGene\n"}},
         .stream = "result",
         .lines = {"Dmor1g00030\tPvar1g00030\tLsil1g00010", "Dmor1g00030\tPvar1g00040\tLsil1g00010",
                   "Dmor2g00180\tPvar5g00740\tLsil5g00350"}},
        {.run = "repeat",
         .edits = {{"Dmor2g00180\n", "Dmor1g00030\n"},
                   {repeat_searches, "ADD\tDmor\tGene\nIN\tLsil\t-NO\nADD\tLsil\tGene\nIN\tPvar\nADD\tPvar\tGene\n"}},
         .stream = "stderr",
         .lines = {"X=Dmor1g00030", "X=Dmor1g00030",
                   "+++ Synteny #3 found: 0[2,20000] Dmor1g00030 Dmor1g00010 1[2,20000] Pvar1g00040 Pvar1g00010",
                   "Runtime error: invalid ADD term 5"}},
        {.run = "repeat",
         .edits = {{repeat_searches, "ADD\tDmor\tGene\nIN\tLsil\t-NO\nADD\tLsil\tGene\nIN\tPvar\nADD\tPvar\tGene\n"}},
         .stream = "stdout",
         .lines = {"Dmor candidate genes selected: 181"}},
        {.run = "repeat",
         .edits = {{"IN\tPvar\nADD\tPvar", "IN\tPvar\nADD\tDmor\t-Protein,Gene,Contig,Start,End,Strand\nADD\tPvar"}},
         .stream = "result",
         .lines = {"Dmor1g00030\tLsil1g00010\tPvar1g00030", "Dmor1g00040\tLsil1g00010\tPvar1g00030",
                   "Dmor2g00180\tLsil5g00350\tPvar5g00740", "Dmor2g00180\tLsil5g00360\t"}},
        // What a failed search leaves: with slot 1 held, slot 2 keeps the contig's last gene by name.
        {.run = "after_failure",
         .edits = {{either_blocks + "; Wrong: for the genes that only Pvar keeps, the last search, IN Kbor, failed.\n" +
                        shown_after_blocks,
                    "IN\tPvar\t-NO\nIN,2,,,,,,,3\tKbor\tNO\nADD\tDmor\tGene\n"}},
         .stream = "result",
         .lines = {"Gene", "Dmor1g00010", "Dmor1g00020", "Dmor1g00310", "", "Dmor1g00020"}},
        // The two mends: the ADD after a search that succeeded, or the neighbour held.
        {.run = "after_failure",
         .edits = {{shown_after_blocks, "IN\tPvar\t-kbor\nADD\tDmor\tGene\nADD\tPvar\tGene\nGOTO\tYES\n:kbor\n"
                                        "IN\tKbor\nADD\tDmor\tGene\nADD\tKbor\tGene\n"}},
         .stream = "result",
         .lines = {"Dmor1g00010\tPvar1g00010", "Dmor1g00020\tPvar1g00020", "Dmor1g00050\tKbor1g00030",
                   "Dmor1g00030\tKbor1g00010"}},
        {.run = "after_failure",
         .edits = {{shown_after_blocks, "IN\tPvar\t-kbor\nADD\tDmor\tGene\nADD\tPvar\tGene\nGOTO\tYES\n:kbor\n"
                                        "IN\tKbor\nADD\tDmor\tGene\nADD\tKbor\tGene\n"}},
         .stream = "stdout",
         .lines = {"Dmor candidate genes selected: 40"}},
        {.run = "after_failure",
         .edits = {{"SET\tWIT=1\tRANGE=20K\n", "SET\tWIT=1\tRANGE=20K\tHOLD1=3\n"}},
         .stream = "result",
         .lines = {"Dmor1g00010\tPvar1g00010\t", "Dmor1g00020\tPvar1g00020\t"}},
        {.run = "after_failure",
         .edits = {{"SET\tWIT=1\tRANGE=20K\n", "SET\tWIT=1\tRANGE=20K\tHOLD1=3\n"}},
         .stream = "stdout",
         .lines = {"Dmor candidate genes selected: 100"}},
        // The back rank: with -I1 mode W reads only the reference species' matrix, in rank
        // mode 0 the searched species' too, and the example files' ranks fail -I2.
        {.run = "back_rank", .stream = "stdout", .lines = {}, .absent = {"data/matrix/Pvar.tsv"}},
        {.run = "back_rank",
         .arguments = "-I0",
         .stream = "stdout",
         .lines = {"Reading gene similarity matrix data/matrix/Dmor.tsv ...    265.0  err=682",
                   "Reading gene similarity matrix data/matrix/Pvar.tsv ...    259.0  err=657",
                   "Dmor candidate genes selected: 191"},
         .same_result = true},
        {.run = "back_rank", .arguments = "-I2", .stream = "stdout", .lines = {"Dmor candidate genes selected: 0"}},
        // IN2 in mode W after a plain IN: the source species' matrix is not read.
        {.run = "back_rank",
         .edits = {{"Pvar\n[predicate]", "Pvar\nTpal\n[predicate]"}, {"IN,,,1\tPvar\t-NO\n", "IN\tPvar\t-NO\nIN2\tTpal\t-NO\n"}},
         .arguments = "-I0",
         .stream = "stdout",
         .lines = {"Dmor candidate genes selected: 0"},
         .absent = {"data/matrix/Pvar.tsv"}},
        {.run = "back_rank",
         .edits = {{"W O M X", "A O M X"},
                   {"Pvar\n[predicate]", "Pvar\nTpal\n[predicate]"},
                   {"IN,,,1\tPvar\t-NO\n", "IN\tPvar\t-NO\nIN2\tTpal\t-NO\n"}},
         .arguments = "-I0",
         .stream = "stdout",
         .lines = {"Reading gene similarity matrix data/matrix/Pvar.tsv ...    224.0  err=444",
                   "Dmor candidate genes selected: 152"}},
        // With X the letters I and J change nothing.
        {.run = "distant", .edits = {{"H O D M X\n", "H O D M X I J\n"}}, .stream = "result", .lines = {}, .same_result = true},
        // The key H: the reference species' paralogs only from its homolog file.
        {.run = "distant",
         .edits = {{"Orthologs\t", "Homologs\t"}, {"Product\n[species]", "Product\n#\n[species]"},
                   {"ADD\tDmor\tGene,Product", "ADD\tDmor\tGene,#"}},
         .stream = "result",
         .lines = {"Dmor1g00030\t\tPvar1g00030\tscf008\t13820"},
         .absent = {"\t1\t"}},
        {.run = "distant",
         .edits = {{"Product\n[species]", "Product\n#\n[species]"}, {"ADD\tDmor\tGene,Product", "ADD\tDmor\tGene,#"}},
         .stream = "result",
         .lines = {"Dmor1g00030\t1\tPvar1g00030\tscf008\t13820"}},
        // An alias in a field list: the heading names the field.
        {.run = "triples",
         .edits = {{"Gene\nContig", "Gene\tName\nContig"}, {"ADD\tDmor\tGene,Product", "ADD\tDmor\tName,Product"}},
         .stream = "stdout",
         .lines = {"  7  ADD \tDmor               8       Fields: Gene,Product"},
         .same_result = true},
        // The mode line shown after -X and --X, and the summary's line of blanks.
        {.run = "triples",
         .edits = {{"C O M I\n", "C O M I J\n"}},
         .arguments = "-X",
         .stream = "stdout",
         .lines = {"Taxa: 1  Species: 5  Mode: C O M   X"}},
        {.run = "triples",
         .edits = {{"C O M I\n", "C O M X\n"}},
         .arguments = "--X",
         .stream = "stdout",
         .lines = {"Taxa: 1  Species: 5  Mode: C O M  I J"}},
        {.run = "triples", .arguments = "-Q3", .stream = "stdout", .lines = {blanks, "Dmor candidate genes selected: 63"}},
    };
    std::map<std::string, const Block*> configs;
    std::vector<Block> blocks = fenced_blocks(manual_text());
    for (const Block& block : blocks)
        if (!marker(block, "run").empty()) configs[marker(block, "run")] = &block;
    test_util::TempDir dir;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(std::string("run=") + variant.run + " " + variant.arguments + ", variant line " +
                     std::to_string(&variant - variants.data()));
        auto config = configs.find(variant.run);
        ASSERT_NE(config, configs.end()) << "no runnable configuration named " << variant.run;
        const std::string original = config_text(*config->second);
        std::string text = original;
        for (const auto& [from, to] : variant.edits) {
            size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << "the configuration no longer holds '" << from << "'";
            text.replace(at, from.size(), to);
        }
        std::string arguments = run_arguments(*config->second) + " " + variant.arguments;
        Outcome outcome = run_config(dir, "variant", text, arguments);
        EXPECT_EQ(outcome.console.exit_code, 0) << outcome.console.err;
        const std::vector<std::string> lines = stream_lines(outcome, variant.stream);
        expect_lines_in_order(variant.lines, lines, variant.stream);
        for (const std::string& absent : variant.absent)
            for (const std::string& line : lines)
                EXPECT_EQ(line.find(absent), std::string::npos) << variant.stream << " holds '" << absent << "':\n" << line;
        if (variant.same_result)
            EXPECT_EQ(outcome.result, run_config(dir, "original", original, run_arguments(*config->second)).result);
    }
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
