// Line reading and tokenizing shared by the configuration reader and every
// data reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Reads a file line by line as raw bytes: no translation of line ends, lines
// of any length. A carriage return before the line feed stays in the line.
// A UTF-8 byte-order mark at the very start of the file is skipped: editors
// write it, and it would stick to the first column.
struct LineReader {
    std::FILE* file = nullptr;
    char* buffer = nullptr;
    size_t position = 0;
    size_t length = 0;
    bool at_end = false;
    bool read_error = false;
    bool at_start = false;  // nothing read yet: a byte-order mark may come
    // Whether the line returned last ended with a line feed.
    bool had_line_feed = false;

    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();

    bool open(const std::string& file_name);  // false when the file cannot be opened
    // The next line without its line feed; false when the file holds no more
    // characters (or a read failed: see read_error).
    bool next(std::string& line);
    void close();
};

// Removes one carriage return at the end of the line.
inline void remove_final_cr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// The next TAB-separated token of a line from position on; advances position.
// Configuration mode (data_mode false) skips empty tokens and blanks out
// "//" comment tokens; data mode returns empty columns as empty texts. A token
// that equals a %name key of text_params is replaced by its text.
std::string next_token(const std::string& line, size_t& position, bool data_mode);
// The same into token, whose storage is reused: the readers call it for every column of every line.
void next_token(const std::string& line, size_t& position, bool data_mode, std::string& token);

// A text that equals a %name key of text_params becomes that key's text.
void replace_text_param(std::string& text);

// True when the first character that is not a space is ';' or "//" follows.
bool is_comment(const char* text);
bool is_comment(const std::string& text);

// Splits a [data] value at its '*' characters into prefix and suffix.
void split_at_star(const std::string& value, std::string& prefix, std::string& suffix);

// A target name as an Operator target: species index, minus taxon index, or no_target.
int32_t find_species(const std::string& token);
