// The main loop: every gene of the reference species, contig by contig, is
// handed to the engine; with several processes the genes are dealt out by
// their running number.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "data/reader_common.h"
#include "driver/driver.h"

namespace {
// The genes of every slot of every group, in order: what the next evaluation of
// the same gene reads of a result, so equal keys lead to equal successors.
using GroupsKey = std::vector<const Gene*>;
GroupsKey groups_key(const std::vector<Group>& groups) {
    GroupsKey key;
    key.reserve(groups.size() * 3);
    for (const Group& group : groups) key.insert(key.end(), group.genes, group.genes + 3);
    return key;
}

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
    // Of the gene being repeated:
    std::set<GroupsKey> successes;
    std::unordered_set<std::string> blocks_written;
    for (Contig* contig : reference_contigs) {
        if (!contig->genes.empty()) {
            settings.gene_index = 0;
            result_groups.clear();
            for (auto& [name, gene] : contig->genes) {
                bool mine = settings.process_count == 1 ||
                            gene_number % settings.process_count == settings.process_rank;
                if (repeat && mine) {
                    forget_repeat_reads();
                    std::set<GroupsKey>().swap(successes);
                    std::unordered_set<std::string>().swap(blocks_written);
                }
                for (bool first = true; mine; first = false) {
                    if (settings.process_rank == 0 && settings.progress_step != 0 &&
                        settings.gene_index % settings.progress_step == 0)
                        show_progress(progress);
                    note_phase("evaluating ", gene.name);
                    std::size_t reads_known = repeat_reads_met();
                    if (!evaluate_predicate(&gene, result_groups)) break;
                    if (!repeat) {
                        ++selected_count;
                        write_result_block(&gene, result_groups);
                        break;
                    }
                    // Each evaluation depends only on the gene and the result before it, so
                    // one that gives again what an earlier success of this gene gave would
                    // cycle for ever; one whose every read of the previous result earlier
                    // evaluations of the gene met in the same state searches nothing new.
                    // Either ends the gene, uncounted. A block already written for the
                    // gene is not written or counted again.
                    if (!successes.insert(groups_key(result_groups)).second) break;
                    if (!first && repeat_reads_met() == reads_known) break;
                    const std::string& block = result_block(&gene, result_groups);
                    if (!blocks_written.insert(block).second) continue;
                    ++selected_count;
                    write_block_text(block);
                }
                ++settings.gene_index;
                ++gene_number;
            }
        }
        ++settings.contig_counter;
    }
    return selected_count;
}
