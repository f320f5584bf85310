#include "engine/repeat_reads.h"

#include <string>
#include <unordered_set>

#include "engine/loop_guard.h"

namespace {
// Each read as the bytes of the state, whether a group was read, and its slot-0 gene.
std::unordered_set<std::string> reads_met;
std::string key;  // reused from read to read
}  // namespace

void forget_repeat_reads() { std::unordered_set<std::string>().swap(reads_met); }

std::size_t repeat_reads_met() { return reads_met.size(); }

void note_repeat_read(int32_t pc, const std::vector<Group>& result, const Group* read) {
    key.clear();
    append_state_key(pc, result, key);
    const Gene* gene = read != nullptr ? read->genes[0] : nullptr;
    key += read != nullptr ? '\1' : '\0';
    key.append(reinterpret_cast<const char*>(&gene), sizeof gene);
    reads_met.insert(key);
}
