// Backcheck of a partner group: refuses it when another gene of the source
// species, with homologs of the partner's neighbours near it, explains the
// partner group better than the source group does.
#include <cstdint>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"
#include "engine/neighbour_window.h"

namespace {

// The partner group (species Ps) and the competing group of the source species.
Group trial;
Group alternative;

// Links of the neighbour g of slot 1 or 2 toward the source species: the
// operator's limits, the competitor's contig and the best-hit tests of the slot.
bool passes_neighbour_link(const Operator& op, int32_t slot, const HomologLink& link, const Gene& neighbour,
                           float neighbour_best, const Contig* contig, int32_t partner_species) {
    if (link.rank > op.rank || link.score < op.score || link.e_value > op.e_value) return false;
    if (!partner_on(link, *contig)) return false;
    return passes_best_hit_tests(op.bbh_flags, slot, link, neighbour_best, &neighbour, partner_species);
}

// The best score of a neighbour's links, which only the forward test of rank mode 0 reads.
float forward_best(const Operator& op, int32_t slot, const std::vector<HomologLink>& links) {
    const int32_t bits = (1 << slot) | (1 << (3 + slot));
    return settings.rank_mode == 0 && (op.bbh_flags & bits) != 0 ? best_score(links) : 0.0f;
}

// The neighbours of P that the competing groups try, as name-order ranks of
// P's contig: every gene, or where the window applies only those near P (the
// others fail the span test with P).
void neighbour_ranks(const PositionIndex& index, const Gene& p, int32_t range, std::vector<uint32_t>& ranks) {
    if (window_applies(trial.gene_count, false)) {
        window_ranks(index, p, range, ranks);
        return;
    }
    ranks.resize(index.by_name.size());
    for (uint32_t rank = 0; rank < ranks.size(); ++rank) ranks[rank] = rank;
}

// True when the competitor Y in slot 0 of the alternative group, with
// homologs of P's neighbours near Y, forms a group collinear with P's.
bool competing_group_found(const Operator& op, int32_t range, int32_t source_species,
                           const std::vector<Gene*>& genes, const std::vector<uint32_t>& ranks) {
    Gene* p = trial.genes[0];
    Gene* y = alternative.genes[0];
    const int32_t partner_species = p->species;
    for (size_t one = 0; one < ranks.size(); ++one) {
        Gene* g = genes[ranks[one]];
        if (g == p) continue;
        trial.genes[1] = g;
        trial.genes[2] = nullptr;
        alternative.genes[2] = nullptr;
        if (span_exceeded(trial, range, 0)) continue;

        const std::vector<HomologLink>& links = links_toward(*g, source_species);
        const float best = forward_best(op, 1, links);
        Gene* z = nullptr;
        for (const HomologLink& link : links) {
            if (!passes_neighbour_link(op, 1, link, *g, best, y->contig, partner_species)) continue;
            if (link.partner == y) continue;
            alternative.genes[1] = link.partner;
            if (span_exceeded(alternative, range, 0)) continue;
            z = link.partner;
            break;
        }
        if (z == nullptr) continue;

        if (trial.gene_count == 2) {
            if (is_collinear(trial, alternative)) return true;
            continue;
        }
        for (size_t two = one + 1; two < ranks.size(); ++two) {
            Gene* g2 = genes[ranks[two]];
            if (g2 == p) continue;
            trial.genes[2] = g2;
            if (span_exceeded(trial, range, 0)) continue;
            const std::vector<HomologLink>& links2 = links_toward(*g2, source_species);
            const float best2 = forward_best(op, 2, links2);
            for (const HomologLink& link2 : links2) {
                if (!passes_neighbour_link(op, 2, link2, *g2, best2, y->contig, partner_species)) continue;
                if (link2.partner == y || link2.partner == z) continue;
                alternative.genes[2] = link2.partner;
                if (span_exceeded(alternative, range, 0)) continue;
                if (is_collinear(trial, alternative)) return true;
            }
        }
    }
    return false;
}

}  // namespace

bool backcheck_group(int32_t kind, int32_t range) {
    Group& source = kind < 2 ? group0 : group2;
    Group& destination = kind < 2 ? group1 : group3;
    if (source.gene_count == 1) return true;
    Gene* x = source.genes[0];
    Gene* p = destination.genes[0];
    if (x == nullptr || p == nullptr) return true;
    const int32_t source_species = x->species;
    const std::vector<HomologLink>& partner_links = links_toward(*p, source_species);

    if (settings.rank_mode == 0 && !settings.symmetric_links) {
        const HomologLink* back = find_link(p, x);
        destination.found_rank = back != nullptr ? back->rank : 999.0f;
        destination.found_score = back != nullptr ? back->score : 0.0f;
    }
    const float reference = destination.found_score;
    const float lambda = settings.lambda;
    const Operator& op = settings.predicate[static_cast<size_t>(current_operator)];

    reset_group(trial);
    trial.gene_count = destination.gene_count;
    trial.genes[0] = p;
    reset_group(alternative);
    alternative.gene_count = source.gene_count;
    const PositionIndex& index = position_index(*p->contig);
    static std::vector<uint32_t> ranks;  // reused from call to call
    bool ranks_known = false;

    for (const HomologLink& link : partner_links) {
        Gene* y = link.partner;
        if (y == x) continue;
        const float difference = link.score - reference;
        if (!(difference > lambda)) continue;
        if (link.score > 5.0f && reference > 5.0f) {
            const float ratio = link.score / reference;
            if (!(ratio > lambda)) continue;
        }
        if (link.rank > op.rank || link.score < op.score || link.e_value > op.e_value) continue;
        alternative.genes[0] = y;
        if (!ranks_known) {
            neighbour_ranks(index, *p, range, ranks);
            ranks_known = true;
        }
        if (competing_group_found(op, range, source_species, index.by_name, ranks)) return false;
    }
    return true;
}
