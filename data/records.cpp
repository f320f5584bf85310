/*
 * Keeps the genomes in memory: each gene's column texts packed into one buffer, each gene's links
 * grouped by partner species, and each contig's genes sorted by position. add_link appends to the
 * list that list_toward finds or inserts in species order. Once a list reaches indexed_list_length
 * links, its partners go into the gene's LinkIndex, and find_link uses that index instead of
 * scanning. reserve_links and release_unused_room bracket a batch of additions, and
 * rebuild_link_index must follow any reordering because index slots hold list positions.
 * not_yet_linked keeps a file-wide memo of the last pair it was asked about, which reset_link_memo
 * clears.
 */
#include "data/records.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"

namespace {

// Writes the length as base-128 digits, low seven bits first, with the high bit set on every digit
// but the last. For example, 300 gives 0xAC then 0x02. The do-while always writes one digit, so an
// empty text still costs one zero byte.
void append_text(std::string& packed, std::string_view text) {
    size_t length = text.size();
    do {
        unsigned char digit = length & 0x7f;
        length >>= 7;
        packed += static_cast<char>(length != 0 ? digit | 0x80 : digit);
    } while (length != 0);
    packed.append(text);
}

// The text that starts at position, and position moved past it.
std::string_view next_text(const char* packed, size_t& position) {
    // Reverses append_text: it gathers seven bits per byte until it reaches a byte whose high bit
    // is clear.
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        unsigned char digit = static_cast<unsigned char>(packed[position++]);
        length |= static_cast<size_t>(digit & 0x7f) << shift;
        if ((digit & 0x80) == 0) break;
    }
    std::string_view text(packed + position, length);
    position += length;
    return text;
}

}  // namespace

FieldTexts& FieldTexts::operator=(const FieldTexts& other) {
    if (this == &other) return *this;
    // The buffer is exactly as long as the source; an empty source leaves a null pointer.
    packed_.reset(other.bytes_ > 0 ? new char[other.bytes_] : nullptr);
    if (other.bytes_ > 0) std::memcpy(packed_.get(), other.packed_.get(), other.bytes_);
    bytes_ = other.bytes_;
    count_ = other.count_;
    return *this;
}

FieldTexts& FieldTexts::operator=(const std::vector<std::string>& texts) {
    // One buffer for the packing, reused: the texts of a row are packed for every new gene.
    static std::string packed;
    packed.clear();
    for (const std::string& text : texts) append_text(packed, text);
    // Every text adds at least a length byte, so packed is empty only when texts is empty; for
    // example, {"", ""} gives two zero bytes with bytes_ 2 and count_ 2.
    packed_.reset(packed.empty() ? nullptr : new char[packed.size()]);
    if (!packed.empty()) std::memcpy(packed_.get(), packed.data(), packed.size());
    bytes_ = static_cast<uint32_t>(packed.size());
    count_ = static_cast<uint32_t>(texts.size());
    return *this;
}

std::string_view FieldTexts::operator[](size_t column) const {
    size_t position = 0;
    // Steps over the earlier texts one by one, so the cost grows with the column number.
    for (size_t k = 0; k < column; ++k) next_text(packed_.get(), position);
    return next_text(packed_.get(), position);
}

void FieldTexts::set(size_t column, std::string_view text) {
    // Unpacks every text, replaces one, and repacks all of them through operator=, so each call
    // allocates a new buffer.
    std::vector<std::string> all = texts();
    all[column] = std::string(text);
    *this = all;
}

std::vector<std::string> FieldTexts::texts() const {
    std::vector<std::string> all;
    all.reserve(count_);
    size_t position = 0;
    for (uint32_t k = 0; k < count_; ++k) all.emplace_back(next_text(packed_.get(), position));
    return all;
}

