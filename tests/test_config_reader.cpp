// The configuration reader: tokenizer, line rules, each section and the messages.
#include <gtest/gtest.h>

#include "config/config_reader.h"
#include "config/settings.h"
#include "config/text.h"
#include "test_util.h"

namespace {

// Outcome of one read: its result and what it printed to each stream.
struct ConfigRun {
    bool ok = false;
    std::string out;
    std::string err;
};

// Reads a configuration text from a fresh settings record.
ConfigRun read_text(const std::string& text) {
    // Every read starts from fresh settings, so sections never carry over from an earlier case.
    reset_settings();
    test_util::TempDir dir;
    std::string name = dir.file("config.ini");
    test_util::write_file(name, text);
    ConfigRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.ok = read_config(name);
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

const std::string mode_data = "[mode]\nH\n[data]\nhomology\thom/*.txt\ninfo\tinfo/*.txt\n";  // lines 1-5
const std::string six_fields = "[fields]\nProtein\nGene\nContig\nStart\nEnd\nStrand\n";      // lines 6-12
const std::string two_species = "[species]\nA\nB\n";                                      // lines 13-15

// Collects next_token results until the end of the line. An empty token is kept unless it is the
// one returned at the end. The guard of 20 calls stops a tokenizer that never advances.
std::vector<std::string> tokens(const std::string& line, bool data_mode) {
    std::vector<std::string> result;
    size_t position = 0;
    for (int guard = 0; guard < 20; ++guard) {
        std::string token = next_token(line, position, data_mode);
        if (position == line.size() && token.empty()) break;
        result.push_back(token);
        if (position == line.size()) break;
    }
    // The whole line must be consumed, and a call past the end must return an empty token.
    EXPECT_EQ(position, line.size());
    EXPECT_EQ(next_token(line, position, data_mode), "");
    return result;
}

using Tokens = std::vector<std::string>;

TEST(Tokenizer, ConfigurationAndDataModes) {
    // Configuration mode skips empty columns, keeps trailing blanks and blanks out "//" columns.
    EXPECT_EQ(tokens("  SET\t\tWIT=2 \t//rest", false), (Tokens{"SET", "WIT=2 "}));
    // In configuration mode a column of blanks only is skipped, not returned.
    EXPECT_EQ(tokens("a\t  \t b", false), (Tokens{"a", "b"}));
    // A single slash is ordinary text; only a column that begins with "//" is emptied.
    EXPECT_EQ(tokens("/\t//\tx", false), (Tokens{"/", "", "x"}));
    // Data mode returns empty columns and keeps "//".
    EXPECT_EQ(tokens("a\t\tb", true), (Tokens{"a", "", "b"}));
    EXPECT_EQ(tokens("a\t  \t//c", true), (Tokens{"a", "", "//c"}));
    // Empty and blank-only lines give no tokens in either mode.
    EXPECT_EQ(tokens("", false), Tokens{});
    EXPECT_EQ(tokens("   ", true), Tokens{});

    // A token equal to a text parameter key, after its leading blanks, becomes the value; "%dir/y"
    // only contains the key and stays. Unknown keys such as %other are kept as they are.
    settings.text_params["%dir"] = "x";
    EXPECT_EQ(tokens("%dir\t%dir/y\t %dir", false), (Tokens{"x", "%dir/y", "x"}));
    EXPECT_EQ(tokens("%dir\t%other", true), (Tokens{"x", "%other"}));
}

TEST(Tokenizer, CommentsStarsAndSpeciesNames) {
    struct Case {
        const char* text;
        bool comment;
    };
    // A comment is ";" or "//" after spaces only. A tab before ";" or text before it makes a
    // normal line.
    for (const Case& c : {Case{";x", true}, Case{"   ;", true}, Case{"//", true}, Case{"  //a", true},
                          Case{"/", false}, Case{"/ /", false}, Case{"\t;", false}, Case{"", false},
                          Case{"a;", false}}) {
        // Both the character pointer and the std::string form are checked against the same answer.
        EXPECT_EQ(is_comment(c.text), c.comment) << c.text;
        EXPECT_EQ(is_comment(std::string(c.text)), c.comment) << c.text;
    }

    struct Split {
        const char* value;
        const char* prefix;
        const char* suffix;
    };
    // The prefix ends at the first star and the suffix starts after the last one. Without a star,
    // the prefix is empty and the suffix is the whole value.
    for (const Split& c : {Split{"dir/*_pairs.txt", "dir/", "_pairs.txt"}, Split{"dir/", "", "dir/"},
                           Split{"a*b*c", "a", "c"}, Split{"info/*", "info/", ""}, Split{"", "", ""}}) {
        // Starting from "old" shows that both outputs are overwritten, even for an empty value.
        std::string prefix = "old", suffix = "old";
        split_at_star(c.value, prefix, suffix);
        EXPECT_EQ(prefix, c.prefix) << c.value;
        EXPECT_EQ(suffix, c.suffix) << c.value;
    }

    // C is named only inside taxon *x yet becomes species 2. The empty taxon *y is not found.
    ASSERT_TRUE(read_text(mode_data + six_fields + "[species]\nA\nB\n*x\nA\nC\n*y\n").ok);
    EXPECT_EQ(find_species("A"), 0);
    EXPECT_EQ(find_species("C"), 2);
    // Read as in the data test below, taxa[0] is the implicit "*" and *x is taxa[1], returned as
    // -1.
    EXPECT_EQ(find_species("*x"), -1);
    EXPECT_EQ(find_species("*"), 0);  // the first taxon reads as the reference species
    EXPECT_EQ(find_species("*y"), no_target);
    EXPECT_EQ(find_species("D"), no_target);
    // Lookup is case-sensitive, and comments or numbers never match a species.
    EXPECT_EQ(find_species("a"), no_target);
    EXPECT_EQ(find_species(""), no_target);
    EXPECT_EQ(find_species("; comment"), no_target);
    EXPECT_EQ(find_species("2"), no_target);
}

TEST(ConfigReader, MessagesWithTheirLineNumbers) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"\n[mode]\nH\n", "Invalid configuration line 1\n"},
        {"; c\n// c\n  \n[mode]\n", "Invalid configuration line 3\n"},
        {"mode\n", "Invalid configuration line 1\n"},
        {"[mode\n", "Invalid section 'mode' in line 1\n"},
        {"[\r\n", "Invalid section '' in line 1\n"},
        {"[mode]\n[data]\nx\n", "No [mode] section in line 2\n"},
        {"[Mode]\nH\n[ mode ]\nH\n[data]\nx\n", "No [mode] section in line 5\n"},
        {"[mode]\nH\n[fields]\nx\n", "No [data] section in line 3\n"},
        {mode_data + "[species]\nA\n", "No [fields] section in line 6\n"},
        {mode_data + six_fields + "[predicate]\nSET\n", "No [species] section in line 13\n"},
        {"[mode]\nA\n[data]\nA\tm/*.txt\narray\tn/*.txt\n",
         "Multiple matrix lines in the config file are not allowed.\n"},
        {"[mode]\nH\n[data]\nhomologs\th/*.txt\northologs\to/*.txt\n",
         "Multiple homology lines in the config file are not allowed.\n"},
        {"[mode]\nH\n[data]\nInfo\tinfo/*.txt\ni\tx/*.txt\n",
         "Multiple info_file lines in the config file are not allowed.\n"},
        {"[mode]\nH\n[data]\nparalogs\tp/*.txt\nP\tq/*.txt\n",
         "Multiple paralog lines in the config file are not allowed.\n"},
        {"[mode]\nH\n[data]\ninfo\tinfo/*.txt\n", "Homology file directory not specified.\n"},
        {"[mode]\nH\n[data]\nhomology\th/*\ninfo\tinfo/*.txt\n", "Homology file directory not specified.\n"},
        {"[mode]\nA\n[data]\ninfo\tinfo/*.txt\n", "Matrix file directory not specified.\n"},
        {"[mode]\nH\n[data]\nhomology\th/*.txt\n", "Gene info file directory not specified.\n"},
        {"[mode]\nC\n[data]\ninfo\ti/*.txt\n", "Cluster file name(s) not specified.\n"},
        {"[mode]\nQ\n[data]\nC\tclusters.txt\n", "Orthogroup file name(s) not specified.\n"},
        {mode_data + "[fields]\n" + std::string(33, '\n'), "Too many fields in [fields] (at most 32).\n"},
        {mode_data + "[fields]\na\nb\nc\nd\ne\n[species]\nA\n",
         "At least 6 fields are needed in [fields].\n"},
        {mode_data, "At least 6 fields are needed in [fields].\n"},
        {mode_data + six_fields, "No species in [species].\n"},
        {mode_data + six_fields + "[species]\n*x\n*y\n", "No species in [species].\n"},
    };
    for (const Case& c : cases) {
        ConfigRun run = read_text(c.text);
        EXPECT_FALSE(run.ok) << c.text;
        EXPECT_EQ(run.err, c.message) << c.text;
        // A failed read writes nothing to standard output.
        EXPECT_EQ(run.out, "") << c.text;
    }
}

