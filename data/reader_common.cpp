#include "data/reader_common.h"

#include <algorithm>
#include <iostream>

#include "config/settings.h"

bool console_below(int32_t level) {
    return settings.process_rank == 0 && settings.effective_console_level() < level;
}

bool pair_listing_on(bool count_trace_all) {
    return settings.log_genes || settings.log_proteins || settings.log_contigs || settings.log_contig >= 0 ||
           (count_trace_all && settings.trace_all);
}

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

Contig& stored_contig(Species& species, const Contig& row) {
    auto entry = species.contigs.find(row.name);
    if (entry == species.contigs.end()) entry = species.contigs.emplace(row.name, row).first;
    return entry->second;
}

bool next_data_line(LineReader& reader, std::string& line) {
    if (!reader.next(line) || reader.read_error) return false;
    remove_final_cr(line);
    return true;
}

bool read_heading_fields(Species& species, const std::string& heading, const std::string& file_name) {
    const size_t fields = std::min(static_cast<size_t>(std::max(settings.field_count, 0)),
                                   std::min(settings.field_names.size(), species.field_column.size()));
    size_t position = 0;
    for (int32_t column = 0;; ++column) {
        std::string text = next_token(heading, position, true);
        if (text.empty()) break;
        int32_t field = -1;
        for (size_t j = 0; j < fields; ++j)
            if (settings.field_names[j] == text) {
                field = static_cast<int32_t>(j);
                species.field_column[j] = column;
                break;
            }
        species.column_field.push_back(field);
        species.column_names.push_back(std::move(text));
    }
    for (size_t field = 0; field < 6; ++field) {
        if (field < species.field_column.size() && species.field_column[field] >= 0) continue;
        if (settings.process_rank == 0) {
            const std::string name = field < settings.field_names.size() ? settings.field_names[field] : "";
            std::cout << "Required field '" << name << "' of " << species.name << " is absent in "
                      << file_name << '\n';
        }
        return false;
    }
    return true;
}

void print_format_error(int32_t line_number, const Species& species) {
    if (settings.process_rank == 0)
        std::cout << "Line " << line_number << " format error: " << species.name << '\n';
}

std::ostream& progress_stream(bool listing) {
    if (listing || settings.process_count > 1) return std::cout;
    return std::cerr;
}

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
