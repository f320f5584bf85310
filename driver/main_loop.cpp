// The main loop: every gene of the reference species, contig by contig, is
// handed to the engine; with several processes the genes are dealt out by
// their running number.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "data/reader_common.h"
#include "driver/driver.h"

namespace {
void show_progress(std::ostream& stream) {
    char line[64];
    int length = std::snprintf(line, sizeof line, "c%-5dx%-6d \t\t\r", settings.contig_counter,
                               settings.gene_index);
    stream.write(line, length);
}
}  // namespace

bool has_more_genes(const Contig* a, const Contig* b) { return a->genes.size() > b->genes.size(); }

int32_t run_main_loop() {
    int32_t selected_count = 0;
    std::ostream& progress = (pair_listing_on(true) && settings.process_count == 1) ? std::cout : std::cerr;
    settings.contig_counter = 0;
    int32_t gene_number = 0;
    rank_suffix.assign(1, '\t');
    rank_suffix += std::to_string(settings.process_rank);

    std::vector<Contig*> reference_contigs;
    if (!settings.species.empty())
        for (auto& [name, contig] : settings.species[0].contigs) reference_contigs.push_back(&contig);
    // Ties keep name order, so every process deals out the genes alike.
    if (settings.process_count > 1)
        std::stable_sort(reference_contigs.begin(), reference_contigs.end(), has_more_genes);

    const bool repeat = (settings.repeat_mode & 1) != 0;
    std::vector<Group> result_groups;
    // The blocks written for the gene being repeated.
    std::unordered_set<std::string> blocks_written;
    for (Contig* contig : reference_contigs) {
        if (!contig->genes.empty()) {
            settings.gene_index = 0;
            for (auto& [name, gene] : contig->genes) {
                bool mine = settings.process_count == 1 ||
                            gene_number % settings.process_count == settings.process_rank;
                // Every gene starts from an empty result: what the evaluations of
                // the gene before it left would move its searches on.
                result_groups.clear();
                if (repeat && mine) {
                    start_repetitions();
                    std::unordered_set<std::string>().swap(blocks_written);
                }
                while (mine) {
                    if (settings.process_rank == 0 && settings.progress_step != 0 &&
                        settings.gene_index % settings.progress_step == 0)
                        show_progress(progress);
                    note_phase("evaluating ", gene.name);
                    if (!evaluate_predicate(&gene, result_groups)) break;
                    if (!repeat) {
                        ++selected_count;
                        write_result_block(&gene, result_groups);
                        break;
                    }
                    // A block already written for the gene is not written or counted again.
                    const std::string& block = result_block(&gene, result_groups);
                    if (blocks_written.insert(block).second) {
                        ++selected_count;
                        write_block_text(block);
                    }
                    if (!repeat_again(gene, result_groups)) break;
                }
                ++settings.gene_index;
                ++gene_number;
            }
        }
        ++settings.contig_counter;
    }
    return selected_count;
}
