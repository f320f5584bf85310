// Reads a homolog or paralog pair file of one species: two gene names or
// protein identifiers a line, each pair linked both ways once.
#include <iomanip>
#include <iostream>
#include <string>

#include "config/settings.h"
#include "config/text.h"
#include "data/reader_common.h"
#include "data/readers.h"

bool read_gene_pairs(int32_t species_index, bool paralogs) {
    const Species& species = settings.species[static_cast<size_t>(species_index)];
    const std::string file_name =
        paralogs ? species_file(settings.paralog_prefix, species, settings.paralog_suffix)
                 : species_file(settings.homology_prefix, species, settings.homology_suffix);
    LineReader reader;
    if (!open_data_file(reader, file_name)) return false;

    const bool listing = pair_listing_on(true);
    const bool show_progress = console_below(3);
    std::ostream& progress = progress_stream(listing);

    std::string line, first_name, second_name;
    int64_t line_number = 1;
    int64_t new_pairs = 0;
    for (;; ++line_number) {
        // A read error ends with false; a plain end of file leaves the loop normally.
        if (!next_data_line(reader, line)) {
            if (reader.read_error) return false;
            break;
        }
        size_t position = 0;
        // Only the first two columns are used; further columns on the line are ignored.
        next_token(line, position, true, first_name);
        next_token(line, position, true, second_name);
        if (!first_name.empty() && !second_name.empty()) {
            Gene* g1 = settings.gene_map.find(first_name);
            // The second lookup is skipped when the first name is unknown, since a pair needs both
            // genes.
            Gene* g2 = g1 == nullptr ? nullptr : settings.gene_map.find(second_name);
            if (g2 != nullptr) {
                // Listing covers every pair whose genes are both found, including self pairs and
                // pairs linked before.
                if (pair_listed(listing, g1, g2))
                    std::cerr << settings.species[static_cast<size_t>(g1->species)].name << '\t' << g1->name
                              << '\t' << settings.species[static_cast<size_t>(g2->species)].name << '\t'
                              << g2->name << '\n';
                // A gene paired with itself, or a pair already linked, adds nothing; new_pairs
                // counts only fresh links.
                if (g1 != g2 && not_yet_linked(g1, g2)) {
                    link_both_ways(g1, g2);
                    ++new_pairs;
                }
                // Progress is shown every 100000 lines, and only on a line whose pair was found.
                if (show_progress && line_number % 100000 == 0)
                    progress << progress_erase << std::right << std::setw(9) << line_number;
            }
        }
    }
    reader.close();
    // The final figure is the count of new pairs, not of lines.
    if (show_progress) std::cout << progress_erase << std::right << std::setw(9) << new_pairs;
    return true;
}