TEST(ConfigReader, FalseWithoutMessage) {
    // Empty text, a comment only, or text without any line feed fails with no message.
    for (const std::string text : {"", "; only a comment\n", "; no line feed [mode]"}) {
        ConfigRun run = read_text(text);
        EXPECT_FALSE(run.ok) << text;
        EXPECT_EQ(run.err, "") << text;
    }
    // The last line without a line feed is not read, so [data] never holds a line.
    ConfigRun cut = read_text("[mode]\nH\n[data]\nhomology\th/*.txt");
    EXPECT_EQ(cut.err, "Homology file directory not specified.\n");

    reset_settings();
    testing::internal::CaptureStderr();
    // A file that cannot be opened fails with its name in the message.
    EXPECT_FALSE(read_config("/nonexistent/config.ini"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open /nonexistent/config.ini\n");

    // Only rank 0 prints.
    reset_settings();
    settings.process_rank = 1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_config("/nonexistent/config.ini"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The mode text stops at "//" or "/", and a trailing carriage return is dropped. Lowercase x, like
// H, selects homology mode without gene info, and Q needs no info files. When the output is fixed
// from the command line, the X, closing-line and id flags follow that choice whatever letters the
// line holds. The mode text is rewritten as the mode column shows.
TEST(ConfigReader, ModeLineLetters) {
    struct Case {
        const char* line;
        int fixed;  // 0 none, 1 -X, 2 --X
        const char* mode;
        bool homology, cluster, orthogroup, matrix, symmetric, info;
        bool x, closing, ids;
    };
    const Case cases[] = {
        {"AH // trace V", 0, "AH ", true, false, false, false, true, true, false, false, false},
        {"H/V", 0, "H", true, false, false, false, true, true, false, false, false},
        {"W", 0, "W", false, false, false, true, false, true, false, false, false},
        {"A", 0, "A", false, false, false, true, true, true, false, false, false},
        {"CQ", 0, "CQ", false, true, false, false, true, true, false, false, false},
        {"Q", 0, "Q", false, false, true, false, true, false, false, false, false},
        {"x", 0, "x", true, false, false, false, true, false, false, false, false},
        {"HX", 0, "HX", true, false, false, false, true, true, true, false, false},
        {"HIJ", 0, "HIJ", true, false, false, false, true, true, false, true, true},
        {"H I", 1, "H  X", true, false, false, false, true, true, true, false, false},
        {"HXJ", 1, "HX", true, false, false, false, true, true, true, false, false},
        {"HX", 2, "H I J", true, false, false, false, true, true, false, true, true},
        {"HIJ", 2, "HIJ", true, false, false, false, true, true, false, true, true},
        {"", 1, " X", true, false, false, false, true, false, true, false, false},
        {"", 0, "", true, false, false, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        reset_settings();
        // Sets the command-line output choices that the mode letters must not override: 1 for X
        // only, 2 for closing line and id columns.
        if (c.fixed != 0) {
            settings.output_fixed_by_command_line = true;
            settings.output_x_only = c.fixed == 1;
            settings.output_closing_line = settings.output_id_columns = c.fixed == 2;
        }
        test_util::TempDir dir;
        test_util::write_file(dir.file("c.ini"), std::string("[mode]\n") + c.line + "\r\n");
        testing::internal::CaptureStderr();
        read_config(dir.file("c.ini"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.mode, c.mode) << c.line;
        EXPECT_EQ(settings.homology_mode, c.homology) << c.line;
        EXPECT_EQ(settings.cluster_mode, c.cluster) << c.line;
        EXPECT_EQ(settings.orthogroup_mode, c.orthogroup) << c.line;
        EXPECT_EQ(settings.matrix_mode, c.matrix) << c.line;
        EXPECT_EQ(settings.symmetric_links, c.symmetric) << c.line;
        EXPECT_EQ(settings.gene_info_files, c.info) << c.line;
        EXPECT_EQ(settings.output_x_only, c.x) << c.line;
        EXPECT_EQ(settings.output_closing_line, c.closing) << c.line;
        EXPECT_EQ(settings.output_id_columns, c.ids) << c.line;
    }
}

TEST(ConfigReader, SwitchAndSpanLettersAndLoggingLines) {
    // A mode line setting the switch, logging and tracing flags at once; with both S and B
    // present, only centre spans remain.
    read_text("[mode]\nHODMGPVT123UN S B\n");
    EXPECT_TRUE(settings.check_order && settings.check_strand && settings.allow_inversion);
    EXPECT_TRUE(settings.log_genes && settings.log_proteins && settings.trace_all && settings.log_contigs);
    EXPECT_TRUE(settings.trace_source_spans && settings.trace_partner_spans);
    EXPECT_TRUE(settings.trace_failed_searches);
    EXPECT_TRUE(settings.list_either);
    // log_contig is 0 once N is given and -1 without it.
    EXPECT_EQ(settings.log_contig, 0);
    EXPECT_TRUE(settings.span_by_centres);
    EXPECT_FALSE(settings.span_by_gaps || settings.span_by_extent);

    read_text("[mode]\nH SE\n");
    EXPECT_TRUE(settings.span_by_gaps);
    EXPECT_FALSE(settings.span_by_centres || settings.span_by_extent);
    EXPECT_FALSE(settings.check_order || settings.log_genes);
    EXPECT_EQ(settings.log_contig, -1);

    // Logging lines count only with G, P, T or N; comments and "//" columns end nothing early.
    read_text("[mode]\nHG\ngeneA\tgeneB\t//x\tgeneC\r\n; c\n\nd1\n");
    EXPECT_EQ(settings.log_items, (std::vector<std::string>{"geneA", "geneB", "d1"}));
    read_text("[mode]\nHN\nc1\tc2\n");
    EXPECT_EQ(settings.log_items, (std::vector<std::string>{"c1", "c2"}));
    // Without G, P, T or N the lines after the mode letters are ignored.
    read_text("[mode]\nHV\ngeneA\n");
    EXPECT_TRUE(settings.log_items.empty());
}

TEST(ConfigReader, DataFieldsAndSpecies) {
    // Info with nothing after the star leaves the info directory unset, so the later info line is
    // not a duplicate and supplies .txt. The key xyz is ignored.
    ConfigRun run = read_text("[mode]\nH\n[data]\nHomology\tdir/*_pairs.txt\nInfo\tinfo/*\n"
                              "info\tinfo/*.txt\r\n"
                              "C\tclusters.txt\nparalogs\tp/*.par\nxyz\tq\n\n" +
                              std::string("[fields]\nProtein\tID\n#\nGene\nContig\nStart\nEnd\nStrand\n") +
                              "[species]\nA\nB\n*x\nA\nC\n*y\n");
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_TRUE(settings.homolog_key);
    EXPECT_EQ(settings.homology_prefix, "dir/");
    EXPECT_EQ(settings.homology_suffix, "_pairs.txt");
    EXPECT_EQ(settings.info_prefix, "info/");
    EXPECT_EQ(settings.info_suffix, ".txt");
    EXPECT_EQ(settings.paralog_suffix, ".par");
    EXPECT_TRUE(settings.group_files.empty());  // C lines count only in mode C

    const std::vector<std::string> names = {"Protein", "#", "Gene", "Contig", "Start", "End", "Strand"};
    EXPECT_EQ(settings.field_names, names);
    // A second column gives the field an alias; with none, the alias equals the name, as for "#".
    EXPECT_EQ(settings.field_aliases[0], "ID");
    EXPECT_EQ(settings.field_aliases[1], "#");
    // "#" marks the count field by its index in [fields].
    EXPECT_EQ(settings.count_field, 1);
    EXPECT_EQ(settings.field_count, 7);

    ASSERT_EQ(settings.species_count, 3);
    ASSERT_EQ(settings.species.size(), 3u);
    EXPECT_EQ(settings.species[0].name, "A");
    EXPECT_EQ(settings.species[2].name, "C");
    for (const Species& species : settings.species)
        EXPECT_EQ(species.field_column, std::vector<int32_t>(7, -1));
    ASSERT_EQ(settings.taxa.size(), 2u);
    EXPECT_EQ(settings.taxa[0].name, "*");
    // Species listed before the first taxon form the implicit taxon "*".
    EXPECT_EQ(settings.taxa[0].members, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(settings.taxa[0].member_count, 2);
    EXPECT_EQ(settings.taxa[1].name, "*x");
    EXPECT_EQ(settings.taxa[1].members, (std::vector<int32_t>{0, 2}));

    // In mode C, both C and cluster lines add group files, and the Q line adds nothing.
    run = read_text("[mode]\nC\n[data]\nC\tone.txt\ncluster\ttwo.txt\nQ\tq.txt\ninfo\ti/*.t\n" + six_fields +
                    "[species]\n*first\nA\nA\n");
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(settings.group_files, (std::vector<std::string>{"one.txt", "two.txt"}));
    ASSERT_EQ(settings.taxa.size(), 1u);
    EXPECT_EQ(settings.taxa[0].name, "*first");
    // When the list opens with a taxon there is no "*" taxon, and a repeated member is kept twice.
    EXPECT_EQ(settings.taxa[0].members, (std::vector<int32_t>{0, 0}));
    // Without a "#" field, count_field stays -1.
    EXPECT_EQ(settings.count_field, -1);

    // A blank [fields] line is a field with empty name and alias; a later "#" moves count_field.
    run = read_text(mode_data + "[fields]\n#\n \nGene\n#\nStart\nEnd\n" + two_species);
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(settings.field_names[1], "");
    EXPECT_EQ(settings.count_field, 3);
}

TEST(ConfigReader, SectionRulesAndLineEnds) {
    // A section already present is skipped with its lines; an empty one may open again.
    ConfigRun run = read_text("; lead\n[mode]\n[mode] ; note\r\nH\n[mode]\nW\n[data]\nhomology\th/*.t\n"
                              "info\ti/*.t\n[unknown]\nx\n[fields]\n" +
                              std::string("P\nG\nC\nS\nE\nT\n") + "[data]\nA\tm/*.t\n" + two_species);
    // The first [mode] is empty, so the one with a trailing comment may open again and read H. The
    // third [mode], the [unknown] section and the second [data] are skipped with their lines,
    // which is why the matrix suffix stays empty.
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(settings.mode, "H");
    EXPECT_TRUE(settings.matrix_suffix.empty());
    EXPECT_EQ(settings.species_count, 2);

    // Carriage returns before every line feed are removed per section.
    std::string text = mode_data + six_fields + two_species + "[predicate]\nSET\nADD\tB\n";
    std::string crlf;
    // Turns every line feed of the text into a carriage return and line feed.
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    run = read_text(crlf);
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(settings.mode, "H");
    EXPECT_EQ(settings.info_suffix, ".txt");
    EXPECT_EQ(settings.field_names.back(), "Strand");
    EXPECT_EQ(settings.species[1].name, "B");
    ASSERT_EQ(settings.predicate.size(), 2u);
    // The ADD line still compiles to species 1, B, once the carriage returns are gone.
    EXPECT_EQ(settings.predicate[1].target, 1);

    // A final line without a line feed is not compiled.
    run = read_text(mode_data + six_fields + two_species + "[predicate]\nSET\nADD\tB");
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(settings.predicate.size(), 1u);

    // A line far longer than 64 KiB is read whole.
    const std::string long_name(200000, 'g');
    // A single species name of 200000 characters must survive intact as the second species.
    run = read_text(mode_data + six_fields + "[species]\nA\n" + long_name + "\n");
    ASSERT_TRUE(run.ok) << run.err;
    ASSERT_EQ(settings.species_count, 2);
    EXPECT_EQ(settings.species[1].name, long_name);
}

}  // namespace
