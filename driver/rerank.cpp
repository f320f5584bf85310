// Re-ranking of the link lists in matrix mode with symmetric links, and the
// paralog counts written into the "#" column of every mode.
#include <algorithm>
#include <iostream>
#include <string>

#include "config/settings.h"
#include "data/reader_common.h"
#include "driver/driver.h"

void rerank_homologs() {
    const bool announce = console_below(3);
    if (announce) std::cout << "Re-ranking homologs...";
    const bool by_score = settings.rank_mode == 2;

    // Ranks by position in the sorted list, or by score relative to the first link.
    for (Species& species : settings.species) {
        for (auto& [contig_name, contig] : species.contigs) {
            for (auto& [gene_name, gene] : contig.genes) {
                for (SpeciesLinks& entry : gene.links) {
                    std::vector<HomologLink>& list = entry.list;
                    std::sort(list.begin(), list.end(), link_order);
                    for (size_t k = 0; k < list.size(); ++k) {
                        if (by_score) list[k].rank = 1.0f - list[k].score / list[0].score;
                        else list[k].rank = static_cast<float>(k + 1);
                    }
                }
                rebuild_link_index(&gene);
            }
        }
    }

    // Back ranks: the rank that the partner gives the gene in return.
    const float absent = by_score ? 1.0f : 999.0f;
    for (Species& species : settings.species) {
        for (auto& [contig_name, contig] : species.contigs) {
            for (auto& [gene_name, gene] : contig.genes) {
                for (SpeciesLinks& entry : gene.links) {
                    for (HomologLink& link : entry.list) {
                        const HomologLink* back = find_link(link.partner, &gene);
                        link.back_rank = back != nullptr ? back->rank : absent;
                    }
                }
            }
        }
    }
    if (announce) std::cout << " done.\n";
}

void set_paralog_counts() {
    const int32_t count_field = settings.count_field;
    if (count_field < 0) return;
    for (size_t j = 0; j < settings.species.size(); ++j) {
        Species& species = settings.species[j];
        if (!species.used || !species.count_wanted) continue;
        if (count_field >= static_cast<int32_t>(species.field_column.size())) continue;
        const int32_t column = species.field_column[static_cast<size_t>(count_field)];
        if (column < 0) continue;  // no column for the count: nothing is written
        const size_t c = static_cast<size_t>(column);
        for (auto& [contig_name, contig] : species.contigs) {
            for (auto& [gene_name, gene] : contig.genes) {
                const std::vector<HomologLink>* list = find_list(gene, static_cast<int32_t>(j));
                const size_t n = list != nullptr ? list->size() : 0;
                if (n > 0 && c < gene.fields.size()) gene.fields.set(c, std::to_string(n));
            }
        }
    }
}
