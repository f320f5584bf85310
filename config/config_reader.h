// The configuration file reader and the predicate compiler.
#pragma once

#include <cstdint>
#include <string>

#include "config/text.h"

// Reads the configuration file into settings and compiles its predicate.
// False after an error that has already been reported.
bool read_config(const std::string& file_name);

// The configuration file as its sections walk it: the line read last and its number.
struct ConfigLines {
    LineReader reader;
    std::string line;
    int32_t line_number = 0;
    bool failed = false;  // the stream reported an error
    bool at_end = false;  // no further line

    // Reads the next line; false at the end of the file, when the last line
    // has no line feed (that line is dropped) or after a read error.
    bool next();
    bool is_header() const { return !line.empty() && line[0] == '['; }
    // The next line of the section that is not a comment; false at the next
    // header (left in line) and wherever next() is false.
    bool next_content();
};

// Prints a message of the configuration reader (error stream, rank 0 only).
void config_error(const std::string& message);

// The [predicate] section: compiles the lines after its header up to the
// next header or the end of the file. present becomes true with the first
// content line.
bool compile_predicate(ConfigLines& lines, bool& present);

// The index of the keyword that equals word exactly, or -1.
int32_t find_keyword(const std::string& word);

// Commas become TABs; an element after a comma that is a %name key becomes its text.
void expand_heading(std::string& heading);
