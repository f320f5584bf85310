// Counts what the evaluation of a run does, for the benchmark scripts: the
// reference genes evaluated, the partner searches, those that found a group
// and those that could not find one because they meet no partner pair.
// Linked into vantrelcount only, whose linker sends the program's calls of
// evaluate_predicate and find_partner_group here (--wrap); the program's own
// objects and output are unchanged, and the counts follow on the error
// stream at the end of the run.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"

extern "C" {
bool __real__Z18find_partner_groupiiii(int32_t kind, int32_t target, int32_t range, int32_t direction);
bool __real__Z18evaluate_predicateP4GeneRSt6vectorI5GroupSaIS2_EE(Gene* gene, std::vector<Group>& result);
}

namespace {

struct Counts {
    uint64_t genes = 0;
    uint64_t searches = 0;
    uint64_t found = 0;
    uint64_t hopeless = 0;
    ~Counts() {
        std::fprintf(stderr,
                     "Counted: %llu reference genes evaluated, %llu partner searches, %llu found a group, "
                     "%llu met no partner pair\n",
                     static_cast<unsigned long long>(genes), static_cast<unsigned long long>(searches),
                     static_cast<unsigned long long>(found), static_cast<unsigned long long>(hopeless));
    }
};
Counts counts;

// The candidate partners of a source slot in a species: the gene's links
// toward it and, in mode H unless the slot asks for best hits both ways,
// the paralogs of those partners. Link limits are not applied, so a search
// counted as meeting no pair could not have found a group under any limits.
void candidates(const Group& source, int32_t slot, int32_t species, std::vector<const Gene*>& partners) {
    partners.clear();
    for (const HomologLink& link : links_toward(*source.genes[slot], species)) {
        partners.push_back(link.partner);
        if (settings.homology_mode && settings.gene_info_files && (source.slot_flags & (1 << slot)) == 0)
            for (const HomologLink& paralog : links_toward(*link.partner, species))
                partners.push_back(paralog.partner);
    }
}

// True when some partner P of slot 0 in the species, on a contig long enough
// for the group, has a partner Q of slot 1 on its contig within the span
// (for a group of one: when there is any P). A group above three genes is
// never collinear, so it meets nothing.
bool meets_pair(const Group& source, int32_t species, int32_t range, int32_t direction) {
    const int32_t count = source.gene_count;
    if (count > 3) return false;
    static std::vector<const Gene*> first, second;
    candidates(source, 0, species, first);
    if (count <= 1) return !first.empty();
    if (source.genes[1] == nullptr) return false;
    candidates(source, 1, species, second);
    Group pair = source;
    pair.genes[2] = nullptr;
    for (const Gene* p : first) {
        if (static_cast<int64_t>(p->contig->genes.size()) < count) continue;
        for (const Gene* q : second) {
            if (q->contig != p->contig || q == p) continue;
            pair.genes[0] = const_cast<Gene*>(p);
            pair.genes[1] = const_cast<Gene*>(q);
            if (!span_exceeded(pair, range, direction)) return true;
        }
    }
    return false;
}

// The species a search may look in: the target, or every member of the taxon.
bool meets_pair_anywhere(int32_t kind, int32_t target, int32_t range, int32_t direction) {
    const Group& source = kind < 2 ? group0 : group2;
    if (source.genes[0] == nullptr) return false;
    const int32_t species_count = static_cast<int32_t>(settings.species.size());
    if (target >= 0) return target < species_count && meets_pair(source, target, range, direction);
    const size_t taxon = static_cast<size_t>(-static_cast<int64_t>(target));
    if (taxon >= settings.taxa.size()) return false;
    const Taxon& members = settings.taxa[taxon];
    for (int32_t k = 0; k < members.member_count && k < static_cast<int32_t>(members.members.size()); ++k) {
        const int32_t species = members.members[static_cast<size_t>(k)];
        if (species >= 0 && species < species_count && meets_pair(source, species, range, direction)) return true;
    }
    return false;
}

}  // namespace

extern "C" {

bool __wrap__Z18find_partner_groupiiii(int32_t kind, int32_t target, int32_t range, int32_t direction) {
    ++counts.searches;
    if (!meets_pair_anywhere(kind, target, range, direction)) ++counts.hopeless;
    const bool found = __real__Z18find_partner_groupiiii(kind, target, range, direction);
    if (found) ++counts.found;
    return found;
}

bool __wrap__Z18evaluate_predicateP4GeneRSt6vectorI5GroupSaIS2_EE(Gene* gene, std::vector<Group>& result) {
    ++counts.genes;
    return __real__Z18evaluate_predicateP4GeneRSt6vectorI5GroupSaIS2_EE(gene, result);
}
}
