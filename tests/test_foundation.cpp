// Defaults of the shared records, the keyword table, link ordering and the
// pair memo, and the command line.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "config/settings.h"
#include "config/text.h"
#include "data/records.h"
#include "driver/driver.h"
#include "test_util.h"

namespace {

// A default Operator is OP_NOP with fixed defaults. The second half changes field_order[31] and
// the target only after copy was built. Seeing them in copy shows that assign_operator copies the
// array and the target instead of leaving defaults.
TEST(Operator, DefaultIsNopWithoutTarget) {
    Operator op;
    EXPECT_EQ(op.opcode, OP_NOP);
    EXPECT_EQ(op.target, 252645135);
    EXPECT_EQ(op.yes, -2);
    EXPECT_EQ(op.no, -1);
    EXPECT_EQ(op.witness, 2);
    EXPECT_EQ(op.range, 0);
    EXPECT_EQ(op.rank, 10.0f);
    EXPECT_EQ(op.score, 0.001f);
    EXPECT_EQ(op.lambda, 0.0f);
    EXPECT_EQ(op.e_value, 0.00001);
    for (int32_t order : op.field_order) EXPECT_EQ(order, 0);
    EXPECT_EQ(op.hold1, 1);
    EXPECT_EQ(op.hold2, 1);
    EXPECT_EQ(op.bbh_flags, 0);

    Operator copy;
    op.field_order[31] = 7;
    op.target = -3;
    assign_operator(copy, op);
    EXPECT_EQ(copy.field_order[31], 7);
    EXPECT_EQ(copy.target, -3);
}

// Each keyword's index in keywords is its opcode, so the table is read by position. keyword_count
// must stay 38, and STRNE is case-sensitive, so no entry may be the lower-case "in".
TEST(Keywords, PositionsAreOpcodes) {
    const std::pair<const char*, int> table[] = {
        {"NOP", 0},  {"SET", 1},   {"ADD", 2},      {"IN", 3},      {"RRINBK", 12}, {"IN2", 13},
        {"OVER", 15}, {"NEXT", 17}, {"GOTO", 21},    {"WIT", 22},    {"WITNESS", 23}, {"ORTH", 26},
        {"LAMB", 30}, {"LAMBDA", 31}, {"HEAD", 34},  {"HEADING", 35}, {"BAND", 36},   {"EAND", 37}};
    for (const auto& [word, position] : table) EXPECT_STREQ(keywords[position], word);
    EXPECT_EQ(keyword_count, 38);
    for (const char* keyword : keywords) EXPECT_STRNE(keyword, "in");
}

TEST(Constants, Texts) {
    EXPECT_STREQ(program_version, "6.31");
    EXPECT_STREQ(default_config_file, "config.ini");
    EXPECT_STREQ(default_result_file, "result.txt");
    EXPECT_STREQ(set_separators, "=:");
    EXPECT_STREQ(progress_erase, "\b\b\b\b\b\b\b\b\b");
    EXPECT_STREQ(count_field_name, "#");
    EXPECT_STREQ(label_no, "NO");
    EXPECT_STREQ(label_yes, "YES");
}

// Reads the global settings as first built, before any test here resets them or parses into them.
// Of the switches checked, only homology mode, symmetric links and span by extent start on.
TEST(Settings, Defaults) {
    EXPECT_TRUE(settings.homology_mode);
    EXPECT_TRUE(settings.symmetric_links);
    EXPECT_TRUE(settings.span_by_extent);
    EXPECT_FALSE(settings.matrix_mode || settings.cluster_mode || settings.orthogroup_mode ||
                 settings.gene_info_files || settings.span_by_centres || settings.span_by_gaps ||
                 settings.output_x_only || settings.check_order || settings.check_strand ||
                 settings.allow_inversion || settings.log_genes || settings.trace_all);
    EXPECT_EQ(settings.console_level, 0);
    EXPECT_EQ(settings.log_contig, -1);
    EXPECT_EQ(settings.log_gene, -1);
    EXPECT_EQ(settings.progress_step, 10);
    EXPECT_EQ(settings.process_count, 1);
    EXPECT_EQ(settings.process_rank, 0);
    EXPECT_EQ(settings.field_count, 6);
    EXPECT_EQ(settings.species_count, 0);
    EXPECT_EQ(settings.count_field, -1);
    EXPECT_EQ(settings.in_override, 3);
    EXPECT_EQ(settings.backcheck_override, 0);
    EXPECT_EQ(settings.rank_mode, 0);
    EXPECT_EQ(settings.lambda, 0.0f);
    EXPECT_EQ(settings.max_e_value, 0.0);
    EXPECT_EQ(settings.repeat_mode, 0);
    EXPECT_FALSE(settings.result_file.is_open());
    // The predicate starts with a single SET operator with no target, whose yes and no both lead
    // to operator 1.
    ASSERT_EQ(settings.predicate.size(), 1u);
    const Operator& first = settings.predicate[0];
    EXPECT_EQ(first.opcode, OP_SET);
    EXPECT_EQ(first.target, no_target);
    EXPECT_EQ(first.yes, 1);
    EXPECT_EQ(first.no, 1);
    EXPECT_EQ(first.score, 0.001f);
    EXPECT_EQ(current_operator, 0);
    EXPECT_EQ(default_range, 0);
}

// Two species with one contig each; genes are created after the species, so
// each has one link list per species.
struct TwoSpecies : ::testing::Test {
    // Each test starts from reset settings and an empty pair memo, with species A at index 0 and B
    // at index 1. species_count is set by hand to match.
    void SetUp() override {
        reset_settings();
        reset_link_memo();
        settings.species.emplace_back("A");
        settings.species.emplace_back("B");
        settings.species_count = 2;
    }
    // Creates contig c1 of the species on first use and stores the gene under its name. The contig
    // field is set on the stored element, so it points at the contig held in settings. A repeated
    // name keeps the first gene, because emplace does not replace.
    Gene* add_gene(int32_t species, const std::string& name) {
        Contig& contig = settings.species[static_cast<size_t>(species)].contigs["c1"];
        contig.name = "c1";
        Gene gene;
        gene.name = name;
        gene.species = species;
        Gene& stored = contig.genes.emplace(name, gene).first->second;
        stored.contig = &contig;
        return &stored;
    }
};

TEST_F(TwoSpecies, GenesAreInByteOrderOfNames) {
    add_gene(0, "g2");
    add_gene(0, "g10");
    const auto& genes = settings.species[0].contigs["c1"].genes;
    // Names compare byte by byte, not as numbers: '1' sorts before '2', so g10 comes before g2.
    EXPECT_EQ(genes.begin()->first, "g10");
    EXPECT_TRUE(genes.begin()->second.links.empty());  // lists are made by the first link
}

TEST_F(TwoSpecies, LinkOrder) {
    Gene* g1 = add_gene(1, "g1");
    Gene* g11 = add_gene(1, "g1.1");
    Gene* upper = add_gene(1, "G2");
    Gene* lower = add_gene(1, "g2");
    Gene* high = add_gene(1, "\xe9");  // a byte above 127 sorts after ASCII
    // A smaller e-value comes first even with a far lower score: 1e-50 with score 1 precedes 1e-10
    // with score 900.
    EXPECT_TRUE(link_order(HomologLink(g1, 1e-50, 1, 0, 0), HomologLink(g1, 1e-10, 900, 0, 0)));
    EXPECT_FALSE(link_order(HomologLink(g1, 1e-10, 900, 0, 0), HomologLink(g1, 1e-50, 1, 0, 0)));
    // With equal e-values the higher score comes first, so 50 precedes 40.
    EXPECT_TRUE(link_order(HomologLink(g1, 1e-10, 50, 0, 0), HomologLink(g1, 1e-10, 40, 0, 0)));
    // With equal e-value and score, the partner names decide. A prefix sorts first, and upper-case
    // G sorts before lower-case g.
    EXPECT_TRUE(link_order(HomologLink(g1, 0, 1, 0, 0), HomologLink(g11, 0, 1, 0, 0)));
    EXPECT_TRUE(link_order(HomologLink(upper, 0, 1, 0, 0), HomologLink(lower, 0, 1, 0, 0)));
    EXPECT_TRUE(link_order(HomologLink(lower, 0, 1, 0, 0), HomologLink(high, 0, 1, 0, 0)));
    // Links that differ only in their last two arguments are unordered: neither is less than the
    // other.
    EXPECT_FALSE(link_order(HomologLink(g1, 0, 1, 0, 0), HomologLink(g1, 0, 1, 5, 5)));
}

TEST_F(TwoSpecies, NotYetLinkedMemoAndScans) {
    Gene* a = add_gene(0, "a");
    Gene* b = add_gene(1, "b");
    Gene* c = add_gene(0, "c");
    Gene* d = add_gene(1, "d");
    EXPECT_TRUE(not_yet_linked(a, b));
    EXPECT_FALSE(not_yet_linked(a, b));  // the same pair again: the memo answers
    EXPECT_TRUE(not_yet_linked(b, a));   // reversed pair: answered by the scans
    EXPECT_TRUE(not_yet_linked(c, d));
    // Once other pairs have been asked, a and b are answered by the scans again, and no link
    // exists yet.
    EXPECT_TRUE(not_yet_linked(a, b));
    EXPECT_TRUE(not_yet_linked(a, a));

    // link_both_ways puts an entry in each gene's list toward the other gene's species, with
    // e-value 0, score 1e6 and both ranks 10.
    link_both_ways(c, d);
    EXPECT_FALSE(not_yet_linked(d, c));
    ASSERT_EQ(list_toward(*c, 1).size(), 1u);
    EXPECT_EQ(list_toward(*c, 1)[0].partner, d);
    EXPECT_EQ(list_toward(*c, 1)[0].e_value, 0.0);
    EXPECT_EQ(list_toward(*c, 1)[0].score, 1e6f);
    EXPECT_EQ(list_toward(*c, 1)[0].rank, 10.0f);
    EXPECT_EQ(list_toward(*c, 1)[0].back_rank, 10.0f);
    EXPECT_EQ(list_toward(*d, 0)[0].partner, c);

    // Only one side lists the other: still linked.
    list_toward(*a, 1).emplace_back(b, 0.0, 1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(not_yet_linked(b, a));
}

// The readers take columns into one reused text: whatever it held before, each
// column comes out as the returning tokenizer gives it.
TEST(Tokenizer, ReusedTokenGivesTheSameColumns) {
    // Only %p has a text value, so the lines cover both a known and an unknown parameter name.
    // Seven columns is more than any line holds, so calls past the end are compared too, in both
    // data modes.
    reset_settings();
    settings.text_params["%p"] = "substituted";
    const char* const lines[] = {"a protein identifier longer than a short text		b",
                                 "first column of some length	   	%p	//x	  trailing ",
                                 "%p	%q	",
                                 "only one long column without any tab in it",
                                 "",
                                 "   "};
    // The reused text starts longer than most columns, so a call that failed to replace it would
    // leave stray bytes.
    std::string reused = "text left over from an earlier line of the file";
    for (bool data_mode : {true, false}) {
        for (const char* text : lines) {
            const std::string line = text;
            size_t expected_position = 0, position = 0;
            for (int column = 0; column < 7; ++column) {
                std::string expected = next_token(line, expected_position, data_mode);
                next_token(line, position, data_mode, reused);
                EXPECT_EQ(reused, expected) << line << " column " << column << " data mode " << data_mode;
                EXPECT_EQ(position, expected_position);
            }
        }
    }
}

// Lines of any length, also across the reader's 64 KiB blocks, come back whole;
// a carriage return stays; a last line without a line feed is returned and says so.
TEST(LineReader, LinesOfAnyLengthAndTheLastLine) {
    struct Line {
        std::string text;
        bool line_feed;
    };
    // 65535 bytes plus the line feed fill one 65536-byte block, putting the feed on its last byte.
    const std::string block_minus_one(65535, 'a');
    // The files are: no bytes at all; one empty line; a kept carriage return with an unterminated
    // last line; an unterminated line of exactly one block; and lines of 200000 and 70000 bytes
    // that span several blocks.
    const std::vector<std::vector<Line>> files = {
        {},
        {{"", true}},
        {{"x\r", true}, {"", true}, {"last", false}},
        {{block_minus_one, true}, {"b", true}},  // the line feed is the block's last byte
        {{std::string(65536, 'c'), false}},
        {{std::string(200000, 'd'), true}, {"e\tf", true}, {std::string(70000, 'g'), false}}};
    for (const std::vector<Line>& lines : files) {
        test_util::TempDir dir;
        std::string text;
        for (const Line& line : lines) text += line.text + (line.line_feed ? "\n" : "");
        test_util::write_file(dir.file("f"), text);
        LineReader reader;
        ASSERT_TRUE(reader.open(dir.file("f")));
        // The line starts non-empty, so each call must replace its contents, not append to them.
        std::string line = "left over";
        for (const Line& expected : lines) {
            ASSERT_TRUE(reader.next(line));
            EXPECT_EQ(line.size(), expected.text.size());
            EXPECT_EQ(line, expected.text);
            EXPECT_EQ(reader.had_line_feed, expected.line_feed);
        }
        // After the last line, next returns false and leaves the line empty, with no read error.
        EXPECT_FALSE(reader.next(line));
        EXPECT_EQ(line, "");
        EXPECT_FALSE(reader.read_error);
    }
    LineReader reader;
    EXPECT_FALSE(reader.open("/nonexistent/folder/file"));
}

// A UTF-8 byte-order mark at the very start of a file is no part of its first
// line; anywhere else, and a mark that is not whole, stays.
TEST(LineReader, ByteOrderMarkOnlyAtTheStart) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // These cases cover the mark in each position. A mark alone gives no line, and a mark then a
    // line feed gives one empty line. Of two marks only the first is dropped, and a mark on a
    // later line stays. The two-byte start of a mark stays, with or without a line feed. A
    // 70000-byte line after the mark returns without it across the block edge.
    const Case cases[] = {
        {mark + "a\tb\r\nc\n", {"a\tb\r", "c"}},
        {mark, {}},
        {mark + "\n", {""}},
        {mark + "last", {"last"}},
        {mark + mark + "x\n", {mark + "x"}},
        {"a\n" + mark + "b\n", {"a", mark + "b"}},
        {"\xEF\xBB", {"\xEF\xBB"}},
        {"\xEF\xBB\n", {"\xEF\xBB"}},
        {mark + std::string(70000, 'z') + "\ny\n", {std::string(70000, 'z'), "y"}},
    };
    for (const Case& c : cases) {
        test_util::TempDir dir;
        test_util::write_file(dir.file("f"), c.text);
        LineReader reader;
        ASSERT_TRUE(reader.open(dir.file("f")));
        std::vector<std::string> lines;
        for (std::string line; reader.next(line);) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.text.substr(0, 20);
        // Opened again, the reader looks for the mark again.
        ASSERT_TRUE(reader.open(dir.file("f")));
        std::string first;
        // On reopening, next succeeds exactly when the file has a line, and that first line again
        // lacks the mark.
        EXPECT_EQ(reader.next(first), !c.lines.empty());
        if (!c.lines.empty()) EXPECT_EQ(first, c.lines.front());
    }
}

// Runs parse_command_line on a fresh settings record.
int parse(std::vector<std::string> words, std::string* config = nullptr, std::string* result = nullptr) {
    // A fresh settings record for each call keeps the options of one case out of the next.
    reset_settings();
    words.insert(words.begin(), "prog");
    std::vector<char*> argv;
    // words is this function's own copy, so the pointers from data() stay valid until parse
    // returns.
    for (std::string& word : words) argv.push_back(word.data());
    // argv ends in a null pointer like a real main's argv, while argc counts only the words.
    argv.push_back(nullptr);
    std::string config_name, result_name;
    int code = parse_command_line(static_cast<int>(words.size()), argv.data(), config_name, result_name);
    if (config != nullptr) *config = config_name;
    if (result != nullptr) *result = result_name;
    return code;
}

TEST(CommandLine, OptionTable) {
    struct Case {
        std::vector<std::string> words;
        int32_t Settings::*field;
        int32_t expected;
    };
    // The option letter may be either case and may follow '/' as well as '-'. A doubled dash gives
    // -1 where a single dash gives 1. -G-5 and a bare -G keep the default 10, and a space inside
    // the word is allowed. -Ix after -I2 sets the mode back to 0, a bare -Q keeps the earlier
    // level, and a level beyond int32_t becomes 0.
    const Case cases[] = {
        {{"-LL"}, &Settings::in_override, 5},     {{"-Ll"}, &Settings::in_override, 5},
        {{"-LR"}, &Settings::in_override, 4},     {{"-L"}, &Settings::in_override, 4},
        {{"-RR"}, &Settings::in_override, 7},     {{"/r"}, &Settings::in_override, 6},
        {{"-Bxyz"}, &Settings::backcheck_override, 1}, {{"--Bxyz"}, &Settings::backcheck_override, -1},
        {{"/-b"}, &Settings::backcheck_override, -1},
        {{"-G-5"}, &Settings::progress_step, 10}, {{"-G"}, &Settings::progress_step, 10},
        {{"-G0"}, &Settings::progress_step, 0},   {{"-g 25"}, &Settings::progress_step, 25},
        {{"-I3"}, &Settings::rank_mode, 0},       {{"-I"}, &Settings::rank_mode, 0},
        {{"-I2"}, &Settings::rank_mode, 2},       {{"-I2", "-Ix"}, &Settings::rank_mode, 0},
        {{"-Q-1"}, &Settings::console_level, 0},  {{"-Q2", "-Q"}, &Settings::console_level, 2},
        {{"-Q9"}, &Settings::console_level, 9},   {{"-Q99999999999"}, &Settings::console_level, 0},
        {{"-C"}, &Settings::repeat_mode, 0},      {{"-C1"}, &Settings::repeat_mode, 1},
        {{"-N"}, &Settings::process_count, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.words), 0) << c.words[0];
        EXPECT_EQ(settings.*c.field, c.expected) << c.words[0];
    }
    EXPECT_EQ(parse({"-Q9"}), 0);
    // A console level of 9 is stored as given but takes effect as 3.
    EXPECT_EQ(settings.effective_console_level(), 3);
}

