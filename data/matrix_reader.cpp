// Reads the similarity matrix (or self-similarity matrix) of one species: a
// hit a line, query and subject with score, E-value and two optional ranks.
// Every hit within the E-value limit creates a link or improves the one that
// exists: both ways with symmetric links, else from the query gene only.
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/text.h"
#include "data/reader_common.h"
#include "data/readers.h"

namespace {

// A number as an input stream reads it: the longest leading text of the form
// sign, digits, one point, digits, then e, sign and digits; false when that
// text is no complete number or out of range.
template <typename Number>
bool read_number(std::string_view text, Number& value) {
    // Only spaces and tabs are skipped before the number. The scan stops at the first character
    // that cannot continue it, and anything after that is ignored. Example: "2.5x" reads 2.5.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t first = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool mantissa = false, point = false, exponent = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            mantissa = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            exponent = true;
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) ++i;
        } else {
            break;
        }
        ++i;
    }
    const size_t length = i - first;
    // Text with no number-shaped prefix fails at once.
    if (length == 0) return false;
    // The conversion needs the text ended by a NUL; a long one goes through a string.
    char buffer[64];
    std::string long_text;
    const char* number_text = buffer;
    // Texts of up to 63 characters go through the stack buffer. Longer ones go through long_text.
    if (length < sizeof buffer) {
        text.copy(buffer, length, first);
        buffer[length] = '\0';
    } else {
        long_text.assign(text.substr(first, length));
        number_text = long_text.c_str();
    }
    char* end = nullptr;
    Number number;
    // The conversion is chosen by size: strtof for a float-sized Number, strtod otherwise.
    if constexpr (sizeof(Number) == sizeof(float)) number = std::strtof(number_text, &end);
    else number = std::strtod(number_text, &end);
    // The conversion must use exactly the scanned text. Example: "1e" scans 2 characters, but
    // strtod uses only "1", so it fails. "-" and "." fail the same way.
    if (end != number_text + length) return false;
    // An out-of-range value comes back as infinity and is rejected. The scan never accepts
    // letters, so no NaN text gets this far.
    if (std::isinf(number)) return false;
    value = number;
    return true;
}

// Takes the better values of a line into an existing link: lower E-value, higher score.
void improve_values(HomologLink& link, float score, double e_value) {
    // Each value improves on its own. Example: a link with score 50 and E-value 1e-5, met by a
    // line with 40 and 1e-8, becomes 50 and 1e-8.
    if (score > link.score) link.score = score;
    if (link.e_value > e_value) link.e_value = e_value;
}

}  // namespace

