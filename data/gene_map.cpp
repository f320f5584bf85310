/*
 * Stores gene pointers under string keys in one flat slot array with linear probing and no
 * removal, doubling it as it fills. try_emplace grows the table when needed, finds a slot through
 * slot_of, and keeps the key inline or in the text pool through keep_text. find asks the bit
 * filter through maybe_held before it probes. grow rebuilds both slots and filter from the stored
 * hashes, and clear releases the slots, the filter and the pool.
 */
#include "data/gene_map.h"

#include <cstring>
#include <functional>

namespace {

constexpr size_t first_size = 1024;
constexpr size_t pool_block = 64 * 1024;

uint32_t hash_of(std::string_view key) { return static_cast<uint32_t>(std::hash<std::string_view>{}(key)); }

// The filter word of a hash (its high bits after a multiplication, which
// depend on every bit of the hash) and the three bits within it.
struct FilterBits {
    size_t word;
    uint64_t bits;
};

// words must be a power of two for the mask. That holds because slot counts double from 1024 and
// the filter has a quarter as many words. The three bit positions come from separate six-bit
// fields and may coincide.
FilterBits filter_bits(uint32_t hash, size_t words) {
    const uint64_t mixed = static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ULL;
    const uint64_t bits = (uint64_t{1} << (mixed & 63)) | (uint64_t{1} << ((mixed >> 6) & 63)) |
                          (uint64_t{1} << ((mixed >> 12) & 63));
    return {static_cast<size_t>(mixed >> 32) & (words - 1), bits};
}

}  // namespace

// Returns the slot holding key or the first free one. The loop ends because at most three quarters
// of the slots are used, and the stored hash is compared first to skip most key comparisons.
size_t GeneMap::slot_of(std::string_view key, uint32_t hash) const {
    size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].gene != nullptr) {
        const Slot& slot = slots_[at];
        if (slot.hash == hash && slot.key() == key) return at;
        at = (at + 1) & mask;
    }
    return at;
}

bool GeneMap::maybe_held(uint32_t hash) const {
    const FilterBits at = filter_bits(hash, filter_.size());
    return (filter_[at.word] & at.bits) == at.bits;
}

void GeneMap::enter_in_filter(uint32_t hash) {
    const FilterBits at = filter_bits(hash, filter_.size());
    filter_[at.word] |= at.bits;
}

Gene* GeneMap::find(std::string_view key) const {
    // This guards the empty table, whose filter has no words, so the filter mask would wrap.
    if (count_ == 0) return nullptr;
    const uint32_t hash = hash_of(key);
    if (!maybe_held(hash)) return nullptr;
    return slots_[slot_of(key, hash)].gene;
}

std::pair<Gene*, bool> GeneMap::try_emplace(std::string_view key, Gene* gene) {
    // The first call grows an empty table to 1024 slots. 1024 slots take at most 768 keys: with
    // count_ at 768, 769 * 4 > 3072 triggers growth. Growth happens even when the key turns out to
    // be present.
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    uint32_t hash = hash_of(key);
    Slot& slot = slots_[slot_of(key, hash)];
    if (slot.gene != nullptr) return {slot.gene, false};
    slot.gene = gene;
    slot.hash = hash;
    enter_in_filter(hash);
    slot.length = static_cast<uint32_t>(key.size());
    // A key of exactly inline_length bytes stays inline, matching the bound in Slot::key.
    if (key.size() > inline_length)
        slot.pointer = keep_text(key);
    else if (!key.empty())
        std::memcpy(slot.text, key.data(), key.size());
    ++count_;
    return {gene, true};
}

void GeneMap::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? first_size : old.size() * 2);
    filter_.assign(slots_.size() / 4, 0);
    size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.gene == nullptr) continue;
        enter_in_filter(slot.hash);
        // Stored keys are distinct, so reinsertion needs no key comparison, and the stored hash
        // saves hashing the key again.
        size_t at = slot.hash & mask;
        while (slots_[at].gene != nullptr) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

const char* GeneMap::keep_text(std::string_view key) {
    // The rest of the current block is abandoned. A key longer than a block gets a block of its
    // own length. Kept text has no terminating zero and is read only through its length.
    if (key.size() > pool_left_) {
        size_t size = key.size() > pool_block ? key.size() : pool_block;
        pool_.push_back(std::make_unique<char[]>(size));
        pool_next_ = pool_.back().get();
        pool_left_ = size;
    }
    char* kept = pool_next_;
    std::memcpy(kept, key.data(), key.size());
    pool_next_ += key.size();
    pool_left_ -= key.size();
    return kept;
}

void GeneMap::clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    filter_.clear();
    filter_.shrink_to_fit();
    count_ = 0;
    pool_.clear();
    pool_left_ = 0;
    pool_next_ = nullptr;
}
