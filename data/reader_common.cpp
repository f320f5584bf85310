#include "data/reader_common.h"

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

std::ostream& progress_stream(bool listing) {
    if (listing || settings.process_count > 1) return std::cout;
    return std::cerr;
}

bool read_coordinate(const std::string& text, int32_t& value) {
    size_t i = 0;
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
