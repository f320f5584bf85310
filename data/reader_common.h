// Small helpers shared by the data readers: opening files and reading lines,
// the pair listing, the stream of the progress counters, console gating and
// the integer columns.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "config/text.h"
#include "data/records.h"

// True on process 0 when the console level is below the given level.
bool console_below(int32_t level);

// The listing switch of a reader: any of the logging switches is on.
// The gene information reader does not count trace_all.
bool pair_listing_on(bool count_trace_all);

// True when a pair is listed: the listing is on and both genes are traced,
// or, with list_either, one of them is.
bool pair_listed(bool listing, const Gene* a, const Gene* b);

// The name of a species' data file: prefix, species name, suffix.
std::string species_file(const std::string& prefix, const Species& species, const std::string& suffix);

// The species' contig of the row's name; a copy of the row when the species has none of that name yet.
Contig& stored_contig(Species& species, const Contig& row);

// The contig's gene of the row's name; when the contig has none of that name
// yet, a copy of the row with the row's column texts, and created is true.
Gene* stored_gene(Contig& contig, const Gene& row, const std::vector<std::string>& texts, bool& created);

// Opens a data file; when it cannot be opened, process 0 prints "Can't open "
// and the name on standard output and the result is false.
bool open_data_file(LineReader& reader, const std::string& file_name);

// The next line of a data file with a final carriage return removed; false at
// the end of the file and after a read error (then reader.read_error is set).
bool next_data_line(LineReader& reader, std::string& line);

// The first [fields] entry from first on whose name equals the text, or -1.
int32_t named_field(const std::string& text, int32_t first);

// Records a heading column's text and the field it holds (-1: none) in the
// species' column tables; a later column of a field replaces an earlier one.
void add_column(Species& species, int32_t column, int32_t field, std::string text);

// True when one of the fields 0 to 5 has no column in the species' tables;
// process 0 has then printed "Required field '", its name, "' of ", the
// species name, absent (" is absent in " or " is absent from ") and the file name.
bool lacks_required_field(const Species& species, const std::string& file_name, const char* absent);

// Reads a heading into the column tables of species, whose field_column holds
// -1 for every field: the columns up to the first empty one, each carrying the
// first field whose name it equals (a later column of the same field wins).
// False when one of the fields 0 to 5 has no column; process 0 has then
// printed "Required field '", its name, "' of ", the species name,
// " is absent in " and the file name.
bool read_heading_fields(Species& species, const std::string& heading, const std::string& file_name);

// A row whose start, end or strand is no integer, or which lacks one of the
// fields 1 to 5: process 0 prints "Line ", the number, " format error: " and
// the species name on standard output.
void print_format_error(int32_t line_number, const Species& species);

// Where a reader's progress counter goes: standard output with a listing or
// several processes, else the error stream.
std::ostream& progress_stream(bool listing);

// A decimal integer from position on (leading blanks skipped, optional sign,
// reading stops at the first character that cannot continue it) that fits
// 32 bits; position ends after it. False when there is none or it is out of range.
bool read_integer(const std::string& text, size_t& position, int32_t& value);

// A start or end column: a decimal integer (leading blanks skipped, optional
// sign, reading stops at the first character that cannot continue it) that
// fits 32 bits. False when the text holds no integer or one out of range.
bool read_coordinate(const std::string& text, int32_t& value);

// A strand column: as read_coordinate, and a lone "+" or "-" reads as 1 or -1.
bool read_strand(const std::string& text, int32_t& value);