TEST(CommandLine, OutputSwitches) {
    // The last switch wins and case does not matter. After -X then --X, output_x_only is off, with
    // the closing line and the id columns on.
    ASSERT_EQ(parse({"-X", "--X"}), 0);
    EXPECT_FALSE(settings.output_x_only);
    EXPECT_TRUE(settings.output_closing_line);
    EXPECT_TRUE(settings.output_id_columns);
    EXPECT_TRUE(settings.output_fixed_by_command_line);
    // With -x last, output_x_only is on and turns the closing line and the id columns off.
    ASSERT_EQ(parse({"--x", "-x"}), 0);
    EXPECT_TRUE(settings.output_x_only);
    EXPECT_FALSE(settings.output_closing_line);
    EXPECT_FALSE(settings.output_id_columns);
}

TEST(CommandLine, Parameters) {
    // A repeated key keeps its first value (5, not 7). K and k multiply by 1000, M and m by 1e6,
    // so 1e3m gives 1e9, and an unknown suffix is dropped, so 7x gives 7. Only the first '='
    // separates, so %e keeps the text =3 with number 0, and text that is not a number gives 0.
    // Blanks before the number and the suffix are skipped, so " -2.5e1 k" gives -25000.
    ASSERT_EQ(parse({"%a=5", "%a=7", "%len=5K", "%n=1.5k", "%m=2M", "%x=7x", "%e==3", "%t=abc", "%z=",
                     "-%q=1e3m", "%s= -2.5e1 k"}),
              0);
    const std::pair<const char*, double> numbers[] = {{"%a", 5.0},   {"%len", 5000.0}, {"%n", 1500.0},
                                                      {"%m", 2e6},   {"%x", 7.0},      {"%e", 0.0},
                                                      {"%t", 0.0},   {"%z", 0.0},      {"-%q", 1e9},
                                                      {"%s", -25000.0}};
    for (const auto& [key, number] : numbers) EXPECT_DOUBLE_EQ(settings.number_params.at(key), number) << key;
    EXPECT_EQ(settings.text_params.at("%a"), "5");
    EXPECT_EQ(settings.text_params.at("%e"), "=3");
    EXPECT_EQ(settings.text_params.at("%z"), "");
    EXPECT_EQ(settings.text_params.at("-%q"), "1e3m");
}

