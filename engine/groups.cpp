// Gene groups and the tests every search makes on them: span, collinearity,
// best score of a link list, best-hit tests of a link.
#include <cstdint>
#include <iostream>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"

Group group0, group1, group2, group3;
bool link_contigs = true;

// Slots become null, which the span and collinearity tests read as unfilled; gene_count becomes 0
// and callers set it afterwards.
void reset_group(Group& group) {
    group.gene_count = 0;
    group.resume_slots = 0;
    group.slot_flags = 0;
    group.rank_limit = 10.0f;
    group.score_limit = 0.0f;
    group.found_rank = 10.0f;
    group.found_score = 0.0f;
    group.evalue_limit = 10.0;
    group.genes[0] = nullptr;
    group.genes[1] = nullptr;
    group.genes[2] = nullptr;
}

void assign_group(Group& target, const Group& source) { target = source; }

// Reads the operator at current_operator, so it must run while that index names the operator that
// built the group. Limits are copied whole, but only this slot's bits of slot_flags are replaced,
// keeping those loaded for other slots. A slot outside 0 to 2 loads no flags, and only process
// rank 0 reports it.
void load_slot_limits(Group& group, int slot) {
    const Operator& op = settings.predicate[static_cast<size_t>(current_operator)];
    group.rank_limit = op.rank;
    group.score_limit = op.score;
    group.evalue_limit = op.e_value;
    if (slot >= 0 && slot <= 2) {
        int32_t mask = slot_flag_mask[slot];
        group.slot_flags = (group.slot_flags & ~mask) | (op.bbh_flags & mask);
    } else if (settings.process_rank == 0) {
        error_line("Group of more than 3 genes has not been implemented yet.");
    }
}

// Only groups of two or three genes are tested, and a three-gene group with slot 2 empty is tested
// as a pair; an empty tested slot or a repeated gene counts as exceeded.
bool span_exceeded(const Group& group, int32_t limit, int32_t direction) {
    int32_t tested;
    if (group.gene_count == 2)
        tested = 2;
    else if (group.gene_count == 3)
        tested = group.genes[2] == nullptr ? 2 : 3;
    else
        return false;

    for (int32_t slot = 0; slot < tested; ++slot)
        if (group.genes[slot] == nullptr) return true;
    if (group.genes[0] == group.genes[1]) return true;
    if (tested == 3 && (group.genes[2] == group.genes[0] || group.genes[2] == group.genes[1])) return true;

    // Coordinates are widened to 64 bits so that doubled limits and sums never overflow.
    const Gene& g0 = *group.genes[0];
    const int64_t start0 = g0.start;
    const int64_t end0 = g0.end;
    const int64_t bound = limit;
    for (int32_t slot = 1; slot < tested; ++slot) {
        const Gene& gi = *group.genes[slot];
        const int64_t start = gi.start;
        const int64_t end = gi.end;
        // Direction -2 needs the neighbour to end before slot 0 starts, -1 to end by slot 0's end,
        // 1 to start at or after slot 0's start, and 2 to start after slot 0 ends; other values
        // add no side condition.
        switch (direction) {
        case -2:
            if (!(end < start0)) return true;
            break;
        case -1:
            if (!(end <= end0)) return true;
            break;
        case 1:
            if (!(start >= start0)) return true;
            break;
        case 2:
            if (!(start > end0)) return true;
            break;
        default:
            break;
        }
        if (settings.span_by_extent) {
            // Extent of the pair: slot 0 at 100..200 and a neighbour at 350..400 give 400 - 100 =
            // 300.
            int64_t extent = (end0 > end ? end0 : end) - (start0 < start ? start0 : start);
            if (extent > bound) return true;
        } else if (settings.span_by_centres) {
            // Twice the centre distance is compared with twice the limit, which avoids halving:
            // 100..200 and 350..450 give |300 - 800| = 500, which exceeds a limit of 200 since 500
            // > 400.
            int64_t distance = (start0 + end0) - (start + end);
            if (distance < 0) distance = -distance;
            if (distance > 2 * bound) return true;
        } else {
            // Gap between the facing ends, so overlapping genes give a negative gap and pass. Slot
            // 0 at 100..200 and a neighbour at 350..400 give 350 - 200 = 150.
            int64_t gap = start0 < end ? start - end0 : start0 - end;
            if (gap > bound) return true;
        }
    }
    return false;
}

