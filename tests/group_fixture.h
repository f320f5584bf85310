// Small in-memory genomes for the tests of the group tests, the partner
// search and the backcheck.
#pragma once

#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>

#include "config/settings.h"
#include "engine/engine.h"

namespace group_fixture {

// Fresh settings with the species in index order (the first is the reference) and
// the four engine groups reset. Call before any gene is made.
inline void start(std::initializer_list<const char*> species) {
    reset_settings();
    reset_link_memo();
    for (const char* name : species) settings.species.emplace_back(name);
    settings.species_count = static_cast<int32_t>(settings.species.size());
    reset_group(group0);
    reset_group(group1);
    reset_group(group2);
    reset_group(group3);
}

inline Gene* gene(int32_t species, const std::string& contig, const std::string& name, int32_t start,
                  int32_t end, int32_t strand = 1) {
    Contig& place = settings.species[static_cast<size_t>(species)].contigs[contig];
    place.name = contig;
    Gene& made = place.genes[name];
    made.name = name;
    made.start = start;
    made.end = end;
    made.strand = strand;
    made.species = species;
    made.contig = &place;
    made.links.resize(settings.species.size());
    return &made;
}

// A link from a to b only.
inline void link_to(Gene* a, Gene* b, float score = 100.0f, double e_value = 0.0, float rank = 0.0f,
                    float back_rank = 0.0f) {
    a->links[static_cast<size_t>(b->species)].emplace_back(b, e_value, score, rank, back_rank);
}

// Links in both directions with the same values.
inline void link_pair(Gene* a, Gene* b, float score = 100.0f, double e_value = 0.0, float rank = 0.0f,
                      float back_rank = 0.0f) {
    link_to(a, b, score, e_value, rank, back_rank);
    link_to(b, a, score, e_value, rank, back_rank);
}

// Operator 0 becomes the executing operator with these limits and flags.
inline Operator& executing_operator(float rank = 10.0f, float score = 0.0f, double e_value = 10.0,
                                    int32_t bbh_flags = 0) {
    Operator& op = settings.predicate[0];
    op.rank = rank;
    op.score = score;
    op.e_value = e_value;
    op.bbh_flags = bbh_flags;
    current_operator = 0;
    return op;
}

// group0 (or group2) as the source: genes in slots, limits of the executing operator in
// every slot; the destination gets the same gene count and is reset.
inline void source(Group& group, Group& destination, std::initializer_list<Gene*> genes, int32_t count = -1) {
    reset_group(group);
    int32_t slot = 0;
    for (Gene* g : genes) group.genes[slot++] = g;
    group.gene_count = count < 0 ? slot : count;
    for (int32_t s = 0; s < 3; ++s) load_slot_limits(group, s);
    reset_group(destination);
    destination.gene_count = group.gene_count;
}

// The names in slots 0 to gene_count-1 (three at most), blank-separated, "0" for an empty slot.
inline std::string slots(const Group& group) {
    std::string text;
    for (int32_t slot = 0; slot < group.gene_count && slot < 3; ++slot) {
        if (!text.empty()) text += ' ';
        text += group.genes[slot] != nullptr ? group.genes[slot]->name : "0";
    }
    return text;
}

// Catches both console streams while it lives.
struct Captured {
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* old_out;
    std::streambuf* old_err;
    Captured() : old_out(std::cout.rdbuf(out.rdbuf())), old_err(std::cerr.rdbuf(err.rdbuf())) {}
    ~Captured() {
        std::cout.rdbuf(old_out);
        std::cerr.rdbuf(old_err);
    }
};

}  // namespace group_fixture
