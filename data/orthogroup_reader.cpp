// Reads an orthogroup file: one gene a row with its species, contig and
// coordinates, groups separated by rows without a species. Builds the
// contigs and genes of every used species and links every two genes of a
// group both ways once.
#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/text.h"
#include "data/group_table.h"
#include "data/reader_common.h"
#include "data/readers.h"

namespace {

// The count column is added only when some used species asks for counts.
bool count_wanted_by_used_species() {
    for (const Species& species : settings.species)
        if (species.used && species.count_wanted) return true;
    return false;
}

// listing and counter are fixed for the file. group holds the kept genes of the current group in
// row order.
struct GroupState {
    bool listing = false;
    PairCounter counter;
    std::map<std::string, int32_t> species_index;  // used species by name
    std::vector<Gene*> group;
};

// Reads one row into the group; false when its species column is empty.
bool read_row(const std::string& line, const Species& layout, GroupState& state, Gene& row_gene,
              std::vector<std::string>& row_texts, Contig& row_contig, std::string& species_text) {
    // Resets the row records so values from the previous row never carry over.
    row_gene.name.clear();
    row_gene.start = row_gene.end = row_gene.strand = 0;
    row_gene.species = -1;
    row_gene.contig = nullptr;
    row_contig.name.clear();
    species_text.clear();
    size_t position = 0;
    for (size_t k = 0; k < layout.column_field.size(); ++k) {
        std::string& text = row_texts[k];
        next_token(line, position, true, text);
        int32_t value = 0;
        switch (layout.column_field[k]) {
            case 0: species_text = text; break;
            case 1: row_gene.name = text; break;
            case 2: row_contig.name = text; break;
            // Unreadable coordinates become 0 instead of an error. Strand is read as an integer
            // only, so "+" and "-" give 0.
            case 3: row_gene.start = read_coordinate(text, value) ? value : 0; break;
            case 4: row_gene.end = read_coordinate(text, value) ? value : 0; break;
            case 5: row_gene.strand = read_coordinate(text, value) ? value : 0; break;
            default: break;
        }
    }
    // An empty species column ends the group, and read_runs then calls end_group.
    if (species_text.empty()) return false;
    auto species_entry = state.species_index.find(species_text);
    // Rows of unused or unknown species, and rows lacking a gene or contig name, stay in the run
    // but add nothing to the group.
    if (species_entry == state.species_index.end()) return true;
    if (row_gene.name.empty() || row_contig.name.empty()) return true;
    row_gene.species = species_entry->second;
    Species& species = settings.species[static_cast<size_t>(row_gene.species)];

    Contig& contig = stored_contig(species, row_contig);
    row_gene.contig = &contig;
    bool created;
    Gene* gene = stored_gene(contig, row_gene, row_texts, created);

    // The gene joins the group when its name is new to gene_map. It also joins when the entry
    // gene_map holds for that name is not in the group yet.
    auto [mapped, entered] = settings.gene_map.try_emplace(row_gene.name, gene);
    if (entered || std::find(state.group.begin(), state.group.end(), mapped) == state.group.end())
        state.group.push_back(gene);
    return true;
}

// Each unordered pair a < b is visited once. Pairs that are already linked are neither listed nor
// counted. Example: three fresh genes give 3 pairs.
void link_group(GroupState& state) {
    const std::vector<Gene*>& group = state.group;
    for (size_t a = 0; a < group.size(); ++a) {
        for (size_t b = a + 1; b < group.size(); ++b) {
            if (!not_yet_linked(group[a], group[b])) continue;
            link_both_ways(group[a], group[b]);
            if (pair_listed(state.listing, group[a], group[b]))
                std::cerr << settings.species[static_cast<size_t>(group[a]->species)].name << '\t'
                          << group[a]->name << '\t'
                          << settings.species[static_cast<size_t>(group[b]->species)].name << '\t'
                          << group[b]->name << '\n';
            count_pair(state.counter);
        }
    }
}

}  // namespace

bool read_orthogroups(const std::string& file_name) {
    GroupState state;
    state.listing = pair_listing_on(true);
    state.counter = pair_counter(state.listing);

    LineReader reader;
    if (!open_data_file(reader, file_name)) return false;
    std::string heading;
    // An empty file leaves the heading empty. No columns are read, so the required fields are
    // reported absent.
    if (!next_data_line(reader, heading) && reader.read_error) return false;

    Species file_layout("");
    // field_column must hold -1 for every field before the heading is read, since add_column fills
    // it in and lacks_required_field tests it.
    file_layout.field_column.assign(static_cast<size_t>(settings.field_count), -1);
    if (!read_heading_fields(file_layout, heading, file_name)) return false;
    // Genes print their texts through their species' layout, so every file must share the first one's.
    if (settings.orthogroup_heading.empty()) {
        settings.orthogroup_heading = file_layout.column_names;
    } else if (settings.orthogroup_heading != file_layout.column_names) {
        if (settings.process_rank == 0) std::cout << "Inconsistent heading in " << file_name << '\n';
        return false;
    }

    // The count column goes after the file's columns. Example: a 7-column heading puts it at index
    // 7, under count_field_name.
    const int32_t count_field = settings.count_field;
    if (count_wanted_by_used_species() && count_field >= 0 &&
        count_field < static_cast<int32_t>(file_layout.field_column.size())) {
        file_layout.field_column[static_cast<size_t>(count_field)] =
            static_cast<int32_t>(file_layout.column_names.size());
        file_layout.column_names.push_back(count_field_name);
        file_layout.column_field.push_back(count_field);
    }

    // Each used species is entered in species_index and gets this file's column lists appended to
    // its own. Its field_column is replaced by the file's.
    for (size_t s = 0; s < settings.species.size(); ++s) {
        Species& species = settings.species[s];
        if (!species.used) continue;
        state.species_index.emplace(species.name, static_cast<int32_t>(s));
        species.column_names.insert(species.column_names.end(), file_layout.column_names.begin(),
                                    file_layout.column_names.end());
        species.column_field.insert(species.column_field.end(), file_layout.column_field.begin(),
                                    file_layout.column_field.end());
        species.field_column = file_layout.field_column;
    }

    // Row records, reused for every row.
    Gene row_gene;
    // One text per layout column, the count column included.
    std::vector<std::string> row_texts(file_layout.column_field.size());
    Contig row_contig;
    std::string species_text;

    int32_t groups_processed = 0;
    auto take_row = [&](const std::string& line) {
        return read_row(line, file_layout, state, row_gene, row_texts, row_contig, species_text);
    };
    // Groups with no kept genes are neither linked nor counted. The group is cleared for the next
    // run either way.
    auto end_group = [&]() {
        if (!state.group.empty()) {
            link_group(state);
            ++groups_processed;
        }
        state.group.clear();
    };
    // After a read error, the group being read is never linked.
    if (!read_runs(reader, take_row, end_group)) return false;
    reader.close();

    if (console_below(3)) {
        std::cout << "Orthogroups processed: " << groups_processed
                  << "  Orthologous pairs written: " << state.counter.pairs << '\n';
        print_group_table();
    }
    return true;
}
