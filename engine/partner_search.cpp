// Search of a partner group in another species (or in the member species of
// a taxon) for the source group of a search kind.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"
#include "engine/trace.h"

namespace {

// Candidate links of one slot: the source gene's own links toward the
// species searched, or, with paralog expansion, a reused buffer that holds
// them followed by their partners' paralogs.
struct CandidateList {
    const std::vector<HomologLink>* links = nullptr;  // set by build_candidates
    std::vector<HomologLink> expanded;
    float best = 0.0f;  // best score of the list, for the forward test of rank mode 0
};

CandidateList candidates[3];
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
};

void build_candidates(Search& search, int32_t slot, int32_t species) {
    CandidateList& list = candidates[slot];
    if (search.built_for[slot] == species) return;
    search.built_for[slot] = species;
    const std::vector<HomologLink>& own = links_toward(*search.source.genes[slot], species);
    list.links = &own;
    bool expand = settings.homology_mode && settings.gene_info_files &&
                  (search.source.slot_flags & (1 << slot)) == 0;
    if (expand) {
        list.expanded.assign(own.begin(), own.end());
        for (const HomologLink& homolog : own) {
            for (const HomologLink& paralog : links_toward(*homolog.partner, species)) {
                bool listed = false;
                for (const HomologLink& copied : own) {
                    if (copied.partner == paralog.partner) {
                        listed = true;
                        break;
                    }
                }
                if (!listed) list.expanded.push_back(paralog);
            }
        }
        list.links = &list.expanded;
    }
    list.best = best_score(*list.links);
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

// Where the slot's search starts: at or just after the link of the held
// partner when the slot's resume rule applies, else at the beginning.
// held_link becomes the position of that link, or SIZE_MAX when there is none.
size_t start_of(Search& search, int32_t slot, bool after, size_t& held_link) {
    held_link = SIZE_MAX;
    if (!search.resume[slot]) return 0;
    search.resume[slot] = false;
    const std::vector<HomologLink>& list = *candidates[slot].links;
    for (size_t index = 0; index < list.size(); ++index) {
        if (list[index].partner == search.held[slot] && passes_link_test(search, slot, list[index])) {
            held_link = index;
            return after ? index + 1 : index;
        }
    }
    return 0;
}

// A resumed slot does not come back to its held partner: a later link to the
// same gene (a paralog that two homologs share in mode H) would yield a group
// found before, and an enumeration by repeated calls would never end.
bool held_again(const Search& search, int32_t slot, size_t held_link, size_t index, const Gene* partner) {
    return index > held_link && partner == search.held[slot];
}

void report_other_species(const Gene& p, const Gene& q) {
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

void trace_partner_span(const Search& search, bool exceeded) {
    if (search.tracing && (!exceeded || settings.trace_partner_spans))
        trace_span_line(1, working, search.range, exceeded);
}

// Outcome of the neighbour search for one partner P.
enum class Neighbours { found, next_partner, end_of_species };

// The neighbours Q and R of a partner P already in slot 0 of the working group.
Neighbours search_neighbours(Search& search, int32_t species) {
    const Group& source = search.source;
    const int32_t count = working.gene_count;
    Gene* p = working.genes[0];
    build_candidates(search, 1, species);
    const std::vector<HomologLink>& list1 = *candidates[1].links;
    size_t held1;
    for (size_t index1 = start_of(search, 1, count == 2, held1); index1 < list1.size(); ++index1) {
        const HomologLink& link1 = list1[index1];
        Gene* q = link1.partner;
        if (held_again(search, 1, held1, index1, q)) continue;
        if (q->contig != p->contig || q == p || !passes_link_test(search, 1, link1)) continue;
        working.genes[1] = q;
        if (count != 2) working.genes[2] = nullptr;
        if (q->species != p->species) report_other_species(*p, *q);
        bool exceeded = span_exceeded(working, search.range, search.direction);
        if (count == 2) trace_partner_span(search, exceeded);
        if (exceeded) continue;
        if (count == 2) {
            working.genes[2] = nullptr;
            if (is_collinear(source, working)) return Neighbours::found;
            continue;
        }
        if (source.genes[2] == nullptr) return Neighbours::end_of_species;
        build_candidates(search, 2, species);
        const std::vector<HomologLink>& list2 = *candidates[2].links;
        size_t held2;
        for (size_t index2 = start_of(search, 2, true, held2); index2 < list2.size(); ++index2) {
            const HomologLink& link2 = list2[index2];
            Gene* r = link2.partner;
            if (held_again(search, 2, held2, index2, r)) continue;
            if (r->contig != p->contig || r == p || r == q || !passes_link_test(search, 2, link2)) continue;
            working.genes[2] = r;
            if (r->species != p->species) fail_other_species(*p, *r);
            exceeded = span_exceeded(working, search.range, search.direction);
            trace_partner_span(search, exceeded);
            if (exceeded) continue;
            if (is_collinear(source, working)) return Neighbours::found;
        }
        working.genes[2] = nullptr;
    }
    working.genes[1] = nullptr;
    return Neighbours::next_partner;
}

// Search in one species; true when a group was found and copied into the destination.
bool search_species(Search& search, int32_t species) {
    const int32_t count = working.gene_count;
    build_candidates(search, 0, species);
    const std::vector<HomologLink>& list0 = *candidates[0].links;
    bool after = count == 1 || (settings.repeat_mode & 1) != 0;
    size_t held0;
    for (size_t index0 = start_of(search, 0, after, held0); index0 < list0.size(); ++index0) {
        const HomologLink& link0 = list0[index0];
        if (held_again(search, 0, held0, index0, link0.partner)) continue;
        if (!passes_link_test(search, 0, link0)) continue;
        Gene* p = link0.partner;
        working.genes[0] = p;
        if (settings.matrix_mode) {
            working.found_rank = link0.back_rank;
            working.found_score = link0.score;
        }
        if (static_cast<int64_t>(p->contig->genes.size()) < count) continue;
        if (count == 1) {
            assign_group(search.destination, working);
            return true;
        }
        if (search.source.genes[1] == nullptr) return false;
        Neighbours outcome = search_neighbours(search, species);
        if (outcome == Neighbours::end_of_species) return false;
        if (outcome == Neighbours::found) {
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

}  // namespace

bool find_partner_group(int32_t kind, int32_t target, int32_t range, int32_t direction) {
    Group& source = kind < 2 ? group0 : group2;
    Group& destination = kind < 2 ? group1 : group3;
    if (source.gene_count != destination.gene_count || source.genes[0] == nullptr) return false;
    assign_group(working, destination);

    const Taxon* taxon = nullptr;
    int32_t member_count = 0;
    if (target < 0) {
        size_t index = static_cast<size_t>(-static_cast<int64_t>(target));
        if (index >= settings.taxa.size()) return false;
        taxon = &settings.taxa[index];
        member_count = taxon->member_count;
        if (static_cast<size_t>(member_count) > taxon->members.size())
            member_count = static_cast<int32_t>(taxon->members.size());
    }

    int32_t species;
    int32_t position = -1;
    if (destination.genes[0] != nullptr) {
        species = destination.genes[0]->species;
    } else if (target >= 0) {
        species = target;
    } else {
        if (member_count <= 0) return false;
        species = taxon->members[0];
        position = 0;
    }
    if (species == no_target || species < 0 || species >= static_cast<int32_t>(settings.species.size()))
        return false;
    if (taxon != nullptr && position < 0) {
        for (int32_t member = 0; member < member_count && position < 0; ++member)
            if (taxon->members[static_cast<size_t>(member)] == species) position = member;
    }

    Gene* x = source.genes[0];
    const int32_t resume = destination.resume_slots;
    Search search{source, destination, x->species, range, direction,
                  settings.process_count == 1 && (settings.trace_all || x->trace),
                  {destination.genes[0], destination.genes[1], destination.genes[2]},
                  {(resume & 1) != 0 && destination.genes[0] != nullptr,
                   (resume & 2) != 0 && destination.genes[1] != nullptr,
                   (resume & 4) != 0 && destination.genes[2] != nullptr},
                  {-1, -1, -1}};

    for (;;) {
        bool found = search_species(search, species);
        search.resume[0] = false;
        if (found) {
            if (!(settings.matrix_mode && (kind & 1) != 0) || backcheck_group(kind, range)) return true;
        }
        if (taxon == nullptr || position < 0) return false;
        position = next_member_position(*taxon, member_count, position);
        if (position < 0) return false;
        species = taxon->members[static_cast<size_t>(position)];
        if (species < 0 || species >= static_cast<int32_t>(settings.species.size())) return false;
    }
}