bool link_order(const HomologLink& a, const HomologLink& b) {
    // For example, with equal E-values and scores 50 and 40, the link with score 50 comes first.
    if (a.e_value != b.e_value) return a.e_value < b.e_value;
    if (a.score != b.score) return a.score > b.score;
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    return a.partner->name < b.partner->name;
}

namespace {
// The last pair passed to not_yet_linked, shared by every call in the process.
Gene* memo_first = nullptr;
Gene* memo_second = nullptr;

size_t slot_of(const LinkIndex& index, const Gene* partner) {
    // Multiplies the pointer by a 64-bit odd constant and takes the top 32 bits, masked to the
    // power-of-two table size. Probing then moves one slot at a time until it finds the partner or
    // an empty slot. This ends only because the table is never full.
    const uint64_t hash = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(partner)) * 0x9E3779B97F4A7C15ULL;
    const size_t mask = index.slots.size() - 1;
    size_t slot = static_cast<size_t>(hash >> 32) & mask;
    while (index.slots[slot].partner != nullptr && index.slots[slot].partner != partner)
        slot = (slot + 1) & mask;
    return slot;
}

// The table size that entering count partners one by one reaches: at least
// twice the length of an indexed list, doubled until at most half full.
size_t table_size_for(size_t count) {
    // For example, 64 partners stay at 128 slots because 128 is not more than 128, while 65
    // partners need 256.
    size_t size = 2 * indexed_list_length;
    while (count * 2 > size) size *= 2;
    return size;
}

void resize_table(LinkIndex& index, size_t size) {
    std::vector<LinkIndex::Slot> old;
    old.swap(index.slots);
    index.slots.resize(size);
    // Every entry is placed again, because a slot depends on the mask and the mask changes with
    // the size.
    for (const LinkIndex::Slot& entry : old)
        if (entry.partner != nullptr) index.slots[slot_of(index, entry.partner)] = entry;
}

// Enters a partner unless it is entered already: the first position of a partner wins.
void index_partner(LinkIndex& index, const Gene* partner, uint32_t position) {
    // Grows before the insert so the table stays at most half full. For example, 128 slots holding
    // 64 partners give (64+1)*2 = 130 > 128, so the table becomes 256. The check runs even when
    // the partner is already there.
    if ((index.count + 1) * 2 > index.slots.size())
        resize_table(index, index.slots.empty() ? 2 * indexed_list_length : index.slots.size() * 2);
    LinkIndex::Slot& slot = index.slots[slot_of(index, partner)];
    // A partner already entered keeps its first position, which matches the first-match rule of
    // find_link.
    if (slot.partner != nullptr) return;
    slot.partner = partner;
    slot.position = position;
    ++index.count;
}

void index_list(Gene* gene, const std::vector<HomologLink>& list, size_t first) {
    std::unique_ptr<LinkIndex>& index = gene->link_index.index;
    if (index == nullptr) index = std::make_unique<LinkIndex>();
    // Enters the list from position first on; positions count within this one species list.
    for (size_t k = first; k < list.size(); ++k) index_partner(*index, list[k].partner, static_cast<uint32_t>(k));
}
}  // namespace

const std::vector<HomologLink>* find_list(const Gene& gene, int32_t species) {
    for (const SpeciesLinks& entry : gene.links)
        if (entry.species == species) return &entry.list;
    return nullptr;
}

std::vector<HomologLink>* find_list(Gene& gene, int32_t species) {
    for (SpeciesLinks& entry : gene.links)
        if (entry.species == species) return &entry.list;
    return nullptr;
}

std::vector<HomologLink>& list_toward(Gene& gene, int32_t species) {
    auto at = gene.links.begin();
    while (at != gene.links.end() && at->species < species) ++at;
    if (at == gene.links.end() || at->species != species) {
        // Reserves room for exactly one more list so that capacity stays equal to size. The
        // reserve invalidates at, so at is rebuilt from the saved offset.
        if (gene.links.size() == gene.links.capacity()) {
            // Room for one list more: a gene has few lists, and no spare room is kept.
            const size_t position = static_cast<size_t>(at - gene.links.begin());
            gene.links.reserve(gene.links.size() + 1);
            at = gene.links.begin() + static_cast<std::ptrdiff_t>(position);
        }
        // Inserting at the first list whose species is not smaller keeps the lists in ascending
        // species order.
        at = gene.links.insert(at, SpeciesLinks{species, {}});
    }
    return at->list;
}

