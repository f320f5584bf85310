// Reads the pairwise homology file of two species: a heading with one block of
// columns per species, then one homologous pair per row. The rows are the only
// source of the genes in this mode, so the reader creates contigs and genes.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "config/settings.h"
#include "config/text.h"
#include "data/reader_common.h"
#include "data/readers.h"

namespace {

// Only the process of rank 0 prints, so several processes reading the same heading give a single
// message.
void print_invalid_heading(const std::string& file_name) {
    if (settings.process_rank == 0) std::cout << "Invalid heading in " << file_name << '\n';
}

// Compares the next heading columns with a stored layout; first_text, when
// given, is the block's first column, already taken.
bool compare_block(const Species& species, const std::string& heading, size_t& position,
                   const std::string* first_text, const std::string& file_name) {
    // Walks the stored layout column by column. The block's first column comes from first_text
    // when given, else from the heading. An empty token means the heading ended before the block
    // was complete. Columns after the stored layout's last one are not looked at here.
    for (size_t k = 0; k < species.column_names.size(); ++k) {
        std::string text =
            (k == 0 && first_text != nullptr) ? *first_text : next_token(heading, position, true);
        if (text.empty()) {
            print_invalid_heading(file_name);
            return false;
        }
        // k is the zero-based index within the block, not the column number in the whole heading.
        if (text != species.column_names[k]) {
            if (settings.process_rank == 0)
                std::cout << "Inconsistent " << species.name << " field " << k << " in " << file_name << '\n';
            return false;
        }
    }
    return true;
}

// The first species' block; leaves the second block's first column in second_first.
bool read_first_block(Species& species, const std::string& heading, size_t& position,
                      std::string& second_first, const std::string& file_name) {
    // With a layout from an earlier file, this block must repeat it exactly. The token after it
    // opens the second block.
    if (!species.column_names.empty()) {
        if (!compare_block(species, heading, position, nullptr, file_name)) return false;
        second_first = next_token(heading, position, false);
        return true;
    }
    // With no stored layout, columns are read until the name of field 0 turns up a second time;
    // that repeat opens the second block. Example: with field_names[0] = "S", the heading "S gene
    // contig start end strand S gene ..." gives columns 0..5 here and stops with second_first =
    // "S". A heading holding that name only once runs out and fails as invalid.
    for (int32_t column = 0;; ++column) {
        std::string text = next_token(heading, position, true);
        if (text.empty()) {
            print_invalid_heading(file_name);
            return false;
        }
        int32_t field;
        // Field 0 is matched here by its own test, so named_field searches from field 1 on. This
        // keeps a second occurrence from being taken as field 0 again.
        if (text == settings.field_names[0]) {
            if (species.field_column[0] >= 0) {
                second_first = std::move(text);
                break;
            }
            field = 0;
        } else {
            field = named_field(text, 1);
        }
        add_column(species, column, field, std::move(text));
    }
    // All six required fields 0..5 must have a column in this block.
    return !lacks_required_field(species, file_name, " is absent from ");
}

// The second species' block, from its first column on. A missing required
// field here ends the process.
bool read_second_block(Species& species, const std::string& heading, size_t& position,
                       const std::string& first_text, const std::string& file_name) {
    // A stored layout is compared from the token already taken as second_first.
    if (!species.column_names.empty())
        return compare_block(species, heading, position, &first_text, file_name);
    // The token that ended the first block is recorded as field 0 at column 0 without checking its
    // name. Column numbers count from the block's own start, as read_row_block indexes them.
    add_column(species, 0, 0, first_text);
    // Every remaining heading token belongs to the second block, up to the end of the line.
    for (int32_t column = 1;; ++column) {
        std::string text = next_token(heading, position, true);
        if (text.empty()) break;
        int32_t field = named_field(text, 1);
        add_column(species, column, field, std::move(text));
    }
    // Unlike the first block, a missing field here ends the process with status 3 rather than
    // returning false.
    if (lacks_required_field(species, file_name, " is absent in ")) std::exit(3);
    return true;
}

// complete: every column was read. skipped: the species column (field 0) is empty, so the row is
// ignored. format_error: a required field is empty or unreadable.
enum class BlockResult { complete, skipped, format_error };

// Takes one species' block of a row into the row records.
BlockResult read_row_block(const Species& species, const std::string& line, size_t& position, Gene& row,
                           Contig& contig_row, std::vector<std::string>& texts) {
    // texts keeps one entry per column of the block, including columns that map to no field. It
    // becomes the stored gene's fields when the gene is created.
    const size_t columns = species.column_names.size();
    texts.resize(columns);
    for (size_t j = 0; j < columns; ++j) {
        std::string& text = texts[j];
        next_token(line, position, true, text);
        const int32_t field = species.column_field[j];
        // An empty species column skips the row. In the second block this happens after the first
        // block's gene has already been stored.
        if (field == 0) {
            if (text.empty()) return BlockResult::skipped;
        } else if (field >= 1 && field <= 5) {
            if (text.empty()) return BlockResult::format_error;
            bool good = true;
            switch (field) {
            case 1:
                row.name = text;
                break;
            case 2:
                contig_row.name = text;
                break;
            case 3:
                good = read_coordinate(text, row.start);
                break;
            case 4:
                good = read_coordinate(text, row.end);
                break;
            default:
                good = read_strand(text, row.strand);
                break;
            }
            if (!good) return BlockResult::format_error;
        }
    }
    return BlockResult::complete;
}

// Finds or creates the row's contig and gene; a stored gene met with other
// coordinates counts as a conflict.
Gene* store_row_gene(int32_t species_index, Gene& row, const Contig& contig_row,
                     const std::vector<std::string>& texts, int32_t line_number, int32_t& conflicts) {
    // The contig is found or created by name first, so the row can carry its species and contig
    // pointer into stored_gene.
    Species& species = settings.species[static_cast<size_t>(species_index)];
    Contig& contig = stored_contig(species, contig_row);
    row.species = species_index;
    row.contig = &contig;
    bool created;
    Gene* stored = stored_gene(contig, row, texts, created);
    // Only a newly created gene is entered into gene_map under its name.
    if (created) {
        settings.gene_map.try_emplace(row.name, stored);
        return stored;
    }
    // An existing gene keeps its first coordinates. A row that disagrees only adds to the conflict
    // count, with a message when the console level is below 2.
    if (stored->start != row.start || stored->end != row.end || stored->strand != row.strand) {
        ++conflicts;
        if (console_below(2))
            std::cout << species.name << "[" << contig.name << "] gene " << stored->name
                      << " conflict in line " << line_number << ":\n\t" << stored->start << " " << stored->end
                      << " " << stored->strand << "\n\t" << row.start << " " << row.end << " " << row.strand
                      << '\n';
    }
    return stored;
}

}  // namespace