TEST(CommandLine, FileNames) {
    std::string config, result;
    // Without words the default names are used. A third name is ignored. An empty word is skipped,
    // so the a.ini after it becomes the configuration while the result keeps its default.
    ASSERT_EQ(parse({}, &config, &result), 0);
    EXPECT_EQ(config, "config.ini");
    EXPECT_EQ(result, "result.txt");
    ASSERT_EQ(parse({"a.ini", "b.txt", "c.txt"}, &config, &result), 0);
    EXPECT_EQ(config, "a.ini");
    EXPECT_EQ(result, "b.txt");
    ASSERT_EQ(parse({"", "a.ini"}, &config, &result), 0);
    EXPECT_EQ(config, "a.ini");
    EXPECT_EQ(result, "result.txt");
}

TEST(CommandLine, InvalidArguments) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // Each bad word ends parsing with code 1 and a single line on stderr. The option is echoed as
    // its dashes and first letter, so --help shows as --h, and a leading '/' shows as '-', so
    // /data/my.ini shows as -d. After -Z, the later %a is not reported.
    const Case cases[] = {
        {{"-Q1", "-?"}, "Invalid command line option: -?\n"},
        {{"--help"}, "Invalid command line option: --h\n"},
        {{"--"}, "Invalid command line option: --\n"},
        {{"/data/my.ini"}, "Invalid command line option: -d\n"},
        {{"-"}, "Invalid command line option: -\n"},
        {{"/"}, "Invalid command line option: -\n"},
        {{"%a"}, "Invalid command line parameter: %a\n"},
        {{"-%a"}, "Invalid command line parameter: -%a\n"},
        {{"-Z", "%a"}, "Invalid command line option: -Z\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int code = parse(c.words);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << c.words[0];
        EXPECT_EQ(err, c.message) << c.words[0];
    }
}

