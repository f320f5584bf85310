// The genes by name and by protein identifier.
//
// An open-addressing table: every lookup of a data line lands on one slot
// that holds the hash, the key (inline when short) and the gene, so a lookup
// costs about one cache miss even when the table is far larger than the
// cache. A node-based hash map costs two or three, and its share of reading
// time grew with the input.
//
// A key that is not in the table (an identifier of a species the run does
// not read, most often) is turned away by a small filter in front of it:
// three bits of one 64-bit word, set for every key entered, so that a miss
// costs a look at a few bits that stay in the cache instead of a probe of
// the table. The filter never turns away a key the table holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

struct Gene;

class GeneMap {
public:
    GeneMap() = default;
    GeneMap(const GeneMap&) = delete;
    GeneMap& operator=(const GeneMap&) = delete;

    // The gene entered under key, or nullptr.
    Gene* find(std::string_view key) const;
    // Enters gene under key unless the key is there already; returns the gene
    // the key stands for afterwards and whether it was entered now.
    std::pair<Gene*, bool> try_emplace(std::string_view key, Gene* gene);
    size_t size() const { return count_; }
    void clear();

private:
    static constexpr uint32_t inline_length = 16;
    struct Slot {
        Gene* gene = nullptr;  // nullptr: the slot is free
        uint32_t hash = 0;
        uint32_t length = 0;
        union {
            char text[inline_length];  // keys of at most inline_length bytes
            const char* pointer;       // longer keys, kept in the text pool
        };
        Slot() : text{} {}
        std::string_view key() const {
            return {length <= inline_length ? text : pointer, length};
        }
    };

    size_t slot_of(std::string_view key, uint32_t hash) const;
    bool maybe_held(uint32_t hash) const;
    void enter_in_filter(uint32_t hash);
    void grow();
    const char* keep_text(std::string_view key);

    std::vector<Slot> slots_;  // a power of two in size, at most three quarters full
    std::vector<uint64_t> filter_;  // a quarter as many words as slots
    size_t count_ = 0;
    // Long keys, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> pool_;
    size_t pool_left_ = 0;
    char* pool_next_ = nullptr;
};
