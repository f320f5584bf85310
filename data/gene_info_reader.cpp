// Reads the gene information file of one species: its column layout from the
// heading, then one protein per row, building contigs, genes and gene_map.
#include <iostream>
#include <string>

#include "config/settings.h"
#include "config/text.h"
#include "data/reader_common.h"
#include "data/readers.h"

bool read_gene_info(int32_t species_index) {
    Species& species = settings.species[static_cast<size_t>(species_index)];
    const std::string file_name = species_file(settings.info_prefix, species, settings.info_suffix);
    LineReader reader;
    if (!open_data_file(reader, file_name)) return false;

    std::string line;
    // A read failure on the heading ends with false. An empty file goes on with an empty heading,
    // which read_heading_fields judges.
    if (!next_data_line(reader, line) && reader.read_error) return false;
    // A heading without a line feed is the last line of the file, so the row loop is never
    // entered.
    const bool heading_at_end = !reader.had_line_feed;
    if (!read_heading_fields(species, line, file_name)) return false;

    // Columns that the rows fill; the count column after them always starts empty.
    const size_t row_columns = species.column_names.size();
    // The count column is added only when wanted and when the field index is in range. It takes
    // index row_columns, one past the columns the heading named, so a heading of 8 columns gives
    // the count column 8 and all_columns 9.
    if (species.count_wanted && settings.count_field >= 0 &&
        settings.count_field < static_cast<int32_t>(species.field_column.size())) {
        species.field_column[static_cast<size_t>(settings.count_field)] = static_cast<int32_t>(row_columns);
        species.column_names.push_back(count_field_name);
        species.column_field.push_back(settings.count_field);
    }
    const size_t all_columns = species.column_names.size();
    // Fields 0 to 5 name the protein, gene, contig, start, end and strand columns, which
    // read_heading_fields must have set.
    const size_t protein_column = static_cast<size_t>(species.field_column[0]);
    const size_t gene_column = static_cast<size_t>(species.field_column[1]);
    const size_t contig_column = static_cast<size_t>(species.field_column[2]);
    const size_t start_column = static_cast<size_t>(species.field_column[3]);
    const size_t end_column = static_cast<size_t>(species.field_column[4]);
    const size_t strand_column = static_cast<size_t>(species.field_column[5]);

    const bool listing = pair_listing_on(false);
    const bool show_progress = console_below(3);
    std::ostream& progress = progress_stream(listing);

    int32_t line_counter = 1;
    int32_t genes_created = 0;
    int32_t proteins = 0;
    int32_t errors = 0;

    // Row records, reused for every row.
    Contig contig_row;
    // The records and row_texts are reused so that their string storage carries over from row to
    // row instead of being allocated per row.
    Gene gene_row;
    gene_row.species = species_index;
    std::vector<std::string> row_texts(all_columns);

    if (!heading_at_end) {
        for (;;) {
            const bool got = next_data_line(reader, line);
            ++line_counter;
            if (!got) {
                if (reader.read_error) return false;
                break;
            }
            const bool at_end = !reader.had_line_feed;

            size_t position = 0;
            // Only row_columns tokens are taken: extra columns of the line are ignored, and
            // missing ones come back empty.
            for (size_t column = 0; column < row_columns; ++column)
                next_token(line, position, true, row_texts[column]);
            // Columns past the row's own are cleared so that the count column never keeps the
            // previous row's text.
            for (size_t column = row_columns; column < all_columns; ++column) row_texts[column].clear();

            const std::string& protein = row_texts[protein_column];
            // A row without a protein is skipped. One with a protein but no gene or contig name is
            // counted as a protein but stores nothing.
            if (!protein.empty()) {
                ++proteins;
                gene_row.name = row_texts[gene_column];
                contig_row.name = row_texts[contig_column];
                if (!gene_row.name.empty() && !contig_row.name.empty()) {
                    // A bad coordinate or strand stops the whole read with false, unlike a
                    // duplicate protein, which is only counted.
                    if (!read_coordinate(row_texts[start_column], gene_row.start) ||
                        !read_coordinate(row_texts[end_column], gene_row.end) ||
                        !read_strand(row_texts[strand_column], gene_row.strand)) {
                        print_format_error(line_counter, species);
                        return false;
                    }
                    Contig& contig = stored_contig(species, contig_row);
                    gene_row.contig = &contig;

                    bool created;
                    Gene* stored = stored_gene(contig, gene_row, row_texts, created);
                    if (created) {
                        ++genes_created;
                        // Only a newly created gene enters its own name; try_emplace keeps any
                        // earlier entry under that name.
                        settings.gene_map.try_emplace(gene_row.name, stored);
                    } else {
                        // A further protein of a stored gene, whose name gene_map holds already.
                        if (gene_row.start < stored->start) stored->start = gene_row.start;
                        if (gene_row.end > stored->end) stored->end = gene_row.end;
                    }
                    // A duplicate protein still leaves its row's gene stored; only the protein key
                    // is refused.
                    if (!settings.gene_map.try_emplace(protein, stored).second) {
                        ++errors;
                        if (console_below(1))
                            std::cout << "Duplicate protein " << protein << " in line " << line_counter
                                      << '\n';
                    }
                }
                // Progress is shown on rows with a protein, at every 1000th file line.
                if (show_progress && line_counter % 1000 == 0) progress << line_counter << "    \r";
            }
            // A line without a line feed is the last one, so no further read is tried.
            if (at_end) break;
        }
    }
    reader.close();

    // c1 and c2 in the summary count the contigs that hold exactly one and exactly two genes.
    int32_t one_gene = 0;
    int32_t two_genes = 0;
    for (const auto& [name, contig] : species.contigs) {
        if (contig.genes.size() == 1) ++one_gene;
        if (contig.genes.size() == 2) ++two_genes;
    }
    if (show_progress) {
        std::cout << "Lines read: " << line_counter << "  genes: " << genes_created
                  << "  proteins: " << proteins << "  contigs: " << species.contigs.size()
                  << "  c1: " << one_gene << "  c2: " << two_genes;
        if (errors > 0) std::cout << "  errors: " << errors;
        std::cout << '\n';
    }
    return true;
}