HomologLink* find_link(Gene* holder, const Gene* partner) {
    std::vector<HomologLink>* found = find_list(*holder, partner->species);
    if (found == nullptr) return nullptr;
    std::vector<HomologLink>& list = *found;
    const LinkIndex* index = holder->link_index.index.get();
    // The index covers every long list of the gene, while a position counts within one list. The
    // hit is therefore accepted only when the position is inside this list and the link there has
    // this partner.
    if (list.size() >= indexed_list_length && index != nullptr && index->count > 0) {
        const LinkIndex::Slot& slot = index->slots[slot_of(*index, partner)];
        if (slot.partner == nullptr || slot.position >= list.size()) return nullptr;
        HomologLink& link = list[slot.position];
        return link.partner == partner ? &link : nullptr;
    }
    // A short list, or a gene without index entries, is scanned from the front.
    for (HomologLink& link : list)
        if (link.partner == partner) return &link;
    return nullptr;
}

void add_link(Gene* holder, const HomologLink& link) {
    std::vector<HomologLink>& list = list_toward(*holder, link.partner->species);
    list.push_back(link);
    // At exactly the indexed length the whole list is entered; after that only the new last link
    // is.
    if (list.size() == indexed_list_length) index_list(holder, list, 0);
    else if (list.size() > indexed_list_length) index_list(holder, list, list.size() - 1);
}

void reserve_links(Gene* gene, const std::vector<LinkCount>& more) {
    size_t new_lists = 0;
    for (const LinkCount& entry : more)
        if (entry.count > 0 && find_list(*gene, entry.species) == nullptr) ++new_lists;
    // Reserving all new lists at once lets the list_toward calls below insert without
    // reallocating.
    gene->links.reserve(gene->links.size() + new_lists);
    // Partners that the index may have to hold: a list that reaches the
    // indexed length is entered whole, a longer one link by link.
    size_t indexed = 0;
    for (const LinkCount& entry : more) {
        if (entry.count == 0) continue;
        std::vector<HomologLink>& list = list_toward(*gene, entry.species);
        const size_t size = list.size() + entry.count;
        list.reserve(size);
        // For example, a list of 60 links that gets 10 more reaches 70, so all 70 are counted
        // because the whole list is entered at 64. A list already at 70 counts only its 10 new
        // links.
        if (size >= indexed_list_length) indexed += list.size() >= indexed_list_length ? entry.count : size;
    }
    if (indexed == 0) return;
    std::unique_ptr<LinkIndex>& index = gene->link_index.index;
    if (index == nullptr) index = std::make_unique<LinkIndex>();
    // Sizing for the final count keeps index_partner's growth check from firing. For example, 0
    // entries plus 70 gives 256 slots, and adding 70 later keeps 140 ≤ 256.
    const size_t size = table_size_for(index->count + indexed);
    if (size > index->slots.size()) resize_table(*index, size);
}

void release_unused_room(Gene* gene) {
    const size_t lists = gene->links.size();
    // Removes the empty lists that reserve_links may have made for counts the links never used.
    std::erase_if(gene->links, [](const SpeciesLinks& entry) { return entry.list.empty(); });
    if (gene->links.size() != lists || gene->links.capacity() != gene->links.size()) gene->links.shrink_to_fit();
    for (SpeciesLinks& entry : gene->links)
        if (entry.list.capacity() != entry.list.size()) entry.list.shrink_to_fit();
    std::unique_ptr<LinkIndex>& index = gene->link_index.index;
    if (index == nullptr) return;
    // Otherwise the table is shrunk to the smallest size that one-by-one insertion would have
    // reached, for example 256 slots down to 128 for 50 partners.
    if (index->count == 0) index.reset();
    else if (index->slots.size() > table_size_for(index->count)) resize_table(*index, table_size_for(index->count));
}

