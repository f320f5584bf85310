// Search of a partner group in another species (or in the member species of
// a taxon) for the source group of a search kind.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"
#include "engine/neighbour_window.h"
#include "engine/trace.h"

namespace {

constexpr uint32_t no_place = UINT32_MAX;

// Partners met while a candidate list is built, each with the place of its
// last link in the list: an open-addressing table whose slots carry the number
// of the list they were entered for, so that emptying it for the next list
// costs nothing.
class PartnerPlaces {
public:
    void clear(size_t expected) {
        if (slots_.size() < 2 * expected || ++list_ == 0) {
            size_t size = 16;
            while (size < 2 * expected) size *= 2;
            slots_.assign(std::max(size, slots_.size()), Slot{});
            list_ = 1;
        }
    }
    // The place entered for the partner, or no_place.
    uint32_t find(const Gene* partner) const {
        const Slot& slot = slots_[slot_of(partner)];
        return slot.list == list_ ? slot.place : no_place;
    }
    void enter(const Gene* partner, uint32_t place) {
        Slot& slot = slots_[slot_of(partner)];
        slot.partner = partner;
        slot.place = place;
        slot.list = list_;
    }

private:
    struct Slot {
        const Gene* partner = nullptr;
        uint32_t place = no_place;
        uint32_t list = 0;
    };
    size_t slot_of(const Gene* partner) const {
        const size_t mask = slots_.size() - 1;
        size_t slot = static_cast<size_t>((reinterpret_cast<uintptr_t>(partner) * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
        while (slots_[slot].list == list_ && slots_[slot].partner != partner) slot = (slot + 1) & mask;
        return slot;
    }
    std::vector<Slot> slots_;
    uint32_t list_ = 0;  // the number of the list being built
};

// Candidate links of one slot: the source gene's own links toward the
// species searched, or, with paralog expansion, a reused buffer that holds
// them followed by their partners' paralogs. A gene's own list names each
// partner once (the readers link a pair once); the expansion can append a
// paralog that two homologs share twice, and earlier links such a repeat to
// the place of the same partner before it.
struct CandidateList {
    const std::vector<HomologLink>* links = nullptr;  // set by build_candidates
    std::vector<HomologLink> expanded;
    std::vector<uint32_t> earlier;  // of the expanded list: per place, the partner's previous place or no_place
    bool repeats = false;
    bool tabled = false;  // the expanded list's partners are in places
    float best = 0.0f;  // best score of the list, only where the forward test of rank mode 0 reads it
    PartnerPlaces places;  // of the expanded list
    // What the list was built from, and in which evaluation (0: outside one).
    const Gene* gene = nullptr;
    int32_t species = -1;
    bool expand = false;
    bool best_read = false;
    uint64_t evaluation = 0;
};

CandidateList candidates[3];
// The evaluation running, or 0: while one runs the genomes do not change, so
// a list built for one search serves the searches that follow in it (every
// neighbour configuration and every OVER visit searches from the same genes).
// evaluation_running is 0 also while the lists are not reused; failures_known_in
// is 0 while no failure is remembered.
uint64_t evaluations_started = 0;
uint64_t evaluation_running = 0;
uint64_t failures_known_in = 0;
Group working;

// Everything one call of the search works with.
struct Search {
    Group& source;
    Group& destination;
    int32_t source_species;
    int32_t range;
    int32_t direction;
    bool tracing;
    Gene* held[3];
    bool resume[3];   // the slot's resume rule still applies in this call
    int32_t built_for[3];  // species the slot's candidate list was built for, -1 for none
    // Only the slot-0 links are walked, to learn whether their partners all
    // lie on contigs of one species (a group above three genes, whose search
    // can find nothing); the last such contig met.
    bool partners_only = false;
    uint32_t contig_of_one_species = no_contig;
    // What the walk met: a slot-0 partner that reached its neighbours; a pair of
    // slot-0 and slot-1 partners that passed the span test; a slot-0 link to a
    // contig of genes of several species (partners_only); a line it wrote.
    bool partner_met = false;
    bool pair_met = false;
    bool mixed_contig = false;
    bool wrote = false;
};

// The place of the last link to the partner in the expanded list built so
// far, or no_place: a scan in short lists, the table in long ones.
uint32_t last_place(const CandidateList& list, const Gene* partner) {
    if (list.tabled) return list.places.find(partner);
    for (size_t place = list.expanded.size(); place-- > 0;)
        if (list.expanded[place].partner == partner) return static_cast<uint32_t>(place);
    return no_place;
}

void expand_with_paralogs(CandidateList& list, const std::vector<HomologLink>& own, int32_t species) {
    size_t most = own.size();  // places the list can reach
    for (const HomologLink& homolog : own) most += links_toward(*homolog.partner, species).size();
    if (most == own.size()) return;  // no paralogs: the gene's own list
    list.tabled = most > 32;
    list.expanded.assign(own.begin(), own.end());
    if (list.tabled) {
        list.places.clear(most);
        for (uint32_t place = 0; place < own.size(); ++place) list.places.enter(own[place].partner, place);
    }
    list.earlier.assign(own.size(), no_place);
    for (const HomologLink& homolog : own) {
        for (const HomologLink& paralog : links_toward(*homolog.partner, species)) {
            // A paralog is appended unless it is one of the copied links; the
            // expansion never appends a partner of those, so its last place
            // tells which.
            const uint32_t before = last_place(list, paralog.partner);
            if (before != no_place && before < own.size()) continue;
            const uint32_t place = static_cast<uint32_t>(list.expanded.size());
            list.expanded.push_back(paralog);
            list.earlier.push_back(before);
            if (before != no_place) list.repeats = true;
            if (list.tabled) list.places.enter(paralog.partner, place);
        }
    }
    list.links = &list.expanded;
}

void build_candidates(Search& search, int32_t slot, int32_t species) {
    CandidateList& list = candidates[slot];
    if (search.built_for[slot] == species) return;
    search.built_for[slot] = species;
    const Gene* gene = search.source.genes[slot];
    const int32_t flags = search.source.slot_flags;
    const bool expand = settings.homology_mode && settings.gene_info_files && (flags & (1 << slot)) == 0;
    const bool best_read =
        settings.matrix_mode && settings.rank_mode == 0 && (flags & ((1 << slot) | (1 << (3 + slot)))) != 0;
    if (evaluation_running != 0 && list.evaluation == evaluation_running && list.gene == gene &&
        list.species == species && list.expand == expand && list.best_read == best_read)
        return;
    const std::vector<HomologLink>& own = links_toward(*gene, species);
    list.links = &own;
    list.repeats = false;
    list.tabled = false;
    if (expand) expand_with_paralogs(list, own, species);
    list.best = best_read ? best_score(*list.links) : 0.0f;
    list.gene = gene;
    list.species = species;
    list.expand = expand;
    list.best_read = best_read;
    list.evaluation = evaluation_running;
}

// Limits and best-hit tests of a candidate link of the slot.
bool passes_link_test(const Search& search, int32_t slot, const HomologLink& link) {
    const Group& source = search.source;
    if (link.rank > source.rank_limit || link.score < source.score_limit ||
        link.e_value > source.evalue_limit)
        return false;
    if (!settings.matrix_mode) return true;
    return passes_best_hit_tests(source.slot_flags, slot, link, candidates[slot].best, source.genes[slot],
                                 search.source_species);
}

// The places of the partner's links in the slot's list, ascending.
void places_of(const Search& search, int32_t slot, const Gene* partner, std::vector<uint32_t>& places) {
    places.clear();
    const CandidateList& list = candidates[slot];
    const std::vector<HomologLink>& links = *list.links;
    if (list.links == &list.expanded) {
        for (uint32_t place = last_place(list, partner); place != no_place; place = list.earlier[place])
            places.push_back(place);
        std::reverse(places.begin(), places.end());
        return;
    }
    // The gene's own list, found through its link index when the list is long.
    if (links.size() >= indexed_list_length) {
        if (partner->species != search.built_for[slot]) return;
        const HomologLink* link = find_link(search.source.genes[slot], partner);
        if (link != nullptr && link >= links.data() && link < links.data() + links.size())
            places.push_back(static_cast<uint32_t>(link - links.data()));
        return;
    }
    for (uint32_t place = 0; place < links.size(); ++place)
        if (links[place].partner == partner) places.push_back(place);
}

// Where the slot's search starts: at or just after the link of the held
// partner (its first link that passes the link test) when the slot's resume
// rule applies, else at the beginning.
size_t start_of(Search& search, int32_t slot, bool after) {
    if (!search.resume[slot]) return 0;
    search.resume[slot] = false;
    static std::vector<uint32_t> places;
    places_of(search, slot, search.held[slot], places);
    const std::vector<HomologLink>& list = *candidates[slot].links;
    for (uint32_t place : places)
        if (passes_link_test(search, slot, list[place])) return after ? place + 1 : place;
    return 0;
}

// True when the partner of the link at place has a link at an earlier place
// that passes the link test. Such a partner is tested but not taken: taking
// it would leave a group whose partner a resumed search finds at that earlier
// place, from where it would come back to this one, and an enumeration by
// repeated calls would never end. A walk that has not resumed has tested the
// earlier link the same way already, so nothing changes for it.
bool stands_earlier(const Search& search, int32_t slot, size_t place) {
    const CandidateList& list = candidates[slot];
    if (!list.repeats) return false;
    for (uint32_t before = list.earlier[place]; before != no_place; before = list.earlier[before])
        if (passes_link_test(search, slot, (*list.links)[before])) return true;
    return false;
}

// The places that a neighbour slot's walk visits from its start: every place,
// or a list of them.
struct PlaceWalk {
    const std::vector<uint32_t>* listed = nullptr;  // nullptr: every place up to end
    size_t at = 0;
    size_t end = 0;

    bool next(size_t& place) {
        if (listed == nullptr) {
            if (at >= end) return false;
            place = at++;
            return true;
        }
        if (at >= listed->size()) return false;
        place = (*listed)[at++];
        return true;
    }
};

// The window of the partner whose neighbours are walked, for the range of the
// call it was found in (find_partner_group forgets it at every call).
struct PartnerWindow {
    const Gene* partner = nullptr;
    std::vector<uint32_t> ranks;
};
PartnerWindow partner_window;

// The walk of a neighbour slot's candidate list from start for the partner P.
// A gene's own long list is walked only at the links to genes near P, found
// through its link index: a link to any other gene fails the contig or the
// span test, which then writes no line. Short lists, expanded ones and walks
// that trace failed partner spans visit every place.
PlaceWalk neighbour_walk(const Search& search, int32_t slot, const Gene& p, size_t start,
                         std::vector<uint32_t>& places) {
    const CandidateList& list = candidates[slot];
    const std::vector<HomologLink>& links = *list.links;
    PlaceWalk walk{nullptr, start, links.size()};
    const Gene* holder = search.source.genes[slot];
    const LinkIndex* link_index = holder->link_index.index.get();
    if (list.links == &list.expanded || links.size() < indexed_list_length || link_index == nullptr ||
        link_index->count == 0 ||
        !window_applies(working.gene_count, search.tracing && settings.trace_partner_spans))
        return walk;
    const PositionIndex& index = position_index(*p.contig);
    // P's window serves its slot-1 walk and every slot-2 walk under it.
    if (partner_window.partner != &p) {
        window_ranks(index, p, search.range, partner_window.ranks);
        partner_window.partner = &p;
    }
    places.clear();
    for (uint32_t rank : partner_window.ranks) {
        const HomologLink* link = find_link(const_cast<Gene*>(holder), index.by_name[rank]);
        if (link == nullptr || link < links.data() || link >= links.data() + links.size()) continue;
        const size_t place = static_cast<size_t>(link - links.data());
        if (place >= start) places.push_back(static_cast<uint32_t>(place));
    }
    std::sort(places.begin(), places.end());
    walk.listed = &places;
    walk.at = 0;
    return walk;
}

void report_other_species(Search& search, const Gene& p, const Gene& q) {
    search.wrote = true;
    std::cout << '\n';
    if (settings.process_count > 1) std::cout << '[' << settings.process_rank << "] ";
    std::cout << "Internal error: genes " << p.name << ", " << q.name << " of diff. spp. " << p.species << ','
              << q.species << std::endl;
}

[[noreturn]] void fail_other_species(const Gene& p, const Gene& r) {
    std::string message;
    if (settings.process_count > 1) message = '[' + std::to_string(settings.process_rank) + "] ";
    message += "Internal error: genes X',Z' from different species " + std::to_string(p.species) + ',' +
               std::to_string(r.species);
    error_line(message);
    std::exit(4);
}

void trace_partner_span(Search& search, bool exceeded) {
    if (search.tracing && (!exceeded || settings.trace_partner_spans)) {
        search.wrote = true;
        trace_span_line(1, working, search.range, exceeded);
    }
}

// Outcome of the neighbour search for one partner P.
enum class Neighbours { found, next_partner, end_of_species };

// The neighbours Q and R of a partner P already in slot 0 of the working group.
Neighbours search_neighbours(Search& search, int32_t species) {
    const Group& source = search.source;
    const int32_t count = working.gene_count;
    Gene* p = working.genes[0];
    const Contig& contig = *p->contig;
    build_candidates(search, 1, species);
    const std::vector<HomologLink>& list1 = *candidates[1].links;
    static std::vector<uint32_t> places1, places2;  // searches do not nest
    PlaceWalk walk1 = neighbour_walk(search, 1, *p, start_of(search, 1, count == 2), places1);
    for (size_t index1; walk1.next(index1);) {
        const HomologLink& link1 = list1[index1];
        Gene* q = link1.partner;
        if (!partner_on(link1, contig) || q == p || !passes_link_test(search, 1, link1)) continue;
        working.genes[1] = q;
        if (count != 2) working.genes[2] = nullptr;
        if (q->species != p->species) report_other_species(search, *p, *q);
        bool exceeded = span_exceeded(working, search.range, search.direction);
        if (count == 2) trace_partner_span(search, exceeded);
        if (exceeded) continue;
        search.pair_met = true;
        if (count == 2) {
            working.genes[2] = nullptr;
            if (is_collinear(source, working) && !stands_earlier(search, 1, index1)) return Neighbours::found;
            continue;
        }
        if (source.genes[2] == nullptr) return Neighbours::end_of_species;
        build_candidates(search, 2, species);
        const std::vector<HomologLink>& list2 = *candidates[2].links;
        bool found = false;
        PlaceWalk walk2 = neighbour_walk(search, 2, *p, start_of(search, 2, true), places2);
        for (size_t index2; walk2.next(index2);) {
            const HomologLink& link2 = list2[index2];
            Gene* r = link2.partner;
            if (!partner_on(link2, contig) || r == p || r == q || !passes_link_test(search, 2, link2)) continue;
            working.genes[2] = r;
            if (r->species != p->species) fail_other_species(*p, *r);
            exceeded = span_exceeded(working, search.range, search.direction);
            trace_partner_span(search, exceeded);
            if (exceeded) continue;
            if (is_collinear(source, working) && !stands_earlier(search, 2, index2)) {
                found = true;
                break;
            }
        }
        if (found && !stands_earlier(search, 1, index1)) return Neighbours::found;
        working.genes[2] = nullptr;
    }
    working.genes[1] = nullptr;
    return Neighbours::next_partner;
}

// The slot-0 walk of a search that only looks at where the partners lie
// (partners_only): every partner from the start counts, whether its link
// passes or not, until one lies on a contig of genes of several species.
void probe_partner_contigs(Search& search, const std::vector<HomologLink>& list0, size_t start) {
    for (size_t index0 = start; index0 < list0.size(); ++index0) {
        const HomologLink& link0 = list0[index0];
        if (link0.contig_number() == search.contig_of_one_species) continue;
        if (!position_index(*link0.partner->contig).one_species) {
            search.mixed_contig = true;
            return;
        }
        search.contig_of_one_species = link0.contig_number();
    }
}

// Search in one species; true when a group was found and copied into the destination.
bool search_species(Search& search, int32_t species) {
    const int32_t count = working.gene_count;
    build_candidates(search, 0, species);
    const std::vector<HomologLink>& list0 = *candidates[0].links;
    bool after = count == 1 || (settings.repeat_mode & 1) != 0;
    const size_t start = start_of(search, 0, after);
    if (search.partners_only) {
        probe_partner_contigs(search, list0, start);
        return false;
    }
    for (size_t index0 = start; index0 < list0.size(); ++index0) {
        const HomologLink& link0 = list0[index0];
        if (!passes_link_test(search, 0, link0)) continue;
        Gene* p = link0.partner;
        working.genes[0] = p;
        if (settings.matrix_mode) {
            working.found_rank = link0.back_rank;
            working.found_score = link0.score;
        }
        if (static_cast<int64_t>(p->contig->genes.size()) < count) continue;
        search.partner_met = true;
        if (count == 1) {
            if (stands_earlier(search, 0, index0)) continue;
            assign_group(search.destination, working);
            return true;
        }
        if (search.source.genes[1] == nullptr) return false;
        Neighbours outcome = search_neighbours(search, species);
        if (outcome == Neighbours::end_of_species) return false;
        if (outcome == Neighbours::found && !stands_earlier(search, 0, index0)) {
            assign_group(search.destination, working);
            return true;
        }
    }
    return false;
}

// The next member position of a taxon to search: the first one after the
// position whose species is not listed earlier in the taxon, so that every
// species is searched once however often the taxon lists it; -1 when none.
int32_t next_member_position(const Taxon& taxon, int32_t count, int32_t position) {
    const std::vector<int32_t>& members = taxon.members;
    for (int32_t next = position + 1; next < count; ++next) {
        bool listed_before = false;
        for (int32_t earlier = 0; earlier < next && !listed_before; ++earlier)
            listed_before = members[static_cast<size_t>(earlier)] == members[static_cast<size_t>(next)];
        if (!listed_before) return next;
    }
    return -1;
}

// The species a search starts with, and the taxon whose members follow it.
struct Target {
    const Taxon* taxon = nullptr;
    int32_t member_count = 0;
    int32_t species = 0;
    int32_t position = -1;  // of species among the taxon's members, -1 outside one
};

// The first species of a search for the target, from the held partner when
// there is one; false when the search ends at once.
bool first_species(int32_t target, const Group& destination, Target& first) {
    if (target < 0) {
        size_t index = static_cast<size_t>(-static_cast<int64_t>(target));
        if (index >= settings.taxa.size()) return false;
        first.taxon = &settings.taxa[index];
        first.member_count = first.taxon->member_count;
        if (static_cast<size_t>(first.member_count) > first.taxon->members.size())
            first.member_count = static_cast<int32_t>(first.taxon->members.size());
    }
    if (destination.genes[0] != nullptr) {
        first.species = destination.genes[0]->species;
    } else if (target >= 0) {
        first.species = target;
    } else {
        if (first.member_count <= 0) return false;
        first.species = first.taxon->members[0];
        first.position = 0;
    }
    if (first.species == no_target || first.species < 0 ||
        first.species >= static_cast<int32_t>(settings.species.size()))
        return false;
    if (first.taxon != nullptr && first.position < 0) {
        for (int32_t member = 0; member < first.member_count && first.position < 0; ++member)
            if (first.taxon->members[static_cast<size_t>(member)] == first.species) first.position = member;
    }
    return true;
}

// The search in the target's species, one after another, until one yields a
// group that the backcheck (of the forms that make it) accepts.
bool search_target(Search& search, int32_t kind, Target target) {
    for (;;) {
        bool found = search_species(search, target.species);
        search.resume[0] = false;
        if (search.mixed_contig) return false;
        if (found) {
            if (!(settings.matrix_mode && (kind & 1) != 0) || backcheck_group(kind, search.range)) return true;
        }
        if (target.taxon == nullptr || target.position < 0) return false;
        target.position = next_member_position(*target.taxon, target.member_count, target.position);
        if (target.position < 0) return false;
        target.species = target.taxon->members[static_cast<size_t>(target.position)];
        if (target.species < 0 || target.species >= static_cast<int32_t>(settings.species.size())) return false;
    }
}

Search new_search(Group& source, Group& destination, int32_t range, int32_t direction) {
    Gene* x = source.genes[0];
    const int32_t resume = destination.resume_slots;
    return Search{source, destination, x->species, range, direction,
                  settings.process_count == 1 && (settings.trace_all || x->trace),
                  {destination.genes[0], destination.genes[1], destination.genes[2]},
                  {(resume & 1) != 0 && destination.genes[0] != nullptr,
                   (resume & 2) != 0 && destination.genes[1] != nullptr,
                   (resume & 4) != 0 && destination.genes[2] != nullptr},
                  {-1, -1, -1}};
}

// The partner search of the kind; when it fails, reach tells which other
// searches fail as well without writing a line (see FailureReach).
bool search_partner_group(int32_t kind, int32_t target, int32_t range, int32_t direction, FailureReach& reach) {
    Group& source = kind < 2 ? group0 : group2;
    Group& destination = kind < 2 ? group1 : group3;
    reach = FailureReach::any_neighbours;
    if (source.gene_count != destination.gene_count || source.genes[0] == nullptr) return false;
    Target first;
    if (!first_species(target, destination, first)) return false;

    // A group above three genes is never collinear, so its search finds
    // nothing; without its trace it writes nothing either, unless a partner's
    // contig holds genes of another species (the internal errors). The slot-0
    // links tell which, whatever the neighbours.
    if (skip_failing_searches && source.gene_count > 3) {
        Search probe = new_search(source, destination, range, direction);
        if (!probe.tracing) {
            probe.partners_only = true;
            search_target(probe, kind, first);
            if (!probe.mixed_contig) return false;
        }
    }

    assign_group(working, destination);
    partner_window.partner = nullptr;
    Search search = new_search(source, destination, range, direction);
    bool found = search_target(search, kind, first);
    if (found || search.wrote || search.pair_met)
        reach = FailureReach::this_search;
    else if (search.partner_met)
        reach = FailureReach::any_slot2;
    return found;
}

// The last search that failed without a line and the other searches its
// failure reaches, remembered for the rest of the evaluation: the genomes and
// settings do not change within one, and a search reads nothing else but its
// arguments, its source and its destination (a failed one leaves both as
// they were).
struct KnownFailure {
    uint64_t evaluation = 0;
    int32_t kind = 0;
    int32_t target = 0;
    int32_t range = 0;
    int32_t direction = 0;
    Group source{};
    Group destination{};
    FailureReach reach = FailureReach::this_search;
};
KnownFailure known_failure;
FailureReach last_reach = FailureReach::this_search;

// Equal groups, but for the genes and best-hit flags of the slots from free_from on.
bool same_group_but(const Group& a, const Group& b, int32_t free_from) {
    int32_t ignored = 0;
    for (int32_t slot = free_from; slot < 3; ++slot) ignored |= slot_flag_mask[slot];
    for (int32_t slot = 0; slot < free_from; ++slot)
        if (a.genes[slot] != b.genes[slot]) return false;
    return a.gene_count == b.gene_count && a.resume_slots == b.resume_slots &&
           (a.slot_flags & ~ignored) == (b.slot_flags & ~ignored) && a.rank_limit == b.rank_limit &&
           a.score_limit == b.score_limit && a.found_rank == b.found_rank && a.found_score == b.found_score &&
           a.evalue_limit == b.evalue_limit;
}

bool failure_known(int32_t kind, int32_t target, int32_t range, int32_t direction, const Group& source,
                   const Group& destination) {
    const KnownFailure& known = known_failure;
    if (failures_known_in == 0 || known.evaluation != failures_known_in) return false;
    return known.kind == kind && known.target == target && known.range == range &&
           known.direction == direction &&
           same_group_but(known.source, source, known.reach == FailureReach::any_neighbours ? 1 : 2) &&
           same_group_but(known.destination, destination, 3);
}

}  // namespace

bool candidate_reuse = true;
bool skip_failing_searches = true;

void start_candidate_reuse() {
    ++evaluations_started;
    evaluation_running = candidate_reuse ? evaluations_started : 0;
    failures_known_in = skip_failing_searches ? evaluations_started : 0;
}
void stop_candidate_reuse() {
    evaluation_running = 0;
    failures_known_in = 0;
}

bool find_partner_group(int32_t kind, int32_t target, int32_t range, int32_t direction) {
    const Group& source = kind < 2 ? group0 : group2;
    const Group& destination = kind < 2 ? group1 : group3;
    if (failure_known(kind, target, range, direction, source, destination)) {
        last_reach = known_failure.reach;
        return false;
    }
    FailureReach reach;
    bool found = search_partner_group(kind, target, range, direction, reach);
    last_reach = found || !skip_failing_searches ? FailureReach::this_search : reach;
    if (last_reach != FailureReach::this_search && failures_known_in != 0)
        known_failure = {failures_known_in, kind, target, range, direction, source, destination, reach};
    return found;
}

FailureReach failure_reach() { return last_reach; }
