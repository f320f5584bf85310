// The configuration file reader: [mode], [data], [fields] and [species];
// [predicate] goes to the predicate compiler.
#include "config/config_reader.h"

#include <iostream>

#include "config/settings.h"

// Once at_end is set, every later call returns false at once without touching the reader, so a
// section reader that stops at the end of the file cannot read past it.
bool ConfigLines::next() {
    if (at_end) return false;
    bool got = reader.next(line);
    // failed is only set here, and each section reader checks it after its loop to tell a read
    // error from an ordinary end of file.
    if (reader.read_error) failed = true;
    // A last line without a line feed is not read.
    if (!got || failed || !reader.had_line_feed) {
        // The line is cleared so that a caller testing is_header after the last line does not see
        // the old text as a new header.
        at_end = true;
        line.clear();
        return false;
    }
    ++line_number;
    return true;
}

// A header stops the walk and stays in line, where read_config's loop hands it to read_section as
// the start of the next section.
bool ConfigLines::next_content() {
    while (next() && !is_header())
        if (!is_comment(line)) return true;
    return false;
}

void config_error(const std::string& message) {
    // Only rank 0 prints, so a run of many processes shows each message once; every rank still
    // gets the false its caller returns.
    if (settings.process_rank == 0) error_line(message);
}

namespace {

// check_complete requires at least this many names in [fields].
constexpr size_t fewest_fields = 6;

// The flag of a section is set by its reader at its first content line, so a header with no
// content lines under it leaves the flag false and a later header of the same name is read again
// instead of skipped.
struct SectionsPresent {
    bool mode = false;
    bool data = false;
    bool fields = false;
    bool species = false;
    bool predicate = false;
};

bool has(const std::string& text, char letter) { return text.find(letter) != std::string::npos; }

void erase_first(std::string& text, char letter) {
    size_t at = text.find(letter);
    if (at != std::string::npos) text.erase(at, 1);
}

// The first line of [mode]: kind, output, switch and span letters.
void read_mode_line(std::string line) {
    // Text from the first slash on is dropped before the letters are looked for.
    remove_final_cr(line);
    size_t slash = line.find('/');
    if (slash != std::string::npos) line.erase(slash);
    settings.mode = line;
    std::string& mode = settings.mode;

    // The kind letters are tried in the order H, C, Q, A, W, so the first in that order wins: "HC"
    // gives homology mode. With none of them, homology_mode keeps its earlier value.
    settings.cluster_mode = settings.orthogroup_mode = settings.matrix_mode = false;
    settings.symmetric_links = true;
    settings.gene_info_files = false;
    if (has(mode, 'H')) {
        settings.homology_mode = true;
        settings.gene_info_files = true;
    } else if (has(mode, 'C')) {
        settings.homology_mode = false;
        settings.cluster_mode = true;
        settings.gene_info_files = true;
    } else if (has(mode, 'Q')) {
        settings.homology_mode = false;
        settings.orthogroup_mode = true;
    } else if (has(mode, 'A')) {
        settings.homology_mode = false;
        settings.matrix_mode = true;
        settings.gene_info_files = true;
    } else if (has(mode, 'W')) {
        settings.homology_mode = false;
        settings.matrix_mode = true;
        settings.symmetric_links = false;
        settings.gene_info_files = true;
    }

    // The command line's -X or --X wins; mode shows what is in force.
    const bool fixed = settings.output_fixed_by_command_line;
    if (has(mode, 'X')) {
        if (fixed && !settings.output_x_only) erase_first(mode, 'X');
        else settings.output_x_only = true;
    } else if (fixed && settings.output_x_only) {
        mode += " X";
    }
    if (has(mode, 'I')) {
        if (fixed && settings.output_x_only) erase_first(mode, 'I');
        else settings.output_closing_line = true;
    } else if (fixed && !settings.output_x_only) {
        mode += " I";
    }
    if (has(mode, 'J')) {
        if (fixed && settings.output_x_only) erase_first(mode, 'J');
        else settings.output_id_columns = true;
    } else if (fixed && !settings.output_x_only) {
        mode += " J";
    }

    // These letters only switch settings on; a setting already on stays on whatever mode holds.
    if (has(mode, 'O')) settings.check_order = true;
    if (has(mode, 'D')) settings.check_strand = true;
    if (has(mode, 'M')) settings.allow_inversion = true;
    if (has(mode, 'G')) settings.log_genes = true;
    if (has(mode, 'P')) settings.log_proteins = true;
    if (has(mode, 'V')) settings.trace_all = true;
    if (has(mode, 'T')) settings.log_contigs = true;
    if (has(mode, '1')) settings.trace_source_spans = true;
    if (has(mode, '2')) settings.trace_partner_spans = true;
    if (has(mode, '3')) settings.trace_failed_searches = true;
    if (has(mode, 'U')) settings.list_either = true;
    // log_contig 0 also lets read_logging_line collect words, since it accepts log_contig >= 0.
    if (has(mode, 'N')) settings.log_contig = 0;

    // The span letters rank B over S over E; with none of them the three span settings keep their
    // earlier values.
    if (has(mode, 'B')) {
        settings.span_by_centres = true;
        settings.span_by_gaps = settings.span_by_extent = false;
    } else if (has(mode, 'S')) {
        settings.span_by_gaps = true;
        settings.span_by_centres = settings.span_by_extent = false;
    } else if (has(mode, 'E')) {
        settings.span_by_extent = true;
        settings.span_by_centres = settings.span_by_gaps = false;
    }
}

// A later [mode] line: words of genes, proteins or contigs to log.
void read_logging_line(std::string& line) {
    // With no logging switched on, later [mode] lines are read and dropped.
    if (!(settings.log_genes || settings.log_proteins || settings.log_contigs || settings.log_contig >= 0))
        return;
    remove_final_cr(line);
    size_t position = 0;
    for (;;) {
        std::string word = next_token(line, position, false);
        // next_token gives an empty word at the end of the line, which ends the loop.
        if (word.empty()) break;
        settings.log_items.push_back(std::move(word));
    }
}

bool read_mode_section(ConfigLines& lines, bool& present) {
    while (lines.next_content()) {
        // present turns true at the first content line, so only that line is read as the mode line
        // and every later one as logging words.
        if (!present) {
            present = true;
            read_mode_line(lines.line);
        } else {
            read_logging_line(lines.line);
        }
    }
    return !lines.failed;
}

// One file-name line of [data] with its repeat check.
bool set_file_parts(const std::string& value, std::string& prefix, std::string& suffix,
                    const char* repeat_message) {
    // A non-empty suffix marks a line of this kind as already read, after split_at_star has filled
    // prefix and suffix from the value.
    if (!suffix.empty()) {
        config_error(repeat_message);
        return false;
    }
    split_at_star(value, prefix, suffix);
    return true;
}

bool read_data_line(std::string& line) {
    remove_final_cr(line);
    size_t position = 0;
    std::string key = next_token(line, position, false);
    std::string value = next_token(line, position, false);
    // Only the first letter of the key counts, in either case, so "homology" and "h" are the same
    // key; an empty key falls to the default and is ignored.
    char kind = key.empty() ? '\0' : key[0];
    switch (kind) {
    case 'A': case 'a':
        return set_file_parts(value, settings.matrix_prefix, settings.matrix_suffix,
                              "Multiple matrix lines in the config file are not allowed.");
    case 'C': case 'c':
        // Cluster and orthogroup file lines are kept only in their own mode and silently ignored
        // in any other.
        if (settings.cluster_mode) settings.group_files.push_back(value);
        return true;
    case 'H': case 'h':
        // H shares the O branch after setting homolog_key, so an H line and an O line count as one
        // kind for the repeat check.
        settings.homolog_key = true;
        [[fallthrough]];
    case 'O': case 'o':
        return set_file_parts(value, settings.homology_prefix, settings.homology_suffix,
                              "Multiple homology lines in the config file are not allowed.");
    case 'I': case 'i':
        return set_file_parts(value, settings.info_prefix, settings.info_suffix,
                              "Multiple info_file lines in the config file are not allowed.");
    case 'P': case 'p':
        return set_file_parts(value, settings.paralog_prefix, settings.paralog_suffix,
                              "Multiple paralog lines in the config file are not allowed.");
    case 'Q': case 'q':
        if (settings.orthogroup_mode) settings.group_files.push_back(value);
        return true;
    default:
        return true;
    }
}

bool check_data_section() {
    const char* message = nullptr;
    // Only the first missing item in this order is reported.
    if (settings.homology_mode && settings.homology_suffix.empty())
        message = "Homology file directory not specified.";
    else if (settings.matrix_mode && settings.matrix_suffix.empty())
        message = "Matrix file directory not specified.";
    else if (settings.gene_info_files && settings.info_suffix.empty())
        message = "Gene info file directory not specified.";
    else if (settings.cluster_mode && settings.group_files.empty())
        message = "Cluster file name(s) not specified.";
    else if (settings.orthogroup_mode && settings.group_files.empty())
        message = "Orthogroup file name(s) not specified.";
    if (message == nullptr) return true;
    config_error(message);
    return false;
}

bool read_data_section(ConfigLines& lines, bool& present) {
    while (lines.next_content()) {
        present = true;
        // A refused line ends the section at once, with its remaining lines unread.
        if (!read_data_line(lines.line)) return false;
    }
    if (lines.failed) return false;
    return check_data_section();
}

bool read_fields_section(ConfigLines& lines, bool& present) {
    while (lines.next_content()) {
        present = true;
        remove_final_cr(lines.line);
        size_t position = 0;
        std::string name = next_token(lines.line, position, false);
        std::string alias = next_token(lines.line, position, false);
        // A line with one word uses it as its own alias.
        if (alias.empty()) alias = name;
        // The index is the size before the push, the position this name is about to take; a later
        // field of the same name overwrites it.
        if (name == count_field_name)
            settings.count_field = static_cast<int32_t>(settings.field_names.size());
        settings.field_names.push_back(std::move(name));
        settings.field_aliases.push_back(std::move(alias));
    }
    if (lines.failed) return false;
    // An ADD addresses at most 32 fields by number.
    if (settings.field_names.size() > static_cast<size_t>(max_fields)) {
        config_error("Too many fields in [fields] (at most 32).");
        return false;
    }
    return true;
}

// Stores the taxon being collected when it has members.
void store_taxon(Taxon& taxon) {
    // member_count is set from members just before the copy, so it always matches the stored
    // taxon's member list.
    if (taxon.members.empty()) return;
    taxon.member_count = static_cast<int32_t>(taxon.members.size());
    settings.taxa.push_back(taxon);
}

bool read_species_section(ConfigLines& lines, bool& present) {
    Taxon taxon;
    while (lines.next_content()) {
        present = true;
        remove_final_cr(lines.line);
        size_t position = 0;
        std::string token = next_token(lines.line, position, false);
        // A word starting with '*' closes the taxon being collected and opens one with that name;
        // species listed before any such word go into a taxon with an empty name.
        if (!token.empty() && token[0] == '*') {
            store_taxon(taxon);
            taxon = Taxon();
            taxon.name = token;
            continue;
        }
        int32_t found = -1;
        // A species already named, in this taxon or another, keeps its first index; a repeat
        // within one taxon adds that index twice.
        for (int32_t s = 0; s < settings.species_count; ++s) {
            if (settings.species[static_cast<size_t>(s)].name == token) {
                found = s;
                break;
            }
        }
        if (found < 0) {
            found = settings.species_count;
            settings.species.emplace_back(token);
            ++settings.species_count;
        }
        taxon.members.push_back(found);
    }
    if (lines.failed) return false;
    store_taxon(taxon);
    // field_names is complete here because sections_before has required [fields] before [species];
    // each species gets one -1 per field.
    settings.field_count = static_cast<int32_t>(settings.field_names.size());
    for (Species& species : settings.species)
        species.field_column.insert(species.field_column.end(), static_cast<size_t>(settings.field_count),
                                    -1);
    return true;
}

// Lines after a header that opens no section: up to the next header.
bool skip_section(ConfigLines& lines) {
    // The header that ends the loop stays in line for read_config's next pass.
    while (lines.next() && !lines.is_header()) {
    }
    return !lines.failed;
}

// The checks a complete configuration must pass before it is used.
bool check_complete() {
    // A [predicate] section is not required here.
    if (settings.field_names.size() < fewest_fields) {
        config_error("At least 6 fields are needed in [fields].");
        return false;
    }
    if (settings.species_count == 0) {
        config_error("No species in [species].");
        return false;
    }
    return true;
}

// Checks that the sections before the one at this header are present, in order.
bool sections_before(const SectionsPresent& present, int needed, int32_t line_number) {
    // needed counts the earlier sections required: [fields] passes 2, so [mode] and [data] are
    // checked, and the first missing one is reported.
    const std::string in_line = " section in line " + std::to_string(line_number);
    if (needed >= 1 && !present.mode) {
        config_error("No [mode]" + in_line);
        return false;
    }
    if (needed >= 2 && !present.data) {
        config_error("No [data]" + in_line);
        return false;
    }
    if (needed >= 3 && !present.fields) {
        config_error("No [fields]" + in_line);
        return false;
    }
    if (needed >= 4 && !present.species) {
        config_error("No [species]" + in_line);
        return false;
    }
    return true;
}

// The header line in lines.line: reads the section it opens.
bool read_section(ConfigLines& lines, SectionsPresent& present) {
    // For "[data] x" the text is "data] x"; rfind finds the last ']' and erase leaves "data". A
    // lone "[" leaves empty text and is refused.
    std::string text = lines.line.substr(1);
    remove_final_cr(text);
    size_t close = text.rfind(']');
    if (text.empty() || close == std::string::npos) {
        config_error("Invalid section '" + text + "' in line " + std::to_string(lines.line_number));
        return false;
    }
    text.erase(close);
    const int32_t header_line = lines.line_number;
    // A repeated header of a section already present, or an unknown header, falls through to
    // skip_section.
    if (text == "mode" && !present.mode) return read_mode_section(lines, present.mode);
    if (text == "data" && !present.data) {
        if (!sections_before(present, 1, header_line)) return false;
        return read_data_section(lines, present.data);
    }
    if (text == "fields" && !present.fields) {
        if (!sections_before(present, 2, header_line)) return false;
        return read_fields_section(lines, present.fields);
    }
    if (text == "species" && !present.species) {
        if (!sections_before(present, 3, header_line)) return false;
        return read_species_section(lines, present.species);
    }
    if (text == "predicate" && !present.predicate) {
        if (!sections_before(present, 4, header_line)) return false;
        return compile_predicate(lines, present.predicate);
    }
    return skip_section(lines);
}

}  // namespace

bool read_config(const std::string& file_name) {
    ConfigLines lines;
    if (!lines.reader.open(file_name)) {
        config_error("Can't open " + file_name);
        return false;
    }
    // Before the first header only comments may stand.
    for (;;) {
        // A file ending before any header gives false here.
        if (!lines.next()) return false;
        if (is_comment(lines.line)) continue;
        if (lines.is_header()) break;
        config_error("Invalid configuration line " + std::to_string(lines.line_number));
        return false;
    }
    SectionsPresent present;
    for (;;) {
        // Each pass reads one section up to the next header, which the next pass then reads; a
        // section reader returning false stops the whole read.
        if (!read_section(lines, present)) return false;
        // A section ends at the next header or at the end of the file.
        if (lines.at_end) break;
    }
    // A read error that ended the last section is caught here before the final checks.
    if (lines.failed) return false;
    return check_complete();
}
