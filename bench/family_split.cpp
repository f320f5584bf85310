// Splits the evaluation of a run by the family of the reference gene, for
// bench/realset.sh under callgrind: linked into vantrelfamily only, whose
// linker sends the program's calls of evaluate_predicate here (--wrap). A
// gene with at least 64 links toward the reference species (in mode C: a
// member of a cluster of more than 64 genes) is evaluated through
// evaluate_large_family_gene, every other through evaluate_other_gene, so
// that the inclusive cost callgrind gives each function is the share of the
// evaluation spent on the genes of the large families. The genes of each
// kind follow on the error stream at the end of the run; the program's own
// objects and output are unchanged.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"

extern "C" bool __real__Z18evaluate_predicateP4GeneRSt6vectorI5GroupSaIS2_EE(Gene* gene,
                                                                            std::vector<Group>& result);

namespace {
constexpr size_t large_links = 64;

struct Genes {
    uint64_t large = 0, other = 0;
    ~Genes() {
        std::fprintf(stderr, "Families: %llu reference genes with %zu links or more toward the reference species, %llu with fewer\n",
                     static_cast<unsigned long long>(large), large_links,
                     static_cast<unsigned long long>(other));
    }
};
Genes genes;
}  // namespace

extern "C" {
__attribute__((noinline)) bool evaluate_large_family_gene(Gene* gene, std::vector<Group>& result) {
    ++genes.large;
    return __real__Z18evaluate_predicateP4GeneRSt6vectorI5GroupSaIS2_EE(gene, result);
}

__attribute__((noinline)) bool evaluate_other_gene(Gene* gene, std::vector<Group>& result) {
    ++genes.other;
    return __real__Z18evaluate_predicateP4GeneRSt6vectorI5GroupSaIS2_EE(gene, result);
}

bool __wrap__Z18evaluate_predicateP4GeneRSt6vectorI5GroupSaIS2_EE(Gene* gene, std::vector<Group>& result) {
    if (links_toward(*gene, 0).size() >= large_links) return evaluate_large_family_gene(gene, result);
    return evaluate_other_gene(gene, result);
}
}
