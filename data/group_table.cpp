/*
 * Counts pairs as they are linked and prints per-species totals of contigs, genes and reference
 * links. pair_counter ties a counter to the progress settings, and count_pair is called once for
 * each linked pair. print_group_table reads the global species tables after reading ends.
 */
#include "data/group_table.h"

#include <cstdint>
#include <iomanip>
#include <iostream>

#include "config/settings.h"
#include "data/reader_common.h"

namespace {

// Links that count for a gene of species s: to reference genes, or for a
// reference gene to every other used species.
size_t reference_link_count(const Gene& gene, size_t s) {
    // Species 0 acts as the reference: a gene of any other species counts only its links to
    // species 0.
    if (s > 0) {
        const std::vector<HomologLink>* list = find_list(gene, 0);
        return list != nullptr ? list->size() : 0;
    }
    size_t count = 0;
    // For a reference gene, link lists of species 0 itself, of indices at or past species_count,
    // and of unused species are skipped.
    for (const SpeciesLinks& entry : gene.links)
        if (entry.species > 0 && entry.species < settings.species_count &&
            settings.species[static_cast<size_t>(entry.species)].used)
            count += entry.list.size();
    return count;
}

}  // namespace

PairCounter pair_counter(bool listing) {
    PairCounter counter;
    counter.show_progress = console_below(3);
    counter.progress = &progress_stream(listing);
    return counter;
}

void count_pair(PairCounter& counter) {
    // The test comes before the increment, so progress shows 0, 10000, 20000 and so on, each the
    // number of pairs before the current one.
    if (counter.show_progress && counter.pairs % 10000 == 0) *counter.progress << counter.pairs << "    \r";
    ++counter.pairs;
}

void print_group_table() {
    std::cout << "Contigs, genes and pairs collected per species:\n";
    for (size_t s = 0; s < static_cast<size_t>(settings.species_count); ++s) {
        const Species& species = settings.species[s];
        // Unused species get no table line.
        if (!species.used) continue;
        size_t all_contigs = species.contigs.size(), multi_contigs = 0;
        size_t all_genes = 0, multi_genes = 0, all_pairs = 0, multi_pairs = 0;
        for (const auto& [contig_name, contig] : species.contigs) {
            // Contigs with more than one gene are totalled apart: "c:   3/10" means 3 of 10
            // contigs carry several genes, and g and p give the genes and links on those contigs
            // against all.
            const bool multi = contig.genes.size() > 1;
            size_t pairs = 0;
            for (const auto& [gene_name, gene] : contig.genes) pairs += reference_link_count(gene, s);
            all_genes += contig.genes.size();
            all_pairs += pairs;
            if (multi) {
                ++multi_contigs;
                multi_genes += contig.genes.size();
                multi_pairs += pairs;
            }
        }
        std::cout << "c:" << std::right << std::setw(4) << multi_contigs << "/" << std::left << std::setw(4)
                  << all_contigs << " g:" << std::right << std::setw(6) << multi_genes << "/" << std::left
                  << std::setw(6) << all_genes << " p:" << std::right << std::setw(6) << multi_pairs << "/"
                  << std::left << std::setw(6) << all_pairs << "  " << species.name << '\n';
    }
}