TEST(ProgramStart, HelpRequestAndProgramName) {
    auto help = [](std::vector<std::string> words) {
        words.insert(words.begin(), "prog");
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        return is_help_request(static_cast<int>(argv.size()), argv.data());
    };
    // Only the first argument is examined: -? /h -Help ? ?x /H count, while --help and a bare h do
    // not.
    for (const char* word : {"-?", "/h", "-Help", "?", "?x", "/H"}) EXPECT_TRUE(help({word})) << word;
    EXPECT_FALSE(help({}));
    EXPECT_FALSE(help({"-Q1", "-?"}));
    EXPECT_FALSE(help({"--help"}));
    EXPECT_FALSE(help({"h"}));

    // The name runs from the last '/' or '\' before the first '.' up to that dot, so C:\run.1\prog
    // gives run and /usr/bin/x.y/vl gives x. Without any dot, the argument is returned whole, path
    // included.
    const std::pair<const char*, const char*> names[] = {
        {"prog.exe", "prog"}, {"C:\\tools\\prog.exe", "prog"}, {"prog", "prog"},
        {"C:\\tools\\prog", "C:\\tools\\prog"}, {"C:\\run.1\\prog", "run"}, {"/usr/bin/x.y/vl", "x"}};
    for (const auto& [argument, name] : names) EXPECT_EQ(program_name(argument), name) << argument;
}

}  // namespace
