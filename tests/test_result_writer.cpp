// The heading line and the result blocks, from in-memory genomes and
// hand-made groups.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "driver/driver.h"
#include "test_util.h"

namespace {

// Fields PROT, GENE, START. Species A (reference) has all three; species B
// lacks START. Taxon 1 ("*b") holds B only.
struct Genomes {
    test_util::TempDir dir;
    std::string path = dir.file("result.txt");
    Gene* a[3] = {};
    Gene* b[2] = {};

    Genomes() {
        reset_settings();
        settings.field_names = {"PROT", "GENE", "START"};
        settings.species.emplace_back("A");
        settings.species.emplace_back("B");
        settings.species_count = 2;
        Species& sa = settings.species[0];
        sa.column_names = {"prot", "gene", "start"};
        sa.field_column = {0, 1, 2};
        Species& sb = settings.species[1];
        sb.column_names = {"gene_b", "prot_b"};
        sb.field_column = {1, 0, -1};
        Taxon all, only_b;
        all.members = {0, 1};
        only_b.name = "*b";
        only_b.members = {1};
        settings.taxa = {all, only_b};

        Contig& ca = sa.contigs["ca"];
        ca.name = "ca";
        for (int i = 0; i < 3; ++i) {
            std::string n = "a" + std::to_string(i + 1);
            Gene& g = ca.genes[n];
            g.name = n;
            g.species = 0;
            g.contig = &ca;
            g.fields = std::vector<std::string>{"p" + n, n, std::to_string(100 * (i + 1))};
            a[i] = &g;
        }
        Contig& cb = sb.contigs["cb"];
        cb.name = "cb";
        for (int i = 0; i < 2; ++i) {
            std::string n = "b" + std::to_string(i + 1);
            Gene& g = cb.genes[n];
            g.name = n;
            g.species = 1;
            g.contig = &cb;
            g.fields = std::vector<std::string>{n, "p" + n};
            b[i] = &g;
        }
        settings.result_file.open(path);
        result_name = path;
    }

    // An ADD with the given target; orders[j] is the output position of field j.
    void add(int32_t target, std::vector<int32_t> orders) {
        Operator op;
        op.opcode = OP_ADD;
        op.target = target;
        for (size_t j = 0; j < orders.size(); ++j) op.field_order[j] = orders[j];
        settings.predicate.push_back(op);
        settings.longest_path.push_back(static_cast<int32_t>(settings.predicate.size()) - 1);
        settings.longest_path_adds = static_cast<int32_t>(settings.longest_path.size());
    }

