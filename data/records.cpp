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

// Enters the partners of one list from position first on; the first position of a partner wins.
void index_list(Gene* gene, const std::vector<HomologLink>& list, size_t first) {
    if (!gene->link_index.positions)
        gene->link_index.positions = std::make_unique<std::unordered_map<const Gene*, uint32_t>>();
    auto& positions = *gene->link_index.positions;
    for (size_t k = first; k < list.size(); ++k) positions.emplace(list[k].partner, static_cast<uint32_t>(k));
}
}  // namespace

HomologLink* find_link(Gene* holder, const Gene* partner) {
    std::vector<HomologLink>& list = holder->links[static_cast<size_t>(partner->species)];
    if (list.size() >= indexed_list_length && holder->link_index.positions) {
        auto found = holder->link_index.positions->find(partner);
        if (found == holder->link_index.positions->end()) return nullptr;
        HomologLink& link = list[found->second];
        return link.partner == partner ? &link : nullptr;
    }
    for (HomologLink& link : list)
        if (link.partner == partner) return &link;
    return nullptr;
}

void add_link(Gene* holder, const HomologLink& link) {
    std::vector<HomologLink>& list = holder->links[static_cast<size_t>(link.partner->species)];
    list.push_back(link);
    if (list.size() == indexed_list_length) index_list(holder, list, 0);
    else if (list.size() > indexed_list_length) index_list(holder, list, list.size() - 1);
}

void rebuild_link_index(Gene* gene) {
    gene->link_index.positions.reset();
    for (const std::vector<HomologLink>& list : gene->links)
        if (list.size() >= indexed_list_length) index_list(gene, list, 0);
}

bool not_yet_linked(Gene* a, Gene* b) {
    if (a == memo_first && b == memo_second) return false;
    memo_first = a;
    memo_second = b;
    if (find_link(a, b) != nullptr) return false;
    if (find_link(b, a) != nullptr) return false;
    return true;
}

void link_both_ways(Gene* a, Gene* b) {
    add_link(a, HomologLink(b, pair_link_e_value, pair_link_score, pair_link_rank, pair_link_rank));
    add_link(b, HomologLink(a, pair_link_e_value, pair_link_score, pair_link_rank, pair_link_rank));
}

void reset_link_memo() {
    memo_first = nullptr;
    memo_second = nullptr;
}