namespace {

// Order classes of three genes by the starts of slots 0, 1 and 2, one bit per
// class; classes 2k and 2k+1 are each other's partners.
int32_t order_classes(const Group& group) {
    const int32_t s0 = group.genes[0]->start;
    const int32_t s1 = group.genes[1]->start;
    const int32_t s2 = group.genes[2]->start;
    int32_t classes = 0;
    // Ties fall only in the odd classes, so equal starts set several bits: starts 5, 5, 5 set bits
    // 1, 3 and 5.
    if (s0 < s1 && s1 < s2) classes |= 1 << 0;
    if (s0 >= s1 && s1 >= s2) classes |= 1 << 1;
    if (s0 < s2 && s2 < s1) classes |= 1 << 2;
    if (s0 >= s2 && s2 >= s1) classes |= 1 << 3;
    if (s1 < s0 && s0 < s2) classes |= 1 << 4;
    if (s1 >= s0 && s0 >= s2) classes |= 1 << 5;
    return classes;
}

// Exchanges every class bit with that of its partner class.
int32_t partner_classes(int32_t classes) { return ((classes & 0x15) << 1) | ((classes & 0x2A) >> 1); }

}  // namespace

bool is_collinear(const Group& first, const Group& second) {
    const int32_t n = first.gene_count;
    if (n == 1) return first.genes[0] != nullptr && second.genes[0] != nullptr;
    if (n != 2 && n != 3) return false;
    for (int32_t slot = 0; slot < n; ++slot)
        if (first.genes[slot] == nullptr || second.genes[slot] == nullptr) return false;

    // With strand checking, strands must match slot by slot, or, where inversion is allowed, be
    // opposite in every slot.
    if (settings.check_strand) {
        bool equal = true;
        for (int32_t slot = 0; slot < n && equal; ++slot)
            equal = first.genes[slot]->strand == second.genes[slot]->strand;
        if (!equal) {
            if (!settings.allow_inversion) return false;
            for (int32_t slot = 0; slot < n; ++slot)
                if (first.genes[slot]->strand != -second.genes[slot]->strand) return false;
        }
    }
    if (!settings.check_order) return true;

    bool same_order;
    bool reversed_order;
    if (n == 2) {
        bool first_ascending = first.genes[0]->start < first.genes[1]->start;
        bool second_ascending = second.genes[0]->start < second.genes[1]->start;
        same_order = first_ascending == second_ascending;
        reversed_order = !same_order;
    } else {
        int32_t first_classes = order_classes(first);
        int32_t second_classes = order_classes(second);
        // Three genes share an order when their class sets overlap, and are reversed when one set
        // overlaps the other's partner classes.
        same_order = (first_classes & second_classes) != 0;
        reversed_order = (first_classes & partner_classes(second_classes)) != 0;
    }

    if (!settings.check_strand) return same_order || (settings.allow_inversion && reversed_order);

    // Only slot 0's strands decide here: pairs accept a reversal only with differing strands,
    // triples only with strictly opposite ones.
    const int32_t strand0 = first.genes[0]->strand;
    const int32_t other0 = second.genes[0]->strand;
    if (strand0 == other0 && same_order) return true;
    if (settings.allow_inversion && reversed_order) {
        if (n == 2) return strand0 != other0;
        return strand0 == -other0;
    }
    return false;
}

float best_score(const std::vector<HomologLink>& links) {
    float best = 0.0f;
    for (const HomologLink& link : links)
        if (link.score > best) best = link.score;
    return best;
}

namespace {
const std::vector<HomologLink> no_links;
}

const std::vector<HomologLink>& links_toward(const Gene& gene, int32_t species) {
    const std::vector<HomologLink>* list = find_list(gene, species);
    return list != nullptr ? *list : no_links;
}

// Bit slot of flags asks for both tests, bit 3 + slot for the forward test alone, and bit 6 + slot
// for the backward test alone. Rank mode 0 compares scores, mode 1 accepts ranks up to 1, and any
// other mode accepts only rank 0.
bool passes_best_hit_tests(int32_t flags, int32_t slot, const HomologLink& link, float forward_best,
                           const Gene* own, int32_t back_species) {
    const bool both = (flags & (1 << slot)) != 0;
    if (both || (flags & (1 << (3 + slot))) != 0) {
        if (settings.rank_mode == 0) {
            if (link.score < forward_best) return false;
        } else if (settings.rank_mode == 1) {
            if (link.rank > 1.0f) return false;
        } else if (link.rank != 0.0f) {
            return false;
        }
    }
    if (both || (flags & (1 << (6 + slot))) != 0) {
        if (settings.rank_mode == 0) {
            // The backward test in mode 0 needs the partner's own link back to the slot's gene,
            // scoring at least the best of the partner's links toward back_species.
            const HomologLink* first = find_link(link.partner, own);
            const std::vector<HomologLink>& back = links_toward(*link.partner, back_species);
            if (first == nullptr || first->score < best_score(back)) return false;
        } else if (settings.rank_mode == 1) {
            if (link.back_rank > 1.0f) return false;
        } else if (link.back_rank != 0.0f) {
            return false;
        }
    }
    return true;
}
