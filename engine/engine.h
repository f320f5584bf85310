// The search engine: gene groups, their tests, the partner search, the
// backcheck and the predicate interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/records.h"

// Up to three genes treated as one unit, with the search limits of the
// operator that built it. reset_group gives it its defaults.
struct Group {
    int32_t gene_count;
    int32_t resume_slots;
    int32_t slot_flags;
    float rank_limit;
    float score_limit;
    float found_rank;
    float found_score;
    double evalue_limit;
    Gene* genes[3];
};

// The engine's four working groups.
extern Group group0, group1, group2, group3;

void reset_group(Group& group);
void assign_group(Group& target, const Group& source);
void load_slot_limits(Group& group, int slot);
bool span_exceeded(const Group& group, int32_t limit, int32_t direction);
bool is_collinear(const Group& first, const Group& second);
float best_score(const std::vector<HomologLink>& links);
// The links of a gene toward one species (none for a species it has no list for).
const std::vector<HomologLink>& links_toward(const Gene& gene, int32_t species);
// The forward and backward best-hit tests of a candidate link of the slot, as the
// slot's bits in flags ask: own is the slot's gene, whose links toward back_species
// give the best score of the backward test in rank mode 0.
bool passes_best_hit_tests(int32_t flags, int32_t slot, const HomologLink& link, float forward_best,
                           const Gene* own, int32_t back_species);

// On by default; the tests turn it off to run the plain path, where the
// candidate checks read the contig from the partner's own record.
extern bool link_contigs;
// True when the link's partner lies on the contig.
inline bool partner_on(const HomologLink& link, const Contig& contig) {
    return link_contigs ? link.contig_number() == contig.number : link.partner->contig == &contig;
}

// Searches the partner group of the source group of the kind (0, 1: group0
// into group1; 2, 3: group2 into group3; odd kinds with the backcheck).
bool find_partner_group(int32_t kind, int32_t target, int32_t range, int32_t direction);
bool backcheck_group(int32_t kind, int32_t range);

// Which other searches the failure of the last find_partner_group call
// reaches: those that differ from it only in the source's slot-2 gene and its
// best-hit flags (any_slot2), or only in the genes and flags of slots 1 and 2
// (any_neighbours), fail as well and write nothing. A search that met no
// slot-0 partner reaches any neighbours, and so does that of a group above
// three genes that writes nothing; one that met no slot-0 and slot-1 pair
// within the span reaches any slot-2 gene. this_search after a search that
// found a group, wrote a line, or met a pair.
enum class FailureReach { this_search, any_slot2, any_neighbours };
FailureReach failure_reach();
// From start to stop (the span of an evaluation, when the genomes do not
// change) the partner search keeps the candidate lists it built for later
// calls (candidate_reuse), and the last failure that reaches other searches
// (skip_failing_searches), which a later call with the same inputs returns
// at once. Both switches are on by default; the tests turn them off to run
// the plain path, where failure_reach is always this_search.
extern bool candidate_reuse;
extern bool skip_failing_searches;
void start_candidate_reuse();
void stop_candidate_reuse();

// Runs the compiled predicate for one reference gene; appends one group to
// result_groups for every ADD executed. True when it ends in YES.
bool evaluate_predicate(Gene* gene, std::vector<Group>& result_groups);
