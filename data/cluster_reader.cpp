// Reads a cluster file: one gene name or protein identifier a row, clusters
// separated by rows without a name; every two genes of a cluster are linked
// both ways once.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/text.h"
#include "data/group_table.h"
#include "data/reader_common.h"
#include "data/readers.h"

namespace {

// The key column: the first heading column equal to the first field name,
// quotes around a heading text of two or more characters removed. -1 when an
// empty column comes first.
int32_t find_key_column(const std::string& heading, const std::string& key_name) {
    size_t position = 0;
    for (int32_t column = 0;; ++column) {
        std::string text = next_token(heading, position, true);
        if (text.empty()) return -1;
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        if (text == key_name) return column;
    }
}

// The key column's text of a row, or false when a column up to it is empty.
bool row_name(const std::string& line, int32_t key_column, std::string& name) {
    size_t position = 0;
    for (int32_t column = 0; column <= key_column; ++column) {
        next_token(line, position, true, name);
        if (name.empty()) return false;
    }
    return true;
}

struct ClusterState {
    bool listing = false;
    PairCounter counter;
    std::vector<std::string> names;  // the current cluster, repeats kept
    std::vector<Gene*> genes;        // the gene of each name; nullptr when absent or unused
    size_t count = 0;                // names in the current cluster
    std::vector<Gene*> members;      // its genes, each once, by species
    std::vector<LinkCount> species_counts, more;
};

bool by_species(const Gene* a, const Gene* b) {
    return a->species != b->species ? a->species < b->species : a < b;
}

// Room in every member's lists for a link to each other member, made before
// linking: a cluster of n genes makes n * (n - 1) links, and lists grown link
// by link copy their links at every doubling and keep up to half their room
// spare. Pairs linked before (a gene in two clusters) take less room, which
// release_room gives back.
void reserve_room(ClusterState& state) {
    state.members.clear();
    for (size_t k = 0; k < state.count; ++k)
        if (state.genes[k] != nullptr) state.members.push_back(state.genes[k]);
    std::sort(state.members.begin(), state.members.end(), by_species);
    state.members.erase(std::unique(state.members.begin(), state.members.end()), state.members.end());
    if (state.members.size() < 2) return;
    state.species_counts.clear();
    for (const Gene* member : state.members) {
        if (state.species_counts.empty() || state.species_counts.back().species != member->species)
            state.species_counts.push_back({member->species, 0});
        ++state.species_counts.back().count;
    }
    for (Gene* member : state.members) {
        state.more = state.species_counts;
        for (LinkCount& entry : state.more)
            if (entry.species == member->species) --entry.count;  // not to itself
        reserve_links(member, state.more);
    }
}

void release_room(ClusterState& state) {
    if (state.members.size() < 2) return;
    for (Gene* member : state.members) release_unused_room(member);
}

// Links every two genes of the cluster; true when at least one new pair was linked.
bool link_cluster(ClusterState& state) {
    for (size_t k = 0; k < state.count; ++k) {
        Gene* gene = settings.gene_map.find(state.names[k]);
        if (gene != nullptr && !settings.species[static_cast<size_t>(gene->species)].used) gene = nullptr;
        state.genes[k] = gene;
    }
    reserve_room(state);
    bool processed = false;
    for (size_t a = 0; a < state.count; ++a) {
        Gene* first = state.genes[a];
        if (first == nullptr) continue;
        for (size_t b = a + 1; b < state.count; ++b) {
            Gene* second = state.genes[b];
            if (second == nullptr || second == first || !not_yet_linked(first, second)) continue;
            link_both_ways(first, second);
            processed = true;
            if (pair_listed(state.listing, first, second))
                std::cerr << settings.species[static_cast<size_t>(first->species)].name << '\t' << first->name
                          << '\t' << state.names[a] << '\t'
                          << settings.species[static_cast<size_t>(second->species)].name << '\t'
                          << second->name << '\t' << state.names[b] << '\n';
            count_pair(state.counter);
        }
    }
    release_room(state);
    return processed;
}

}  // namespace

bool read_clusters(const std::string& file_name) {
    ClusterState state;
    state.listing = pair_listing_on(true);
    state.counter = pair_counter(state.listing);

    LineReader reader;
    if (!open_data_file(reader, file_name)) return false;
    const std::string key_name = settings.field_names.empty() ? std::string() : settings.field_names[0];
    std::string heading;
    if (!next_data_line(reader, heading) && reader.read_error) return false;
    const int32_t key_column = find_key_column(heading, key_name);
    if (key_column < 0) {
        if (settings.process_rank == 0)
            std::cout << "Can't find " << key_name << " field in " << file_name << '\n';
        return false;
    }

    int32_t clusters_read = 0;
    int32_t clusters_processed = 0;
    std::string name;
    auto take_row = [&](const std::string& line) {
        if (!row_name(line, key_column, name)) return false;
        if (state.count == state.names.size()) {
            state.names.emplace_back();
            state.genes.push_back(nullptr);
        }
        state.names[state.count++].swap(name);
        return true;
    };
    auto end_cluster = [&]() {
        ++clusters_read;
        if (link_cluster(state)) ++clusters_processed;
        state.count = 0;
    };
    if (!read_runs(reader, take_row, end_cluster)) return false;
    reader.close();

    if (console_below(3)) {
        std::cout << "Clusters read: " << clusters_read << ", processed: " << clusters_processed << '\n'
                  << "Orthologous pair read: " << state.counter.pairs << '\n';
        print_group_table();
    }
    return true;
}
