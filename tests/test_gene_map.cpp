// The table of genes by name and protein identifier, and the packed column texts of a gene.
#include <gtest/gtest.h>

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

    fields = std::vector<std::string>{};
    EXPECT_EQ(fields.size(), 0u);
    EXPECT_TRUE(fields.texts().empty());
}

}  // namespace
