// The records that hold the genomes and the homology evidence in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Gene;
struct Contig;

// The raw column texts of a gene's data row, all in one string: each text
// follows its length as a base-128 number. Genes keep several short columns
// each; one string for all of them saves a heap block and a string header per
// column, which was a third of the memory of a genome.
class FieldTexts {
public:
    FieldTexts() = default;
    FieldTexts(const FieldTexts& other) { *this = other; }
    FieldTexts& operator=(const FieldTexts& other);
    FieldTexts(FieldTexts&&) = default;
    FieldTexts& operator=(FieldTexts&&) = default;
    FieldTexts& operator=(const std::vector<std::string>& texts);
    size_t size() const { return count_; }
    std::string_view operator[](size_t column) const;  // column < size()
    void set(size_t column, std::string_view text);      // column < size()
    std::vector<std::string> texts() const;

private:
    std::unique_ptr<char[]> packed_;  // exactly bytes_ long: no string header, no spare capacity
    uint32_t bytes_ = 0;
    uint32_t count_ = 0;
};

// A link of a 64-bit program keeps the number of its partner's contig in what
// would be padding after the three floats. A 32-bit link has no padding there:
// it reads the number from the partner's record, so that it stays 24 bytes.
#if UINTPTR_MAX > UINT32_MAX
#define VANTREL_LINKS_KEEP_CONTIG 1
#endif

// A link from the gene that holds it to a partner gene. The searches test the
// number of the partner's contig first, so that a partner on another contig is
// turned away without a load of its record.
struct HomologLink {
    Gene* partner;
    double e_value;
    float score;
    float rank;
    float back_rank;
#ifdef VANTREL_LINKS_KEEP_CONTIG
    uint32_t partner_contig;  // the number of the partner's contig, no_contig for none
#endif

    // Takes the number of the partner's contig, which does not change afterwards.
    HomologLink(Gene* partner, double e_value, float score, float rank, float back_rank);
    // The number of the partner's contig, no_contig for none.
    uint32_t contig_number() const;
};

// Values of the links made from pair-type evidence.
constexpr double pair_link_e_value = 0.0;
constexpr float pair_link_score = 1000000.0f;
constexpr float pair_link_rank = 10.0f;

// Position of every partner in a gene's long link lists (those of at least
// indexed_list_length links), so that an existing link is found without a
// scan: an open-addressing table of partner and position, empty until needed.
constexpr size_t indexed_list_length = 64;
struct LinkIndex {
    struct Slot {
        const Gene* partner = nullptr;
        uint32_t position = 0;
    };
    std::vector<Slot> slots;  // a power of two in size, at most half full
    size_t count = 0;
};

// The link index of a gene, made only for a gene with a long list; a copy of
// the gene copies it.
struct LinkIndexPointer {
    std::unique_ptr<LinkIndex> index;

    LinkIndexPointer() = default;
    LinkIndexPointer(const LinkIndexPointer& other) { *this = other; }
    LinkIndexPointer& operator=(const LinkIndexPointer& other) {
        index = other.index != nullptr ? std::make_unique<LinkIndex>(*other.index) : nullptr;
        return *this;
    }
    LinkIndexPointer(LinkIndexPointer&&) = default;
    LinkIndexPointer& operator=(LinkIndexPointer&&) = default;
};

// A gene's links toward one partner species.
struct SpeciesLinks {
    int32_t species;
    std::vector<HomologLink> list;
};

// The members are ordered so that no padding lies between them.
struct Gene {
    std::string name;
    // One list for each partner species the gene has links toward, in species
    // order, with no spare capacity.
    std::vector<SpeciesLinks> links;
    FieldTexts fields;  // raw column texts of the data row
    Contig* contig = nullptr;
    LinkIndexPointer link_index;  // kept by add_link; rebuilt by rebuild_link_index
    int32_t start = 0;
    int32_t end = 0;
    int32_t strand = 0;
    int32_t species = -1;
    bool trace = false;
};

// The genes of a contig by position, so that a neighbour search looks only at
// the genes near a gene instead of walking the whole contig.
struct PositionIndex {
    struct Entry {
        int64_t low;      // the smaller of start and end
        uint32_t rank;    // position of the gene in name order
    };
    std::vector<Entry> by_low;  // ascending low, then rank
    std::vector<Gene*> by_name;  // the genes in name order
    int64_t widest = 0;          // largest difference of end and start of any gene
    bool one_species = true;     // every gene of the contig is of the same species
};

// The contig number of a partner gene without a contig.
constexpr uint32_t no_contig = UINT32_MAX;
// The next number of a contig being made.
uint32_t next_contig_number();

