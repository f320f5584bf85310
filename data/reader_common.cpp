/*
 * Helpers shared by the readers. They cover console and listing checks, opening files, and finding
 * or creating contigs and genes by name. They also record heading layouts into a species' column
 * lists and parse integers and strands. A heading is recorded column by column with add_column,
 * which keeps column_field and column_names in step and points field_column at each named field's
 * column. lacks_required_field then checks that fields 0..5 all have a column. Callers find the
 * contig with stored_contig before calling stored_gene, so the gene row can point at it.
 */
#include "data/reader_common.h"

#include <algorithm>
#include <iostream>

#include "config/settings.h"

// Only rank 0 prints. Example: console_below(3) holds for levels 0 to 2.
bool console_below(int32_t level) {
    return settings.process_rank == 0 && settings.effective_console_level() < level;
}

// trace_all turns listing on only when the caller asks for it to count.
bool pair_listing_on(bool count_trace_all) {
    return settings.log_genes || settings.log_proteins || settings.log_contigs || settings.log_contig >= 0 ||
           (count_trace_all && settings.trace_all);
}

// A pair is listed when both genes are traced. With list_either set, one traced gene is enough.
bool pair_listed(bool listing, const Gene* a, const Gene* b) {
    if (!listing) return false;
    if (a->trace && b->trace) return true;
    return settings.list_either && (a->trace || b->trace);
}

bool open_data_file(LineReader& reader, const std::string& file_name) {
    if (reader.open(file_name)) return true;
    if (settings.process_rank == 0) std::cout << "Can't open " << file_name << '\n';
    return false;
}

std::string species_file(const std::string& prefix, const Species& species, const std::string& suffix) {
    return prefix + species.name + suffix;
}

// An existing contig is returned unchanged. A new one is a copy of the row.
Contig& stored_contig(Species& species, const Contig& row) {
    auto entry = species.contigs.find(row.name);
    if (entry == species.contigs.end()) entry = species.contigs.emplace(row.name, row).first;
    return entry->second;
}

// lower_bound serves both the test and the insertion hint. Only a new gene gets texts as its
// fields, and an existing gene keeps its own.
Gene* stored_gene(Contig& contig, const Gene& row, const std::vector<std::string>& texts, bool& created) {
    auto entry = contig.genes.lower_bound(row.name);
    created = entry == contig.genes.end() || entry->first != row.name;
    if (created) {
        entry = contig.genes.emplace_hint(entry, row.name, row);
        entry->second.fields = texts;
    }
    return &entry->second;
}

// Strips a final CR so CRLF files read like LF files. A false result means end of file or a read
// error, and callers tell them apart by read_error.
bool next_data_line(LineReader& reader, std::string& line) {
    if (!reader.next(line) || reader.read_error) return false;
    remove_final_cr(line);
    return true;
}

// Returns -1 for an unknown name. If a name appears twice in field_names, the lower index wins.
int32_t named_field(const std::string& text, int32_t first) {
    for (int32_t i = first; i < settings.field_count; ++i)
        if (settings.field_names[static_cast<size_t>(i)] == text) return i;
    return -1;
}

// A column with field -1 is kept in column_field and column_names only. A field named twice ends
// up pointing at its later column.
void add_column(Species& species, int32_t column, int32_t field, std::string text) {
    if (field >= 0) species.field_column[static_cast<size_t>(field)] = column;
    species.column_field.push_back(field);
    species.column_names.push_back(std::move(text));
}

// Fields are checked in order 0..5, and only the first missing one is reported.
bool lacks_required_field(const Species& species, const std::string& file_name, const char* absent) {
    for (size_t field = 0; field < 6; ++field) {
        if (species.field_column[field] >= 0) continue;
        if (settings.process_rank == 0)
            std::cout << "Required field '" << settings.field_names[field] << "' of " << species.name << absent
                      << file_name << '\n';
        return true;
    }
    return false;
}

bool read_heading_fields(Species& species, const std::string& heading, const std::string& file_name) {
    size_t position = 0;
    for (int32_t column = 0;; ++column) {
        std::string text = next_token(heading, position, true);
        if (text.empty()) break;
        const int32_t field = named_field(text, 0);
        add_column(species, column, field, std::move(text));
    }
    return !lacks_required_field(species, file_name, " is absent in ");
}

void print_format_error(int32_t line_number, const Species& species) {
    if (settings.process_rank == 0)
        std::cout << "Line " << line_number << " format error: " << species.name << '\n';
}

// Progress goes to standard output when standard error carries the pair listing, or when several
// processes run.
std::ostream& progress_stream(bool listing) {
    if (listing || settings.process_count > 1) return std::cout;
    return std::cerr;
}

// Skips spaces only, then an optional sign, then at least one digit. It stops at the first
// non-digit, so "12abc" reads 12. Values run from -2147483648 to 2147483647, and "2147483648"
// fails. position ends after the digits.
bool read_integer(const std::string& text, size_t& position, int32_t& value) {
    size_t& i = position;
    const size_t size = text.size();
    while (i < size && text[i] == ' ') ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= size || text[i] < '0' || text[i] > '9') return false;
    int64_t number = 0;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -number : number);
    return true;
}

bool read_coordinate(const std::string& text, int32_t& value) {
    size_t position = 0;
    return read_integer(text, position, value);
}

// A strand is an integer, or a single "+" or "-" with spaces around it. Example: "+" fails as an
// integer, since no digit follows the sign, and gives 1.
bool read_strand(const std::string& text, int32_t& value) {
    if (read_coordinate(text, value)) return true;
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos || first != last) return false;
    if (text[first] == '+') {
        value = 1;
        return true;
    }
    if (text[first] == '-') {
        value = -1;
        return true;
    }
    return false;
}
