// The link lists of a gene (one list per partner species that has links, with
// an index for long lists) against a plain list per species.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "data/records.h"
#include "engine/engine.h"

namespace {

constexpr int32_t species_count = 12;

// A plain list of every species for every gene, and the position of the first link to a partner.
struct Reference {
    std::vector<std::vector<std::vector<HomologLink>>> lists;  // [gene][species]

    explicit Reference(size_t genes)
        : lists(genes, std::vector<std::vector<HomologLink>>(static_cast<size_t>(species_count))) {}

    static long first_of(const std::vector<HomologLink>& list, const Gene* partner) {
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].partner == partner) return static_cast<long>(k);
        return -1;
    }
};

void expect_same_list(const std::vector<HomologLink>& got, const std::vector<HomologLink>& expected,
                      const std::string& where) {
    ASSERT_EQ(got.size(), expected.size()) << where;
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].partner, expected[k].partner) << where << " #" << k;
        EXPECT_EQ(got[k].e_value, expected[k].e_value) << where << " #" << k;
        EXPECT_EQ(got[k].score, expected[k].score) << where << " #" << k;
        EXPECT_EQ(got[k].rank, expected[k].rank) << where << " #" << k;
        EXPECT_EQ(got[k].back_rank, expected[k].back_rank) << where << " #" << k;
    }
}

// The position of find_link's answer in the gene's list, or -1 for none.
long found_position(Gene* holder, const Gene* partner) {
    const HomologLink* link = find_link(holder, partner);
    if (link == nullptr) return -1;
    const std::vector<HomologLink>& list = links_toward(*holder, partner->species);
    return static_cast<long>(link - list.data());
}

// Random links between genes of twelve species: most genes get a few, some
// (the hubs) hundreds toward one species, past the length from which a list
// is indexed, with partners repeated. Between the additions, look-ups of
// linked and unlinked partners, and now and then a gene's lists sorted and
// its index rebuilt as the re-ranking does. Every list, every look-up and a
// copy of every gene must agree with the plain lists.
TEST(LinkStorage, MatchesPlainListsPerSpecies) {
    std::mt19937 random(42);
    std::vector<Gene> genes(600);
    for (size_t k = 0; k < genes.size(); ++k) {
        genes[k].name = "g" + std::to_string(k);
        genes[k].species = static_cast<int32_t>(k % species_count);
    }
    Reference reference(genes.size());
    auto gene_index = [&](const Gene* gene) { return static_cast<size_t>(gene - genes.data()); };
    auto any_gene = [&]() { return &genes[random() % genes.size()]; };
    auto check_find = [&](Gene* holder, const Gene* partner) {
        const auto& list = reference.lists[gene_index(holder)][static_cast<size_t>(partner->species)];
        ASSERT_EQ(found_position(holder, partner), Reference::first_of(list, partner))
            << holder->name << " -> " << partner->name;
    };

    for (int step = 0; step < 40000; ++step) {
        const int hub = step % 10 == 0 ? static_cast<int>(random() % 4) : -1;
        Gene* holder = hub >= 0 ? &genes[static_cast<size_t>(hub)] : any_gene();
        // A hub links toward one species only, from a pool of partners that repeat.
        Gene* partner = hub >= 0 ? &genes[static_cast<size_t>((random() % 40) * species_count + 5)] : any_gene();
        const HomologLink link(partner, static_cast<double>(random() % 7) * 1e-10, static_cast<float>(random() % 50),
                               static_cast<float>(random() % 9), static_cast<float>(random() % 9));
        add_link(holder, link);
        reference.lists[gene_index(holder)][static_cast<size_t>(partner->species)].push_back(link);
        check_find(holder, partner);
        check_find(holder, any_gene());
        check_find(any_gene(), any_gene());

        if (step % 5000 == 4999) {
            for (int k = 0; k < 3; ++k) {
                Gene* gene = k == 0 ? &genes[0] : any_gene();
                for (SpeciesLinks& entry : gene->links) std::sort(entry.list.begin(), entry.list.end(), link_order);
                for (auto& list : reference.lists[gene_index(gene)]) std::sort(list.begin(), list.end(), link_order);
                rebuild_link_index(gene);
                for (const SpeciesLinks& entry : gene->links)
                    for (const HomologLink& listed : entry.list) check_find(gene, listed.partner);
            }
        }
    }

    for (Gene& gene : genes) {
        for (size_t k = 1; k < gene.links.size(); ++k)
            EXPECT_LT(gene.links[k - 1].species, gene.links[k].species) << gene.name;
        Gene copy = gene;
        for (int32_t s = 0; s < species_count; ++s) {
            const std::string where = gene.name + " toward " + std::to_string(s);
            const auto& expected = reference.lists[gene_index(&gene)][static_cast<size_t>(s)];
            EXPECT_EQ(find_list(gene, s) == nullptr, expected.empty()) << where;
            expect_same_list(links_toward(gene, s), expected, where);
            expect_same_list(links_toward(copy, s), expected, where + " (copy)");
        }
        EXPECT_EQ(links_toward(gene, -1).size(), 0u);
        EXPECT_EQ(links_toward(gene, species_count).size(), 0u);
        // The copy's index finds the copy's own links.
        for (const SpeciesLinks& entry : copy.links) {
            for (const HomologLink& listed : entry.list) {
                const HomologLink* found = find_link(&copy, listed.partner);
                ASSERT_TRUE(found >= entry.list.data() && found < entry.list.data() + entry.list.size());
                EXPECT_EQ(found_position(&copy, listed.partner), found_position(&gene, listed.partner));
            }
        }
    }
}

// A link keeps the number of its partner's contig, which the searches compare
// in place of the contigs themselves: every contig has a number of its own, a
// copy too, so that equal numbers mean the same contig.
TEST(LinkStorage, LinksKeepTheNumberOfTheirPartnersContig) {
    Contig first, second;
    Contig copy = first;
    EXPECT_NE(first.number, second.number);
    EXPECT_NE(copy.number, first.number);
    const uint32_t own = copy.number;
    copy = second;
    EXPECT_EQ(copy.number, own);
    Gene on, nowhere;
    on.contig = &second;
    EXPECT_EQ(HomologLink(&on, 0.0, 1.0f, 1.0f, 1.0f).contig_number(), second.number);
    EXPECT_EQ(HomologLink(&nowhere, 0.0, 1.0f, 1.0f, 1.0f).contig_number(), no_contig);
}

}  // namespace