struct Contig {
    std::string name;
    std::map<std::string, Gene> genes;  // byte order of the gene names
    bool trace = false;
    PositionIndex positions;  // built by index_positions once the genes are read
    // A number of its own, which the links to its genes keep: every contig
    // made, a copy too, draws the next one, so that two contigs alive never
    // share one.
    uint32_t number = next_contig_number();

    Contig() = default;
    Contig(const Contig& other)
        : name(other.name), genes(other.genes), trace(other.trace), positions(other.positions) {}
    Contig& operator=(const Contig& other) {
        name = other.name;
        genes = other.genes;
        trace = other.trace;
        positions = other.positions;
        return *this;
    }
};

static_assert(sizeof(void*) != 8 || sizeof(HomologLink) == 32, "a link of a 64-bit program fills 32 bytes");
static_assert(sizeof(void*) != 4 || sizeof(HomologLink) == 24, "a link of a 32-bit program fills 24 bytes");

inline uint32_t contig_number_of(const Gene* partner) {
    return partner != nullptr && partner->contig != nullptr ? partner->contig->number : no_contig;
}

#ifdef VANTREL_LINKS_KEEP_CONTIG
inline HomologLink::HomologLink(Gene* partner, double e_value, float score, float rank, float back_rank)
    : partner(partner),
      e_value(e_value),
      score(score),
      rank(rank),
      back_rank(back_rank),
      partner_contig(contig_number_of(partner)) {}
inline uint32_t HomologLink::contig_number() const { return partner_contig; }
#else
inline HomologLink::HomologLink(Gene* partner, double e_value, float score, float rank, float back_rank)
    : partner(partner), e_value(e_value), score(score), rank(rank), back_rank(back_rank) {}
inline uint32_t HomologLink::contig_number() const { return contig_number_of(partner); }
#endif

struct Species {
    std::string name;
    bool used = false;
    bool homologs_needed = false;
    bool paralogs_needed = false;
    bool count_wanted = false;
    std::map<std::string, Contig> contigs;  // byte order of the contig names
    std::vector<std::string> column_names;
    std::vector<int32_t> column_field;
    std::vector<int32_t> field_column;

    explicit Species(const std::string& name) : name(name) {}
};

struct Taxon {
    std::string name = "*";
    int32_t member_count = 0;
    std::vector<int32_t> members;
};

// True when link a must stand before link b: E-value ascending, score
// descending, then partner name in unsigned byte order.
bool link_order(const HomologLink& a, const HomologLink& b);

// True when neither gene lists the other yet; remembers the last pair asked
// so that a pair named twice in a row costs no list scan.
bool not_yet_linked(Gene* a, Gene* b);

// Adds the pair-type link a->b and b->a (E-value 0, score 1e6, ranks 10).
void link_both_ways(Gene* a, Gene* b);

// The gene's list of links toward the species, or nullptr when it has none.
const std::vector<HomologLink>* find_list(const Gene& gene, int32_t species);
std::vector<HomologLink>* find_list(Gene& gene, int32_t species);

// The gene's list of links toward the species, made empty when it has none.
std::vector<HomologLink>& list_toward(Gene& gene, int32_t species);

// The first link of holder's list for the partner's species whose partner is
// partner, or nullptr.
HomologLink* find_link(Gene* holder, const Gene* partner);

// Appends a link to holder's list for the species of link.partner.
void add_link(Gene* holder, const HomologLink& link);

// A number of links toward one species.
struct LinkCount {
    int32_t species;
    size_t count;
};

// Makes room for at most the given numbers of links more (species ascending),
// in the gene's lists and, for lists that become long, in its link index, so
// that adding them grows and rehashes nothing. A list that is not there yet is
// made. release_unused_room gives back what the links did not take.
void reserve_links(Gene* gene, const std::vector<LinkCount>& more);

// Leaves the gene's lists, its list of lists and its link index no larger
// than adding the links one by one would have: spare room given back, a list
// without links removed, an index that holds nothing dropped.
void release_unused_room(Gene* gene);

// Renews the index of a gene's long lists after their order changed.
void rebuild_link_index(Gene* gene);

// Builds the position index of one contig, or of every contig of every species;
// the genes, their coordinates and their species must not change afterwards.
void index_contig(Contig& contig);
void index_positions();

// True when the contig's position index holds its genes.
bool has_position_index(const Contig& contig);

// The contig's position index, built again first when genes were added since.
const PositionIndex& position_index(Contig& contig);

// Forgets the memo of not_yet_linked (tests run several data sets in one process).
void reset_link_memo();
