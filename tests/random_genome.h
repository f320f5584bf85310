// Random genomes for the differential tests of the neighbour windows: every
// search that looks only at the genes near a gene must find, trace and leave
// behind what the walk over every gene of the contig does.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/interpreter.h"
#include "engine/neighbour_window.h"
#include "genome_fixture.h"

namespace random_genome {

using namespace genome_fixture;

// Genes of the species on contigs c (one) or c0, c1 ... (gene k on contig k
// modulo contigs), named in an order unrelated to their positions: starts
// below extent, up to longest + 50 long, one in seven with start above end,
// on either strand.
inline std::vector<Gene*> random_genes(std::mt19937& random, int32_t species, int count, int contigs,
                                       int32_t extent, int32_t longest) {
    std::vector<int> names(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) names[static_cast<size_t>(k)] = k;
    std::shuffle(names.begin(), names.end(), random);
    std::vector<Gene*> made;
    for (int k = 0; k < count; ++k) {
        int32_t start = static_cast<int32_t>(random() % static_cast<unsigned>(extent));
        int32_t end = start + 50 + static_cast<int32_t>(random() % static_cast<unsigned>(longest));
        if (random() % 7 == 0) std::swap(start, end);
        std::string name =
            std::string(1, static_cast<char>('a' + species)) + std::to_string(100 + names[static_cast<size_t>(k)]);
        std::string contig = contigs == 1 ? "c" : "c" + std::to_string(k % contigs);
        made.push_back(gene(species, contig, name, start, end, random() % 2 == 0 ? 1 : -1));
    }
    return made;
}

// One contig per species (A, B, C) of 40 genes, named in an order unrelated
// to their positions, some with start above end, some overlapping; each A gene
// links to one or two B genes, each B gene to a C gene. With scores, the links
// carry random scores and ranks, for the best-hit tests and the backcheck.
inline std::vector<Gene*> make(std::mt19937& random, bool scores = false) {
    make_species({"A", "B", "C"});
    std::vector<std::vector<Gene*>> genes(3);
    for (int32_t species = 0; species < 3; ++species)
        genes[static_cast<size_t>(species)] = random_genes(random, species, 40, 1, 20000, 3000);
    auto connect = [&](Gene* a, Gene* b) {
        if (!scores) {
            link(a, b);
            return;
        }
        if (find_link(a, b) != nullptr) return;
        float score = static_cast<float>(random() % 200);
        float rank = static_cast<float>(random() % 3) * 0.5f;
        link_pair(a, b, score, 0.0, rank, static_cast<float>(random() % 3) * 0.5f);
    };
    for (Gene* a : genes[0])
        for (int n = 0, links = 1 + static_cast<int>(random() % (scores ? 3 : 2)); n < links; ++n)
            connect(a, genes[1][random() % 40]);
    for (Gene* b : genes[1]) connect(b, genes[2][random() % 40]);
    return genes[0];
}

// Species A to D, each of three contigs of 14 genes named in an order
// unrelated to their positions. Every other A gene links to the gene of B
// nearest to it on the contig of the same number, and any A gene to up to two
// genes of B, C or D anywhere, so that some have partners near each other and
// some none at all; every B, C and D gene links to a gene of the next species
// and to a paralog of its own. With scores, the links carry random scores and
// ranks. Taxa 1 to 3 list B and C; D, C and B; B, C and B again.
inline std::vector<Gene*> make_mixed(std::mt19937& random, bool scores = false) {
    make_species({"A", "B", "C", "D"});
    for (const std::vector<int32_t>& members :
         {std::vector<int32_t>{1, 2}, std::vector<int32_t>{3, 2, 1}, std::vector<int32_t>{1, 2, 1}}) {
        Taxon taxon;
        taxon.name = "*t" + std::to_string(settings.taxa.size());
        taxon.members = members;
        taxon.member_count = static_cast<int32_t>(members.size());
        settings.taxa.push_back(taxon);
    }
    std::vector<std::vector<std::vector<Gene*>>> genes(4, std::vector<std::vector<Gene*>>(3));
    for (int32_t species = 0; species < 4; ++species) {
        std::vector<Gene*> made = random_genes(random, species, 42, 3, 12000, 1500);
        for (size_t k = 0; k < made.size(); ++k) genes[static_cast<size_t>(species)][k % 3].push_back(made[k]);
    }
    auto connect = [&](Gene* a, Gene* b) {
        if (a == b || find_link(a, b) != nullptr) return;
        if (!scores) {
            link(a, b);
            return;
        }
        float score = static_cast<float>(random() % 200);
        float rank = static_cast<float>(random() % 3) * 0.5f;
        link_pair(a, b, score, 0.0, rank, static_cast<float>(random() % 3) * 0.5f);
    };
    auto any_gene = [&](int32_t species) {
        const std::vector<Gene*>& contig = genes[static_cast<size_t>(species)][random() % 3];
        return contig[random() % contig.size()];
    };
    for (size_t contig = 0; contig < 3; ++contig) {
        for (Gene* a : genes[0][contig]) {
            if (random() % 2 == 0) {
                Gene* nearest = nullptr;
                for (Gene* b : genes[1][contig])
                    if (nearest == nullptr || std::abs(b->start - a->start) < std::abs(nearest->start - a->start))
                        nearest = b;
                connect(a, nearest);
            }
            for (int n = static_cast<int>(random() % 3); n > 0; --n) connect(a, any_gene(1 + static_cast<int32_t>(random() % 3)));
        }
    }
    for (int32_t species = 1; species < 4; ++species) {
        for (const std::vector<Gene*>& contig : genes[static_cast<size_t>(species)]) {
            for (Gene* g : contig) {
                connect(g, any_gene(species == 3 ? 1 : species + 1));
                if (random() % 2 == 0) connect(g, any_gene(species));
            }
        }
    }
    std::vector<Gene*> reference;
    for (const std::vector<Gene*>& contig : genes[0]) reference.insert(reference.end(), contig.begin(), contig.end());
    return reference;
}

// Every field of a group that a later search reads, all three slots.
inline std::string describe(const Group& group) {
    std::string text = std::to_string(group.gene_count) + "/" + std::to_string(group.resume_slots) + "/" +
                       std::to_string(group.slot_flags) + "/" + std::to_string(group.found_rank) + "/" +
                       std::to_string(group.found_score) + "[";
    for (const Gene* gene : group.genes) text += gene != nullptr ? " " + gene->name : " 0";
    return text + "]";
}

// What the evaluation of every reference gene returns, leaves in the four
// groups, the OVER cursors and the counters, and writes on both streams. With
// repeats, a gene is evaluated again while it is accepted (up to that many
// times more), with the result of the call before, as the driver does in
// repeat mode.
inline std::string evaluate_all(const std::vector<Gene*>& reference, int repeats = 0) {
    std::string outcome;
    Captured streams;
    // The OVER cursors keep what the evaluations before left until an OVER
    // sets them: each run starts from the same.
    evaluation.slot1_cursor = 0;
    evaluation.slot2_cursor = 0;
    for (Gene* gene : reference) {
        std::vector<Group> result;
        for (int call = 0; call <= repeats; ++call) {
            bool accepted = evaluate_predicate(gene, result);
            outcome += gene->name + (accepted ? ":" : "-");
            for (const Group& group : result) outcome += " " + describe(group);
            outcome += " |";
            for (const Group* group : {&group0, &group1, &group2, &group3}) outcome += " " + describe(*group);
            const Evaluation& state = evaluation;
            outcome += " | " + std::to_string(state.slot1_cursor) + " " + std::to_string(state.slot2_cursor) + " " +
                       std::to_string(state.over_position) + " " + std::to_string(state.over_step) + " " +
                       std::to_string(state.or_count) + " " + std::to_string(state.and_count) + " " +
                       std::to_string(state.search_case) + "\n";
            if (!accepted) break;
        }
    }
    return outcome + "out:\n" + streams.out.str() + "err:\n" + streams.err.str();
}

// The evaluations of the plain path (every walk over every gene, every
// candidate list built for each search, every partner search made, the
// partners' contigs read from their records) and of the windows, reused
// lists, skipped searches and contigs kept in the links.
struct Both {
    std::string walked;
    std::string windowed;
};
inline void use_plain_path(bool plain) {
    neighbour_windows = !plain;
    candidate_reuse = !plain;
    skip_failing_searches = !plain;
    link_contigs = !plain;
}
inline Both with_and_without_windows(const std::vector<Gene*>& reference, int repeats = 0) {
    Both both;
    use_plain_path(true);
    both.walked = evaluate_all(reference, repeats);
    use_plain_path(false);
    both.windowed = evaluate_all(reference, repeats);
    return both;
}

struct SpanRule {
    bool extent, centres;
};
inline constexpr SpanRule span_rules[] = {{true, false}, {false, true}, {false, false}};
inline void use_span_rule(const SpanRule& rule) {
    settings.span_by_extent = rule.extent;
    settings.span_by_centres = rule.centres;
    settings.span_by_gaps = !rule.extent && !rule.centres;
}

inline Operator op_with(Operator op, int32_t hold1, int32_t hold2 = 1) {
    op.hold1 = hold1;
    op.hold2 = hold2;
    return op;
}

}  // namespace random_genome

