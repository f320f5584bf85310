/*
 * Splits data and configuration files into lines and columns. LineReader reads the file in heap
 * blocks of 1 << 16 bytes and hands out lines cut at line feeds, carrying a line over block
 * boundaries. open must come before next. close frees the file and the block; the destructor and a
 * repeated open also run it. next_token walks a line one TAB-separated column at a time through a
 * position that the caller holds, then passes each token through replace_text_param. find_species,
 * and replace_text_param for its %name lookups, read the global settings.
 */
#include "config/text.h"

#include <algorithm>
#include <cstring>

#include "config/out_of_memory.h"
#include "config/settings.h"

namespace {
constexpr size_t read_block = 1 << 16;
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr size_t byte_order_mark_length = 3;
}

LineReader::~LineReader() { close(); }

bool LineReader::open(const std::string& file_name) {
    // Closing first lets one reader be reopened on another file without leaking the old handle or
    // block.
    close();
    // Every file of the run is read through here: the phase names it.
    note_phase("reading ", file_name);
    // A stream that lacks memory is no fault of the file.
    do file = std::fopen(file_name.c_str(), "rb");
    while (file == nullptr && lack_of_memory_handled());
    if (file == nullptr) return false;
    buffer = new char[read_block];
    // Every state field is reset so that a reused reader does not keep the end, error or mark
    // flags of the previous file.
    position = length = 0;
    at_end = read_error = had_line_feed = false;
    at_start = true;
    return true;
}

void LineReader::close() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    delete[] buffer;
    buffer = nullptr;
}

bool LineReader::next(std::string& line) {
    line.clear();
    had_line_feed = false;
    if (file == nullptr) return false;
    bool any = false;
    for (;;) {
        if (position == length) {
            if (at_end) return any;
            length = std::fread(buffer, 1, read_block, file);
            position = 0;
            // A short read means end of file or an error. Either way no further fread is tried,
            // and ferror tells the two apart through read_error.
            if (length < read_block) {
                if (std::ferror(file)) read_error = true;
                at_end = true;
            }
            if (at_start) {
                at_start = false;
                // fread fills the block unless the file ends first, so a mark is whole in it.
                if (length >= byte_order_mark_length &&
                    std::memcmp(buffer, byte_order_mark, byte_order_mark_length) == 0)
                    position = byte_order_mark_length;
            }
            // An empty read ends the file, and any tells whether a last line without a line feed
            // was gathered: a file ending in "ab" yields "ab" once, then false.
            if (length == 0) return any;
            if (position == length) continue;  // the file holds the mark alone
        }
        const char* start = buffer + position;
        const void* found = std::memchr(start, '\n', length - position);
        if (found != nullptr) {
            size_t count = static_cast<size_t>(static_cast<const char*>(found) - start);
            line.append(start, count);
            position += count + 1;
            had_line_feed = true;
            return true;
        }
        // No line feed is left in the block, so the piece is kept and the next block is read; a
        // line may span any number of blocks.
        line.append(start, length - position);
        position = length;
        any = true;
    }
}

std::string next_token(const std::string& line, size_t& position, bool data_mode) {
    std::string token;
    next_token(line, position, data_mode, token);
    return token;
}

void next_token(const std::string& line, size_t& position, bool data_mode, std::string& token) {
    token.clear();
    const size_t size = line.size();
    bool found = false;
    // Each pass takes the column up to the next TAB and drops leading spaces. A column of spaces
    // only counts as empty because first then lands on the TAB: " a\t \tb" gives "a", then an
    // empty column, then "b".
    while (!found && position < size) {
        size_t tab = line.find('\t', position);
        if (tab == std::string::npos) break;
        size_t first = line.find_first_not_of(' ', position);
        position = tab + 1;
        if (first == tab) {
            // An empty column: data mode returns it, configuration mode skips it.
            if (data_mode) return;
            continue;
        }
        token.assign(line, first, tab - first);
        found = true;
    }
    // The last column has no TAB after it, so it runs to the end of the line and keeps any
    // trailing spaces or carriage return.
    if (!found) {
        // The last token of the line.
        if (position < size) {
            size_t first = line.find_first_not_of(' ', position);
            if (first != std::string::npos) token.assign(line, first, std::string::npos);
        }
        position = size;
    }
    // Blanking happens after the token is chosen, so position has already moved past a "//"
    // column.
    if (!data_mode && token.size() >= 2 && token[0] == '/' && token[1] == '/') token.clear();
    replace_text_param(token);
}

void replace_text_param(std::string& text) {
    // Only texts starting with '%' are looked up, so ordinary tokens cost no map search.
    if (text.empty() || text[0] != '%') return;
    auto parameter = settings.text_params.find(text);
    if (parameter != settings.text_params.end()) text = parameter->second;
}

bool is_comment(const char* text) {
    while (*text == ' ') ++text;
    return text[0] == ';' || (text[0] == '/' && text[1] == '/');
}

bool is_comment(const std::string& text) { return is_comment(text.c_str()); }

void split_at_star(const std::string& value, std::string& prefix, std::string& suffix) {
    size_t first = value.find('*');
    if (first == std::string::npos) {
        prefix.clear();
        suffix = value;
        return;
    }
    // Everything between the first and last star is dropped: "ab*c*d" gives prefix "ab" and suffix
    // "d"; a value without a star gives an empty prefix and the whole value as suffix.
    size_t last = value.rfind('*');
    prefix = value.substr(0, first);
    suffix = value.substr(last + 1);
}

int32_t find_species(const std::string& token) {
    if (token.empty() || is_comment(token)) return no_target;
    if (token[0] == '*') {
        for (size_t k = 0; k < settings.taxa.size(); ++k)
            if (settings.taxa[k].name == token) return -static_cast<int32_t>(k);
        return no_target;
    }
    // Only species below both species_count and the table size are searched.
    const int32_t known = std::min(settings.species_count, static_cast<int32_t>(settings.species.size()));
    for (int32_t s = 0; s < known; ++s)
        if (settings.species[static_cast<size_t>(s)].name == token) return s;
    return no_target;
}