void rebuild_link_index(Gene* gene) {
    // Slots hold list positions, so any reordering (such as sorting by link_order) would leave
    // them pointing at the wrong links.
    gene->link_index.index.reset();
    for (const SpeciesLinks& entry : gene->links)
        if (entry.list.size() >= indexed_list_length) index_list(gene, entry.list, 0);
}

bool not_yet_linked(Gene* a, Gene* b) {
    // Only the same ordered pair counts as a repeat: asking (a, b) twice in a row returns false
    // the second time without a lookup, but (b, a) does look.
    if (a == memo_first && b == memo_second) return false;
    memo_first = a;
    memo_second = b;
    if (find_link(a, b) != nullptr) return false;
    if (find_link(b, a) != nullptr) return false;
    return true;
}

void link_both_ways(Gene* a, Gene* b) {
    // Both directions get the same fixed values, with forward rank and back rank both
    // pair_link_rank.
    add_link(a, HomologLink(b, pair_link_e_value, pair_link_score, pair_link_rank, pair_link_rank));
    add_link(b, HomologLink(a, pair_link_e_value, pair_link_score, pair_link_rank, pair_link_rank));
}

void reset_link_memo() {
    memo_first = nullptr;
    memo_second = nullptr;
}

uint32_t next_contig_number() {
    // A process makes far fewer than 2^32 contigs, so a number is never drawn twice.
    static uint32_t next = 0;
    return next++;
}

void index_contig(Contig& contig) {
    PositionIndex& index = contig.positions;
    // Clears the old entries first, so calling this again replaces the index rather than adding to
    // it.
    index.by_low.clear();
    index.by_name.clear();
    index.widest = 0;
    index.one_species = true;
    index.by_low.reserve(contig.genes.size());
    index.by_name.reserve(contig.genes.size());
    for (auto& [gene_name, gene] : contig.genes) {
        // Working in 64 bits keeps high - low from overflowing; for example, start -2147483648 and
        // end 2147483647 differ by 4294967295.
        const int64_t low = std::min<int64_t>(gene.start, gene.end);
        const int64_t high = std::max<int64_t>(gene.start, gene.end);
        index.widest = std::max(index.widest, high - low);
        // Each gene is compared with the first gene in name order, so a single mismatch clears the
        // flag.
        if (gene.species != contig.genes.begin()->second.species) index.one_species = false;
        // The rank is the gene's place in the map's name order, which is also its index in
        // by_name.
        index.by_low.push_back({low, static_cast<uint32_t>(index.by_name.size())});
        index.by_name.push_back(&gene);
    }
    std::sort(index.by_low.begin(), index.by_low.end(),
              [](const PositionIndex::Entry& a, const PositionIndex::Entry& b) {
                  // Ties on low are broken by rank, so genes that share a lower coordinate keep
                  // name order.
                  return a.low != b.low ? a.low < b.low : a.rank < b.rank;
              });
}

void index_positions() {
    for (Species& species : settings.species)
        for (auto& [contig_name, contig] : species.contigs) index_contig(contig);
}

bool has_position_index(const Contig& contig) {
    // A gene added to the contig changes the count or, if it sorts first, the first gene, and
    // either change sends position_index to rebuild.
    return contig.positions.by_name.size() == contig.genes.size() &&
           (contig.genes.empty() || contig.positions.by_name.front() == &contig.genes.begin()->second);
}

const PositionIndex& position_index(Contig& contig) {
    if (!has_position_index(contig)) index_contig(contig);
    return contig.positions;
}
