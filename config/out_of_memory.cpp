#include "config/out_of_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {
// Room for a file name of the longest path the system allows, and the phrase.
char phase_text[4200] = "starting";

void append(size_t& length, std::string_view text) {
    size_t count = std::min(text.size(), sizeof phase_text - 1 - length);
    if (count == 0) return;  // an empty view may hold no pointer
    std::memcpy(phase_text + length, text.data(), count);
    length += count;
}
}  // namespace

void note_phase(std::string_view what, std::string_view name) {
    size_t length = 0;
    append(length, what);
    append(length, name);
    phase_text[length] = '\0';
}

const char* current_phase() { return phase_text; }

bool lack_of_memory_handled() {
    if (errno != ENOMEM) return false;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return false;
    handler();
    return true;
}