namespace random_genome {

// A large family: every A gene links to between 64 and 90 of the 100 B genes
// (two contigs), so that the partner search walks lists long enough to be
// indexed; each B gene links to a C gene.
inline std::vector<Gene*> make_family(std::mt19937& random) {
    make_species({"A", "B", "C"});
    std::vector<Gene*> a, b, c;
    for (int k = 0; k < 30; ++k) {
        int32_t start = static_cast<int32_t>(random() % 20000);
        a.push_back(gene(0, "c", "a" + std::to_string(100 + (k * 7) % 30), start, start + 400,
                         random() % 2 == 0 ? 1 : -1));
    }
    for (int k = 0; k < 100; ++k) {
        int32_t start = static_cast<int32_t>(random() % 20000);
        b.push_back(gene(1, k % 3 == 0 ? "d" : "c", "b" + std::to_string(100 + (k * 37) % 100), start,
                         start + 300, random() % 2 == 0 ? 1 : -1));
    }
    for (int k = 0; k < 20; ++k) c.push_back(gene(2, "c", "c" + std::to_string(100 + k), k * 700, k * 700 + 300));
    for (Gene* x : a) {
        std::vector<Gene*> partners = b;
        std::shuffle(partners.begin(), partners.end(), random);
        partners.resize(64 + random() % 27);
        for (Gene* partner : partners) link(x, partner);
    }
    for (Gene* y : b) link(y, c[random() % c.size()]);
    return a;
}

}  // namespace random_genome
