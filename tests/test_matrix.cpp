// The similarity-matrix reader: line errors and their messages, the E-value
// limit, links created and improved with and without symmetric links, the
// listing, the progress counter and the closing count.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/readers.h"
#include "reader_fixture.h"
#include "test_util.h"

namespace {

using reader_fixture::capture;
using reader_fixture::Output;
using test_util::erase;
using test_util::TempDir;
using test_util::write_file;

void set_up(const TempDir& dir) {
    reader_fixture::start({"A", "B", "C"}, 0, true);
    settings.matrix_prefix = dir.path.string() + "/m_";
    settings.matrix_suffix = ".txt";
    settings.paralog_prefix = dir.path.string() + "/p_";
    settings.paralog_suffix = ".txt";
    settings.max_e_value = 1e-5;
    settings.symmetric_links = true;
}

// A gene of contig c.
Gene* add_gene(int32_t species, const std::string& name, const std::string& protein = "") {
    return reader_fixture::add_gene(species, "c", name, protein);
}

Output read(int32_t species, bool self_matrix = false) {
    return capture([&] { return read_similarity_matrix(species, self_matrix); });
}

struct Genes {
    Gene *a1, *a2, *b1, *b2, *c1;
    Genes() {
        a1 = add_gene(0, "a1", "pa1");
        a2 = add_gene(0, "a2");
        b1 = add_gene(1, "b1");
        b2 = add_gene(1, "b2");
        c1 = add_gene(2, "c1");
    }
};

void expect_link(const HomologLink& link, const Gene* partner, double e_value, float score, float rank,
                 float back_rank) {
    EXPECT_EQ(link.partner, partner);
    EXPECT_EQ(link.e_value, e_value);
    EXPECT_EQ(link.score, score);
    EXPECT_EQ(link.rank, rank);
    EXPECT_EQ(link.back_rank, back_rank);
}

const char* const faulty_lines =
    "\tb1\t50\t1e-10\n"     // 1
    "zz\tb1\t50\t1e-10\n"   // 2 query not known: no message
    "b1\ta1\t50\t1e-10\n"   // 3 query of species 1
    "a1\t\t50\t1e-10\n"     // 4
    "a1\tzz\t50\t1e-10\n"   // 5 subject not known: no message
    "a1\tb1\t\t1e-10\n"     // 6
    "a1\tb1\t-1\t1e-10\n"   // 7
    "a1\tb1\tabc\t1e-10\n"  // 8
    "a1\tb1\t50\n"          // 9
    "a1\tb1\t50\t-1e-3\n"   // 10
    "a1\tb1\t50\t1e\n"      // 11 an exponent without digits is no number
    "a1\tb1\t50\t2e-5\n"    // 12 above the limit: dropped, no error
    "a1\tb1\t0\t0\n"        // 13 score 0 and E-value 0 are valid
    "pa1\tb2\t6e1x\t1e-5";  // 14 at the limit, the number read up to the x

TEST(Matrix, LineErrorsAndClosingCount) {
    for (int level : {1, 2}) {
        TempDir dir;
        set_up(dir);
        Genes g;
        settings.console_level = level;
        write_file(dir.file("m_A.txt"), faulty_lines);
        Output output = read(0);
        ASSERT_TRUE(output.result);
        std::string messages =
            "Field 1 error in line 1\n"
            "Species 1 encountered in line 3\n"
            "Field 2 error in line 4\n"
            "Score invalid or absent from line 6\n"
            "Score invalid or absent from line 7\n"
            "Score invalid or absent from line 8\n"
            "E-value invalid or absent from line 9\n"
            "E-value invalid or absent from line 10\n"
            "E-value invalid or absent from line 11\n";
        EXPECT_EQ(output.out, (level < 2 ? messages : "") + erase + "      2.0  err=11");
        EXPECT_EQ(output.err, "");
        ASSERT_EQ(list_toward(*g.a1, 1).size(), 2u);
        expect_link(list_toward(*g.a1, 1)[0], g.b1, 0.0, 0.0f, 10.0f, 10.0f);
        expect_link(list_toward(*g.a1, 1)[1], g.b2, 1e-5, 60.0f, 10.0f, 10.0f);
        ASSERT_EQ(list_toward(*g.b2, 0).size(), 1u);
        expect_link(list_toward(*g.b2, 0)[0], g.a1, 1e-5, 60.0f, 10.0f, 10.0f);
    }
    // Standard output stays in fixed notation with one digit.
    EXPECT_TRUE(std::cout.flags() & std::ios::fixed);
    EXPECT_EQ(std::cout.precision(), 1);
}

// Numbers are read whole, however many digits they are written with.
TEST(Matrix, LongNumberTexts) {
    TempDir dir;
    set_up(dir);
    Genes g;
    settings.max_e_value = 1.0;
    const std::string tiny = "0." + std::string(199, '0') + "1";  // 1e-200
    const std::string score = "12" + std::string(200, '0') + "e-199";  // 120
    write_file(dir.file("m_A.txt"), "a1\tb1\t" + score + "\t" + tiny + "\n");
    EXPECT_EQ(read(0).out, erase + "      1.0");
    ASSERT_EQ(list_toward(*g.a1, 1).size(), 1u);
    expect_link(list_toward(*g.a1, 1)[0], g.b1, 1e-200, 120.0f, 10.0f, 10.0f);
}

TEST(Matrix, ImprovesExistingLinks) {
    TempDir dir;
    set_up(dir);
    Genes g;
    write_file(dir.file("m_A.txt"),
               "a1\tb1\t50\t1e-10\t5\t6\n"
               "a1\tb1\t70\t1e-20\t3\t4\n"  // lower rank, higher score, lower E-value
               "a1\tb1\t40\t1e-6\t3\t1\n"   // equal rank: the ranks stay
               "a2\ta2\t100\t0\n");         // a hit of a gene against itself
    write_file(dir.file("m_B.txt"), "b1\ta1\t80\t1e-30\t1\t2\n");
    Output first = read(0);
    EXPECT_EQ(first.out, erase + "      2.0");
    ASSERT_EQ(list_toward(*g.a1, 1).size(), 1u);
    expect_link(list_toward(*g.a1, 1)[0], g.b1, 1e-20, 70.0f, 3.0f, 4.0f);
    ASSERT_EQ(list_toward(*g.b1, 0).size(), 1u);
    expect_link(list_toward(*g.b1, 0)[0], g.a1, 1e-20, 70.0f, 5.0f, 6.0f);  // ranks of the first line
    ASSERT_EQ(list_toward(*g.a2, 0).size(), 1u);
    expect_link(list_toward(*g.a2, 0)[0], g.a2, 0.0, 100.0f, 10.0f, 10.0f);

    // The reverse hit found both links: they are improved, nothing is added.
    Output second = read(1);
    EXPECT_EQ(second.out, erase + "      0.0");
    expect_link(list_toward(*g.b1, 0)[0], g.a1, 1e-30, 80.0f, 1.0f, 2.0f);
    expect_link(list_toward(*g.a1, 1)[0], g.b1, 1e-30, 80.0f, 3.0f, 4.0f);
}

TEST(Matrix, OneWayAndHalfCounts) {
    TempDir dir;
    set_up(dir);
    Genes g;
    settings.symmetric_links = false;
    write_file(dir.file("m_A.txt"), "a1\tc1\t50\t1e-10\na2\tc1\t50\t1e-10\na1\tc1\t60\t1e-10\n");
    EXPECT_EQ(read(0).out, erase + "      2.0");
    EXPECT_TRUE(list_toward(*g.c1, 0).empty());  // no reverse link without symmetric links
    EXPECT_EQ(list_toward(*g.a1, 2)[0].score, 60.0f);

    // Symmetric again: a forward link alone, or a reverse link alone, counts one half.
    settings.symmetric_links = true;
    write_file(dir.file("m_C.txt"), "c1\ta1\t55\t1e-10\n");
    write_file(dir.file("m_A.txt"), "a2\tc1\t50\t1e-10\n");
    EXPECT_EQ(read(2).out, erase + "      0.5");
    EXPECT_EQ(read(0).out, erase + "      0.5");
    ASSERT_EQ(list_toward(*g.c1, 0).size(), 2u);
    EXPECT_EQ(list_toward(*g.c1, 0)[0].partner, g.a1);
    EXPECT_EQ(list_toward(*g.c1, 0)[1].partner, g.a2);
    EXPECT_EQ(list_toward(*g.a1, 2).size(), 1u);
}

TEST(Matrix, QueryTextsParametersAndSelfMatrix) {
    TempDir dir;
    set_up(dir);
    Genes g;
    settings.text_params["%s"] = "b2";
    // a1, an unknown query, a1 again: the third line uses a1's gene.
    write_file(dir.file("p_A.txt"), "a1\tb1\t1\t0\nqq\tb1\t1\t0\na1\t%s\t1\t0\n  a2\t  a1\t1\t0\t\t7\n");
    Output output = read(0, true);
    ASSERT_TRUE(output.result);
    EXPECT_EQ(output.out, erase + "      3.0  err=1");
    ASSERT_EQ(list_toward(*g.a1, 1).size(), 2u);
    EXPECT_EQ(list_toward(*g.a1, 1)[1].partner, g.b2);
    ASSERT_EQ(list_toward(*g.a2, 0).size(), 1u);
    expect_link(list_toward(*g.a2, 0)[0], g.a1, 0.0, 1.0f, 10.0f, 7.0f);  // empty rank column: 10

    Output missing = read(1, true);
    EXPECT_FALSE(missing.result);
    EXPECT_EQ(missing.out, "Can't open " + dir.file("p_B.txt") + "\n");
    // A file that opens but cannot be read: false without a message.
    std::filesystem::create_directory(dir.file("p_C.txt"));
    Output unreadable = read(2, true);
    EXPECT_FALSE(unreadable.result);
    EXPECT_EQ(unreadable.out + unreadable.err, "");
}

TEST(Matrix, PairListing) {
    TempDir dir;
    set_up(dir);
    Genes g;
    settings.log_proteins = true;
    g.a1->trace = g.b1->trace = true;
    write_file(dir.file("m_A.txt"),
               "pa1\tb1\t50.5\t1e-10\n"
               "a1\tb1\t50.5\t1.5e-12\t2\n"
               "a1\tb1\t49\t1e-10\t2\t3\n"
               "a1\tb1\t49\t1e-3\t2\t3\n"  // dropped before the listing
               "a1\tb2\t49\t1e-10\n");     // b2 not traced
    Output output = read(0);
    EXPECT_EQ(output.err,
              "A\ta1\tpa1\tB\tb1\tb1\t50.5\t1e-10\n"
              "A\ta1\ta1\tB\tb1\tb1\t50.5\t1.5e-12\t2\n"
              "A\ta1\ta1\tB\tb1\tb1\t49\t1e-10\t2\t3\n");
    settings.list_either = true;
    write_file(dir.file("m_A.txt"), "a1\tb2\t49\t1e-10\na2\tb2\t49\t1e-10\n");
    EXPECT_EQ(read(0).err, "A\ta1\ta1\tB\tb2\tb2\t49\t1e-10\n");
}

TEST(Matrix, ProgressEveryHundredThousandLines) {
    TempDir dir;
    set_up(dir);
    Genes g;
    std::string text;
    for (int k = 0; k < 100000; ++k) text += "a1\tb1\t1\t1e-10\n";
    text += "a1\tb2\t1\t1e-10\n";
    write_file(dir.file("m_A.txt"), text);
    Output output = read(0);
    EXPECT_EQ(output.err, erase + "   100000");
    EXPECT_EQ(output.out, erase + "      2.0");

    settings.console_level = 3;
    output = read(0);
    EXPECT_EQ(output.out + output.err, "");
    settings.console_level = 0;
    settings.process_rank = 1;
    output = read(0);
    EXPECT_EQ(output.out + output.err, "");
}

// A gene with many links: every repeated hit still finds its link, and the
// order of the list stays the order in which the links were added.
TEST(Matrix, LongListsFindTheirLinks) {
    TempDir dir;
    set_up(dir);
    Gene* a1 = add_gene(0, "a1");
    std::vector<Gene*> subjects;
    std::string text;
    const int count = 3 * static_cast<int>(indexed_list_length);  // long enough for the index
    for (int k = 0; k < count; ++k) {
        subjects.push_back(add_gene(1, "b" + std::to_string(k)));
        text += "a1\tb" + std::to_string(k) + "\t" + std::to_string(k) + "\t1e-10\n";
    }
    for (int k = count - 1; k >= 0; --k) text += "a1\tb" + std::to_string(k) + "\t1000\t1e-20\n";
    write_file(dir.file("m_A.txt"), text);
    EXPECT_EQ(read(0).out, erase + "    " + std::to_string(count) + ".0");
    ASSERT_EQ(list_toward(*a1, 1).size(), static_cast<size_t>(count));
    for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
        expect_link(list_toward(*a1, 1)[k], subjects[k], 1e-20, 1000.0f, 10.0f, 10.0f);
        ASSERT_EQ(list_toward(*subjects[k], 0).size(), 1u);
        EXPECT_EQ(list_toward(*subjects[k], 0)[0].score, 1000.0f);
        EXPECT_FALSE(not_yet_linked(a1, subjects[k]));
        EXPECT_FALSE(not_yet_linked(subjects[k], a1));
    }
    Gene* other = add_gene(1, "other");
    EXPECT_TRUE(not_yet_linked(a1, other));
    EXPECT_TRUE(not_yet_linked(other, a1));
}

}  // namespace
