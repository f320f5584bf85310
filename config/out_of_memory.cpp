#include "config/out_of_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {
constexpr std::string_view prefix = "Out of memory while ";
// The whole message line, kept ready: room for a file name of the longest
// path the system allows, the phrase and the line feed.
char line_text[4300] = "Out of memory while starting\n";
size_t line_length = prefix.size() + 9;

void append(std::string_view text) {
    size_t count = std::min(text.size(), sizeof line_text - 1 - line_length);
    if (count == 0) return;  // an empty view may hold no pointer
    std::memcpy(line_text + line_length, text.data(), count);
    line_length += count;
}
}  // namespace

void note_phase(std::string_view what, std::string_view name) {
    line_length = prefix.size();
    append(what);
    append(name);
    line_text[line_length++] = '\n';
}

std::string_view out_of_memory_line() { return {line_text, line_length}; }

bool lack_of_memory_handled() {
    if (errno != ENOMEM) return false;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return false;
    handler();
    return true;
}
