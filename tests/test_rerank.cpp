// Re-ranking of the link lists in both rank modes with their back ranks, and
// the paralog counts in the "#" column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/driver.h"
#include "reader_fixture.h"

namespace {

void set_up(int species_count) {
    reset_settings();
    reset_link_memo();
    for (int s = 0; s < species_count; ++s)
        settings.species.emplace_back(std::string(1, static_cast<char>('A' + s)));
    settings.species_count = species_count;
    for (Species& species : settings.species) species.used = true;
}

Gene* add_gene(int32_t species, const std::string& name) {
    return reader_fixture::add_gene(species, "c", name);
}

void link(Gene* from, Gene* to, double e_value, float score) {
    add_link(from, HomologLink(to, e_value, score, 10.0f, 10.0f));
}

std::string rerank() {
    testing::internal::CaptureStdout();
    rerank_homologs();
    return testing::internal::GetCapturedStdout();
}

struct Expected {
    const char* partner;
    float rank;
    float back_rank;
};

void expect_list(const std::vector<HomologLink>& list, const std::vector<Expected>& expected) {
    ASSERT_EQ(list.size(), expected.size());
    for (size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(list[k].partner->name, expected[k].partner) << k;
        EXPECT_EQ(list[k].rank, expected[k].rank) << k;
        EXPECT_EQ(list[k].back_rank, expected[k].back_rank) << k;
    }
}

// a1 has three links to B; b3 ranks a1 second, b2 has no link back, b1 ranks it first.
struct Lists {
    Gene *a1, *a2, *b1, *b2, *b3;
    Lists() {
        a1 = add_gene(0, "a1");
        a2 = add_gene(0, "a2");
        b1 = add_gene(1, "b1");
        b2 = add_gene(1, "b2");
        b3 = add_gene(1, "b3");
        link(a1, b1, 1e-10, 50.0f);
        link(a1, b2, 1e-20, 100.0f);
        link(a1, b3, 1e-20, 200.0f);
        link(b3, a1, 1e-20, 200.0f);
        link(b3, a2, 0.0, 10.0f);
        link(b1, a1, 1e-10, 50.0f);
    }
};

TEST(Rerank, RanksByPositionWithBackRanks) {
    set_up(2);
    settings.rank_mode = 1;
    Lists g;
    EXPECT_EQ(rerank(), "Re-ranking homologs... done.\n");
    expect_list(list_toward(*g.a1, 1), {{"b3", 1.0f, 2.0f}, {"b2", 2.0f, 999.0f}, {"b1", 3.0f, 1.0f}});
    expect_list(list_toward(*g.b3, 0), {{"a2", 1.0f, 999.0f}, {"a1", 2.0f, 1.0f}});
    expect_list(list_toward(*g.b1, 0), {{"a1", 1.0f, 3.0f}});
}

TEST(Rerank, RanksByScoreWithBackRanks) {
    set_up(2);
    settings.rank_mode = 2;
    settings.console_level = 3;
    Lists g;
    EXPECT_EQ(rerank(), "");
    // Scores 200, 100 and 50 in E-value order.
    expect_list(list_toward(*g.a1, 1),
                {{"b3", 0.0f, 1.0f - 200.0f / 10.0f}, {"b2", 0.5f, 1.0f}, {"b1", 0.75f, 0.0f}});
    expect_list(list_toward(*g.b3, 0), {{"a2", 0.0f, 1.0f}, {"a1", 1.0f - 200.0f / 10.0f, 0.0f}});
}

TEST(Rerank, TiesOrderedByPartnerName) {
    set_up(2);
    settings.rank_mode = 1;
    Gene* a = add_gene(0, "a");
    for (const char* name : {"g2", "g1.1", "G2", "g1"}) link(a, add_gene(1, name), 1e-5, 7.0f);
    rerank();
    expect_list(list_toward(*a, 1),
                {{"G2", 1.0f, 999.0f}, {"g1", 2.0f, 999.0f}, {"g1.1", 3.0f, 999.0f}, {"g2", 4.0f, 999.0f}});
}

// A long list is found through its index; after sorting the index follows the new order.
TEST(Rerank, LongListsKeepFindingTheirLinks) {
    set_up(2);
    settings.rank_mode = 1;
    Gene* a = add_gene(0, "a");
    std::vector<Gene*> partners;
    const int count = 3 * static_cast<int>(indexed_list_length);  // long enough for the index
    for (int k = 0; k < count; ++k) {
        partners.push_back(add_gene(1, "b" + std::to_string(k)));
        link(a, partners.back(), 1e-5, static_cast<float>(k));  // added worst first
        link(partners.back(), a, 1e-5, static_cast<float>(k));
    }
    rerank();
    for (int k = 0; k < count; ++k) {
        const HomologLink* found = find_link(a, partners[static_cast<size_t>(k)]);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->partner, partners[static_cast<size_t>(k)]);
        EXPECT_EQ(found->rank, static_cast<float>(count - k));
        EXPECT_EQ(found->back_rank, 1.0f);
        EXPECT_EQ(list_toward(*a, 1)[static_cast<size_t>(count - 1 - k)].partner, partners[static_cast<size_t>(k)]);
    }
}

TEST(ParalogCounts, WritesOnlyWhereAColumnIsWanted) {
    set_up(4);
    settings.field_names = {"ID", "Gene", "#"};
    settings.count_field = 2;
    for (Species& species : settings.species) species.field_column = {0, 1, 2};
    settings.species[0].count_wanted = true;
    settings.species[2].count_wanted = true;
    settings.species[2].field_column[2] = -1;  // no column for the count
    settings.species[3].count_wanted = true;
    settings.species[3].used = false;

    std::vector<Gene*> genes;
    for (int s = 0; s < 4; ++s) {
        Gene* with = add_gene(s, "p" + std::to_string(s));
        Gene* without = add_gene(s, "q" + std::to_string(s));
        with->fields = std::vector<std::string>{"id", "name", ""};
        without->fields = std::vector<std::string>{"id", "name", ""};
        for (int k = 0; k < 3; ++k)
            link(with, add_gene(s, "x" + std::to_string(s) + std::to_string(k)), 0, 1);
        link(without, genes.empty() ? with : genes[0], 0, 1);  // a paralog for A, else a link to A
        genes.push_back(with);
        genes.push_back(without);
    }
    Gene* short_fields = add_gene(0, "short");
    short_fields->fields = std::vector<std::string>{"id"};
    link(short_fields, genes[0], 0, 1);

    set_paralog_counts();
    EXPECT_EQ(genes[0]->fields[2], "3");
    EXPECT_EQ(genes[1]->fields[2], "1");  // its link to p0 is a paralog link
    EXPECT_EQ(genes[3]->fields[2], "");   // species B does not want the count
    EXPECT_EQ(genes[2]->fields[2], "");
    EXPECT_EQ(genes[4]->fields[2], "");  // species C has no count column
    EXPECT_EQ(genes[6]->fields[2], "");  // species D is not used
    EXPECT_EQ(short_fields->fields.texts(), std::vector<std::string>({"id"}));
}

}  // namespace
