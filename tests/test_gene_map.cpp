// The table of genes by name and protein identifier, and the packed column texts of a gene.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/gene_map.h"
#include "data/records.h"

namespace {

TEST(GeneMap, KeysShortAndLongThroughGrowth) {
    // Enough keys to grow the table several times; every other key is longer
    // than a slot holds inline, and keys differ only at their end.
    std::vector<Gene> genes(5000);
    GeneMap map;
    auto key_of = [](size_t k) {
        return (k % 2 == 0 ? "g" : "a_protein_identifier_of_some_length_") + std::to_string(k);
    };
    for (size_t k = 0; k < genes.size(); ++k) {
        auto [mapped, entered] = map.try_emplace(key_of(k), &genes[k]);
        ASSERT_TRUE(entered);
        ASSERT_EQ(mapped, &genes[k]);
    }
    EXPECT_EQ(map.size(), genes.size());
    for (size_t k = 0; k < genes.size(); ++k) ASSERT_EQ(map.find(key_of(k)), &genes[k]) << key_of(k);
    EXPECT_EQ(map.find("g5000"), nullptr);
    EXPECT_EQ(map.find("g"), nullptr);
    EXPECT_EQ(map.find(""), nullptr);
    EXPECT_EQ(map.find(key_of(1) + "0"), nullptr);
}

TEST(GeneMap, FirstEntryOfAKeyStays) {
    Gene first, second;
    GeneMap map;
    EXPECT_EQ(map.find("x"), nullptr);  // an empty table
    // Keys around the longest one a slot holds inline (16 bytes).
    for (const std::string key : {std::string("p1"), std::string(), std::string(15, 'k'), std::string(16, 'k'),
                                  std::string(17, 'k')}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(map.try_emplace(key, &first).second);
        auto [mapped, entered] = map.try_emplace(key, &second);
        EXPECT_FALSE(entered);
        EXPECT_EQ(mapped, &first);
        EXPECT_EQ(map.find(key), &first);
    }
    EXPECT_EQ(map.size(), 5u);
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.find("p1"), nullptr);
    EXPECT_TRUE(map.try_emplace("p1", &second).second);
    EXPECT_EQ(map.find("p1"), &second);
}

// The table with its filter against a plain map with the same rule (the first
// entry of a key stays), on random identifiers of several species: gene names
// and protein identifiers as the readers enter them, and look-ups of
// identifiers of species that are never entered, of entered names with a
// byte changed, and of prefixes. The table is cleared and filled again between
// rounds of different sizes, so that the filter is rebuilt through every growth.
TEST(GeneMap, MatchesAPlainMapOnRandomIdentifiers) {
    std::mt19937 random(20261216);
    const std::vector<std::string> prefixes = {"Dmor", "DMOP", "Pvar", "PVAP", "Lsil", "LSIP",
                                               "Kbor", "KBOP", "Tpal", "TPAP", "Gfen", "GFEP"};
    auto identifier = [&](size_t species) {
        std::string key = prefixes[species];
        if (random() % 5 == 0) key += "_a_long_protein_identifier_";  // beyond the inline length
        key += std::to_string(random() % 4000);
        return key;
    };
    std::vector<Gene> genes(3000);
    GeneMap map;
    for (size_t entries : {0u, 10u, 700u, 2000u, 3000u}) {
        SCOPED_TRACE(entries);
        map.clear();
        std::map<std::string, Gene*> expected;
        std::vector<std::string> entered;
        // Species 0 to 7 are entered; 8 to 11 are only looked up, as those of species a run does not read.
        for (size_t k = 0; k < entries; ++k) {
            const std::string key = identifier(random() % 8);
            Gene* gene = &genes[k];
            auto [mapped, now] = map.try_emplace(key, gene);
            auto [kept, fresh] = expected.emplace(key, gene);
            ASSERT_EQ(now, fresh) << key;
            ASSERT_EQ(mapped, kept->second) << key;
            entered.push_back(key);
            if (k % 3 == 0) {  // look-ups between the entries
                const std::string other = identifier(random() % prefixes.size());
                auto found = expected.find(other);
                ASSERT_EQ(map.find(other), found == expected.end() ? nullptr : found->second) << other;
            }
        }
        ASSERT_EQ(map.size(), expected.size());
        for (const auto& [key, gene] : expected) ASSERT_EQ(map.find(key), gene) << key;
        for (int k = 0; k < 20000; ++k) {
            std::string key;
            switch (random() % 4) {
            case 0: key = identifier(8 + random() % 4); break;
            case 1: key = identifier(random() % prefixes.size()); break;
            case 2:
                if (entered.empty()) continue;
                key = entered[random() % entered.size()];
                key[random() % key.size()] ^= 1;
                break;
            default:
                if (entered.empty()) continue;
                key = entered[random() % entered.size()];
                key.resize(random() % key.size());
                break;
            }
            auto found = expected.find(key);
            ASSERT_EQ(map.find(key), found == expected.end() ? nullptr : found->second) << key;
        }
    }
}

}  // namespace

namespace {

TEST(FieldTexts, TextsOfEveryLengthComeBackAsStored) {
    // Empty texts, texts of lengths around the one-byte and two-byte length
    // prefixes, and a long one.
    std::vector<std::string> texts = {"", "p1", std::string(127, 'a'), std::string(128, 'b'), "",
                                      std::string(16384, 'c'), "last"};
    FieldTexts fields;
    fields = texts;
    ASSERT_EQ(fields.size(), texts.size());
    for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(fields[k], texts[k]) << k;
    EXPECT_EQ(fields.texts(), texts);

    // One text replaced, the others as they were.
    fields.set(3, "7");
    texts[3] = "7";
    EXPECT_EQ(fields.texts(), texts);
    fields.set(0, std::string(200, 'd'));
    texts[0] = std::string(200, 'd');
    EXPECT_EQ(fields.texts(), texts);

    // A copy holds the same texts and stays apart from the original.
    FieldTexts copy = fields;
    EXPECT_EQ(copy.texts(), texts);
    copy.set(1, "other");
    EXPECT_EQ(fields.texts(), texts);
    copy = fields;
    EXPECT_EQ(copy.texts(), texts);

    fields = std::vector<std::string>{};
    EXPECT_EQ(fields.size(), 0u);
    EXPECT_TRUE(fields.texts().empty());
    copy = fields;
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_TRUE(copy.texts().empty());
}

}  // namespace