    std::string contents() {
        settings.result_file.flush();
        return test_util::read_file(path);
    }
};

Group group_of(int32_t count, Gene* g0, Gene* g1 = nullptr, Gene* g2 = nullptr) {
    Group group{};
    group.gene_count = count;
    group.genes[0] = g0;
    group.genes[1] = g1;
    group.genes[2] = g2;
    return group;
}

TEST(ResultHeading, BuiltFromPathWithIdAndMissingFields) {
    Genomes g;
    g.add(0, {2, 1});     // GENE, PROT of A
    g.add(1, {0, 1, 2});  // GENE, START of B: B has no START column
    g.add(-1, {1});       // PROT of the taxon's first member, B
    settings.output_id_columns = true;
    write_heading();
    EXPECT_EQ(g.contents(), "gene\tprot\tgene_b\t\tprot_b\tID\t#\n");
}

TEST(ResultHeading, OutputPositionThirtyTwoIsTheLastColumn) {
    Genomes g;
    g.add(0, {32, 1});  // GENE at 1, PROT at 32
    write_heading();
    write_result_block(g.a[0], {group_of(1, g.a[0])});
    EXPECT_EQ(g.contents(), "gene\tprot\na1\tpa1\n");
}

TEST(ResultHeading, ConfiguredHeadingAndXOnly) {
    {
        Genomes g;
        g.add(0, {1});
        settings.heading = "one\ttwo";
        settings.output_id_columns = true;
        write_heading();
        EXPECT_EQ(g.contents(), "one\ttwo\tID\t#\n");
    }
    {
        // X with entries A, B, A: A's columns once, then B's; X with J keeps no ID columns.
        Genomes g;
        g.add(0, {0, 1});
        g.add(1, {1, 2});
        g.add(0, {0, 1});
        settings.output_x_only = true;
        settings.output_id_columns = true;
        write_heading();
        EXPECT_EQ(g.contents(), "gene\tprot_b\tgene_b\n");
    }
    {
        Genomes g;
        write_heading();
        EXPECT_EQ(g.contents(), "\n");
    }
}

TEST(ResultBlock, StandardFormWithClosingAndIdColumns) {
    Genomes g;
    g.add(0, {2, 1});
    g.add(1, {1, 2, 3});  // PROT, GENE, START (absent in B)
    settings.output_closing_line = true;
    settings.output_id_columns = true;
    std::vector<Group> groups = {group_of(3, g.a[1], g.a[0], g.a[2]), group_of(2, g.b[0], g.b[1])};
    write_result_block(g.a[1], groups);
    EXPECT_EQ(g.contents(),
              "a2\tpa2\tpb1\tb1\t\ta2\t0\n"
              "a1\tpa1\tpb2\tb2\t\ta2\t1\n"
              "a3\tpa3\t\t\t\ta2\t2\n"
              "\t\t\t\t\ta2\t3\n");
}

TEST(ResultBlock, StandardFormEdgeCases) {
    struct Case {
        const char* name;
        bool closing, ids;
        int groups;  // how many of the two groups the engine appended
        const char* expected;
    };
    const Case cases[] = {
        {"second group missing", false, false, 1, "a1\tpa1\t\t\n"},
        {"no group, closing with ids", true, true, 0, "\t\t\t\ta1\t0\n"},
        {"no group, closing without ids", true, false, 0, "\n"},
        {"closing without ids", true, false, 2, "a1\tpa1\tpb1\tb1\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Genomes g;
        g.add(0, {2, 1});
        g.add(1, {1, 2});
        settings.output_closing_line = c.closing;
        settings.output_id_columns = c.ids;
        std::vector<Group> all = {group_of(1, g.a[0]), group_of(1, g.b[0])};
        std::vector<Group> groups(all.begin(), all.begin() + c.groups);
        write_result_block(g.a[0], groups);
        EXPECT_EQ(g.contents(), c.expected);
    }
}

// A group has three gene slots, so a larger witness count still gives three
// block lines, and the closing line counts three.
TEST(ResultBlock, AtMostThreeBlockLines) {
    for (int32_t count : {4, 1000000, INT32_MAX}) {
        SCOPED_TRACE(count);
        Genomes g;
        g.add(0, {2, 1});
        settings.output_closing_line = true;
        settings.output_id_columns = true;
        write_result_block(g.a[0], {group_of(count, g.a[0], g.a[1], g.a[2])});
        EXPECT_EQ(g.contents(),
                  "a1\tpa1\ta1\t0\n"
                  "a2\tpa2\ta1\t1\n"
                  "a3\tpa3\ta1\t2\n"
                  "\t\ta1\t3\n");
    }
}

TEST(ResultBlock, PathWithoutAdd) {
    Genomes g;
    settings.output_closing_line = true;
    settings.output_id_columns = true;
    write_result_block(g.a[0], {});
    EXPECT_EQ(g.contents(), "\ta1\t0\n");
    settings.output_x_only = true;
    write_result_block(g.a[0], {});
    EXPECT_EQ(g.contents(), "\ta1\t0\n\n");
}

TEST(ResultBlock, OneLineForm) {
    Genomes g;
    g.add(0, {2, 1});
    g.add(1, {1, 2});
    g.add(0, {1});       // reference species again: no columns
    g.add(-1, {0, 1});   // taxon *b: GENE of B
    settings.output_x_only = true;
    settings.output_closing_line = true;
    settings.output_id_columns = true;
    std::vector<Group> groups = {group_of(2, g.a[0], g.a[1]), group_of(1, g.b[1]), group_of(1, g.a[0]),
                                 group_of(1, nullptr)};
    write_result_block(g.a[0], groups);
    groups.resize(1);
    write_result_block(g.a[0], groups);
    EXPECT_EQ(g.contents(), "a1\tpa1\tpb2\tb2\t\na1\tpa1\t\t\t\n");
}

TEST(ResultFile, LostWriteEndsWithExitCode3) {
    Genomes g;
    g.add(0, {1});
    settings.result_file.close();
    settings.result_file.open("/dev/full");
    result_name = "/dev/full";
    EXPECT_EXIT(write_heading(), testing::ExitedWithCode(3), "^Can't write /dev/full\n$");
}

// A write that fails leaves no part of its block in the file: the file ends
// with the last block written whole, whether the write was lost or memory ran
// out while a block was on its way.
TEST(ResultFile, FailureLeavesWholeBlocks) {
    std::string whole = "gene\tprot\n";  // the heading and seven blocks
    for (int k = 0; k < 7; ++k) whole += "a1\tpa1\n";
    {
        Genomes g;
        g.add(0, {2, 1});
        EXPECT_EXIT(
            {
                // A file-size limit one byte beyond the seventh block (and beyond the
                // message, which goes to a file of the test): the eighth crosses it.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit;
                limit.rlim_cur = limit.rlim_max = whole.size() + 1;
                setrlimit(RLIMIT_FSIZE, &limit);
                write_heading();
                for (int k = 0; k < 8; ++k) write_result_block(g.a[0], {group_of(1, g.a[0])});
            },
            testing::ExitedWithCode(3), "^Can't write .*result.txt\n$");
        EXPECT_EQ(g.contents(), whole);
    }
    {
        Genomes g;
        g.add(0, {2, 1});
        EXPECT_EXIT(
            {
                install_out_of_memory_handler();
                write_heading();
                for (int k = 0; k < 7; ++k) write_result_block(g.a[0], {group_of(1, g.a[0])});
                // Part of a block that reached the file when memory ran out.
                settings.result_file << "a2\tp";
                settings.result_file.flush();
                note_phase("evaluating ", "a2");
                // What operator new does when the allocation fails.
                std::get_new_handler()();
            },
            testing::ExitedWithCode(4), "^Out of memory while evaluating a2\n$");
        EXPECT_EQ(g.contents(), whole);
    }
}

}  // namespace