// The file name is prefix + A + "_" + B + suffix. Example: prefix "h_", species "x" and "y",
// suffix ".tsv" give "h_x_y.tsv".
std::string pairwise_name(int32_t species_a, int32_t species_b) {
    return settings.homology_prefix + settings.species[static_cast<size_t>(species_a)].name + "_" +
           settings.species[static_cast<size_t>(species_b)].name + settings.homology_suffix;
}

// Probes A_B by opening it. When that fails, it returns the B_A name without checking it and
// reports swapped as true. Whether that file opens is left to open_data_file.
std::string pairwise_file(int32_t species_a, int32_t species_b, bool* swapped) {
    std::string file_name = pairwise_name(species_a, species_b);
    std::FILE* file = std::fopen(file_name.c_str(), "rb");
    if (swapped != nullptr) *swapped = file == nullptr;
    if (file != nullptr) {
        std::fclose(file);
        return file_name;
    }
    return pairwise_name(species_b, species_a);
}

bool read_homology_pairs(int32_t species_a, int32_t species_b) {
    bool swapped = false;
    const std::string file_name = pairwise_file(species_a, species_b, &swapped);
    // first and second follow the order in the file name, so the heading's first block belongs to
    // first.
    const int32_t first = swapped ? species_b : species_a;
    const int32_t second = swapped ? species_a : species_b;
    LineReader reader;
    if (!open_data_file(reader, file_name)) return false;
    Species& first_species = settings.species[static_cast<size_t>(first)];
    Species& second_species = settings.species[static_cast<size_t>(second)];

    std::string line;
    // An empty file is not a read error. The heading stays empty, and the empty first token fails
    // as an invalid heading.
    if (!next_data_line(reader, line) && reader.read_error) return false;
    size_t position = 0;
    std::string second_first;
    if (!read_first_block(first_species, line, position, second_first, file_name)) return false;
    if (!read_second_block(second_species, line, position, second_first, file_name)) return false;

    const bool listing = pair_listing_on(true);
    const bool show_progress = console_below(3);
    std::ostream& progress = progress_stream(listing);

    // Row records, reused for every row.
    Gene first_row, second_row;
    Contig first_contig_row, second_contig_row;
    std::vector<std::string> first_texts, second_texts;
    int32_t line_number = 2;
    int32_t conflicts = 0;
    for (;; ++line_number) {
        if (!next_data_line(reader, line)) {
            if (reader.read_error) return false;
            break;
        }
        // Each row is parsed from its start. position then carries over from the first block into
        // the second.
        position = 0;

        // A skipped first block ignores the whole row, and the second block is never read.
        BlockResult result =
            read_row_block(first_species, line, position, first_row, first_contig_row, first_texts);
        if (result == BlockResult::complete) {
            // The first gene is stored before the second block is checked. A row that fails in its
            // second block still leaves that gene behind.
            Gene* first_gene =
                store_row_gene(first, first_row, first_contig_row, first_texts, line_number, conflicts);
            result = read_row_block(second_species, line, position, second_row, second_contig_row, second_texts);
            if (result == BlockResult::complete) {
                Gene* second_gene = store_row_gene(second, second_row, second_contig_row, second_texts,
                                                   line_number, conflicts);
                // A pair is linked both ways only when not_yet_linked reports it unlinked.
                if (not_yet_linked(first_gene, second_gene)) link_both_ways(first_gene, second_gene);
                if (pair_listed(listing, first_gene, second_gene))
                    std::cerr << first_species.name << '\t' << first_gene->name << '\t'
                              << second_species.name << '\t' << second_gene->name << "\t\n";
                // Progress shows the line number on every 1000th line. The carriage return lets
                // the next count overwrite it.
                if (show_progress && line_number % 1000 == 0) progress << line_number << "    \r";
            } else if (result == BlockResult::format_error) {
                print_format_error(line_number, second_species);
                return false;
            }
        } else if (result == BlockResult::format_error) {
            print_format_error(line_number, first_species);
            return false;
        }
    }
    reader.close();

    // The summary counts only the second species' contigs. "Enough genes" means more than one gene
    // on a contig. Example: contigs with 1, 3 and 2 genes give 6 genes, 2 contigs and 5 genes.
    if (show_progress) {
        size_t genes = 0, full_contigs = 0, full_genes = 0;
        for (const auto& [name, contig] : second_species.contigs) {
            genes += contig.genes.size();
            if (contig.genes.size() > 1) {
                ++full_contigs;
                full_genes += contig.genes.size();
            }
        }
        // This count includes rows that were skipped for an empty species column.
        std::cout << "Homologous pairs read: " << line_number - 2 << '\n';
        std::cout << second_species.name << " in total: " << second_species.contigs.size() << " contigs, "
                  << genes << " genes";
        if (conflicts > 0) std::cout << ", " << conflicts << " errors";
        std::cout << ".\n";
        std::cout << "With enough genes: " << full_contigs << " contigs, " << full_genes << " genes.\n";
    }
    return true;
}
