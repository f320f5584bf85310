#include "data/records.h"

#include <cstring>

#include "config/settings.h"

Gene::Gene() : links(static_cast<size_t>(settings.species_count)) {}

bool link_order(const HomologLink& a, const HomologLink& b) {
    if (a.e_value != b.e_value) return a.e_value < b.e_value;
    if (a.score != b.score) return a.score > b.score;
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    return a.partner->name < b.partner->name;
}

namespace {
Gene* memo_first = nullptr;
Gene* memo_second = nullptr;

bool lists_partner(const Gene* holder, const Gene* partner) {
    for (const HomologLink& link : holder->links[static_cast<size_t>(partner->species)])
        if (link.partner == partner) return true;
    return false;
}
}  // namespace

bool not_yet_linked(Gene* a, Gene* b) {
    if (a == memo_first && b == memo_second) return false;
    memo_first = a;
    memo_second = b;
    if (lists_partner(a, b)) return false;
    if (lists_partner(b, a)) return false;
    return true;
}

void link_both_ways(Gene* a, Gene* b) {
    a->links[static_cast<size_t>(b->species)].emplace_back(b, pair_link_e_value, pair_link_score,
                                                            pair_link_rank, pair_link_rank);
    b->links[static_cast<size_t>(a->species)].emplace_back(a, pair_link_e_value, pair_link_score,
                                                            pair_link_rank, pair_link_rank);
}

void reset_link_memo() {
    memo_first = nullptr;
    memo_second = nullptr;
}