bool read_similarity_matrix(int32_t species_index, bool self_matrix) {
    const Species& species = settings.species[static_cast<size_t>(species_index)];
    const std::string file_name =
        self_matrix ? species_file(settings.paralog_prefix, species, settings.paralog_suffix)
                    : species_file(settings.matrix_prefix, species, settings.matrix_suffix);
    LineReader reader;
    if (!open_data_file(reader, file_name)) return false;

    const bool listing = pair_listing_on(true);
    const bool show_progress = console_below(3);
    const bool show_line_errors = console_below(2);
    std::ostream& progress = progress_stream(listing);
    const bool symmetric = settings.symmetric_links;
    const double max_e_value = settings.max_e_value;

    std::string line;
    std::string query_text, subject_text, score_text, e_value_text, rank_text, back_rank_text;
    // query and last_query cache the previous line's lookup. Consecutive lines with the same query
    // text skip gene_map.
    std::string last_query;  // the last query text found in gene_map
    Gene* query = nullptr;
    int64_t line_number = 0;
    int64_t errors = 0;
    // A double, because in symmetric mode a single new direction counts as half a link.
    double added = 0.0;
    // A line in error: counted, and with some errors a message naming the line.
    auto line_error = [&](const char* message) {
        ++errors;
        if (message != nullptr && show_line_errors) std::cout << message << line_number << '\n';
    };

    while (next_data_line(reader, line)) {
        ++line_number;
        size_t position = 0;
        next_token(line, position, true, query_text);
        if (query_text.empty()) {
            line_error("Field 1 error in line ");
            continue;
        }
        // A failed lookup leaves the cache as it was. A repeat of the same unknown text looks it
        // up again.
        if (query == nullptr || query_text != last_query) {
            Gene* found = settings.gene_map.find(query_text);
            if (found == nullptr) {
                line_error(nullptr);
                continue;
            }
            last_query = query_text;
            query = found;
        }
        // Only the query must belong to this species. The subject may belong to any species.
        if (query->species != species_index) {
            ++errors;
            if (show_line_errors)
                std::cout << "Species " << query->species << " encountered in line " << line_number << '\n';
            continue;
        }
        next_token(line, position, true, subject_text);
        if (subject_text.empty()) {
            line_error("Field 2 error in line ");
            continue;
        }
        Gene* subject = settings.gene_map.find(subject_text);
        if (subject == nullptr) {
            line_error(nullptr);
            continue;
        }

        float score = -1.0f;
        next_token(line, position, true, score_text);
        // Score and E-value must both parse and be at least 0. Otherwise the line is an error.
        if (score_text.empty() || !read_number(score_text, score) || score < 0) {
            line_error("Score invalid or absent from line ");
            continue;
        }
        double e_value = -1.0;
        next_token(line, position, true, e_value_text);
        if (e_value_text.empty() || !read_number(e_value_text, e_value) || e_value < 0) {
            line_error("E-value invalid or absent from line ");
            continue;
        }
        // Hits over the limit are dropped silently. They are not counted as errors, and their
        // ranks are never read.
        if (e_value > max_e_value) continue;
        // Ranks default to pair_link_rank. An unreadable rank text leaves the default in place,
        // because read_number writes only on success.
        float rank = pair_link_rank, back_rank = pair_link_rank;
        next_token(line, position, true, rank_text);
        next_token(line, position, true, back_rank_text);
        if (!rank_text.empty()) read_number(rank_text, rank);
        if (!back_rank_text.empty()) read_number(back_rank_text, back_rank);

        // The listing shows each gene's stored name next to the raw text from the line.
        if (pair_listed(listing, query, subject)) {
            std::cerr << settings.species[static_cast<size_t>(query->species)].name << '\t' << query->name
                      << '\t' << last_query << '\t'
                      << settings.species[static_cast<size_t>(subject->species)].name << '\t' << subject->name
                      << '\t' << subject_text << '\t' << score << '\t' << e_value;
            if (!rank_text.empty()) std::cerr << '\t' << rank;
            if (!back_rank_text.empty()) std::cerr << '\t' << back_rank;
            std::cerr << '\n';
        }

        // An existing forward link takes a new rank, and its back_rank with it, only when the new
        // rank is lower. Score and E-value improve in any case.
        HomologLink* forward = find_link(query, subject);
        if (forward != nullptr) {
            if (forward->rank > rank) {
                forward->rank = rank;
                forward->back_rank = back_rank;
            }
            improve_values(*forward, score, e_value);
        }
        // In symmetric mode both directions exist afterwards. The reverse link gets the same rank
        // and back_rank as the forward one.
        if (symmetric) {
            HomologLink* reverse = find_link(subject, query);
            if (reverse != nullptr) improve_values(*reverse, score, e_value);
            if (forward == nullptr) add_link(query, HomologLink(subject, e_value, score, rank, back_rank));
            // For a self-hit (subject == query), forward and reverse are the same link, so the
            // second add is held back. The pair still counts 1.0.
            if (reverse == nullptr && (forward != nullptr || subject != query))
                add_link(subject, HomologLink(query, e_value, score, rank, back_rank));
            // Example: A→B exists and B→A is missing, so one direction is added and the count
            // rises by 0.5.
            if (forward == nullptr && reverse == nullptr) added += 1.0;
            else if (forward == nullptr || reverse == nullptr) added += 0.5;
        } else if (forward == nullptr) {
            add_link(query, HomologLink(subject, e_value, score, rank, back_rank));
            added += 1.0;
        }

        // Progress shows every 100,000th line, erased and right-aligned in 9 columns.
        if (show_progress && line_number % 100000 == 0)
            progress << progress_erase << std::right << std::setw(9) << line_number;
    }
    if (reader.read_error) return false;
    reader.close();
    // The summary shows added with one decimal, plus the error count. It ends without a newline.
    if (show_progress) {
        std::cout << progress_erase << std::right << std::fixed << std::setprecision(1) << std::setw(9)
                  << added;
        if (errors > 0) std::cout << "  err=" << errors;
    }
    return true;
}
