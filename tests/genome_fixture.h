// Small in-memory genomes, operators and predicates for the engine's tests.
#pragma once

#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"

namespace genome_fixture {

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

// As start, and taxon 0 lists every species in index order.
inline void make_species(std::initializer_list<const char*> names) {
    start(names);
    Taxon all;
    for (int32_t index = 0; index < settings.species_count; ++index) all.members.push_back(index);
    all.member_count = settings.species_count;
    settings.taxa.push_back(all);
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
    return &made;
}

inline Gene* make_gene(int32_t species, const std::string& contig, const std::string& name, int32_t start,
                       int32_t end, int32_t strand = 1) {
    return gene(species, contig, name, start, end, strand);
}

// Links in both directions as the pair readers make them.
inline void link(Gene* a, Gene* b) { link_both_ways(a, b); }

// A link from a to b only.
inline void link_to(Gene* a, Gene* b, float score = 100.0f, double e_value = 0.0, float rank = 0.0f,
                    float back_rank = 0.0f) {
    list_toward(*a, b->species).emplace_back(b, e_value, score, rank, back_rank);
}

// Links in both directions with the same values.
inline void link_pair(Gene* a, Gene* b, float score = 100.0f, double e_value = 0.0, float rank = 0.0f,
                      float back_rank = 0.0f) {
    link_to(a, b, score, e_value, rank, back_rank);
    link_to(b, a, score, e_value, rank, back_rank);
}

// The genes of the three-species genome that several engine tests share.
struct ThreeSpecies {
    Gene *g1, *g2, *g3, *g4, *h1, *h2, *h3, *n1, *n2;
};

// A: g1 g2 g3 g4 on c1, in name order, g4 far away; B: h1 h2 h3 on k1;
// C: n1 n2 on m1. Links g1-h1, g2-h2, h1-n1, h2-n2 and, when asked, g3-h3.
inline ThreeSpecies three_species_genome(bool link_g3 = true) {
    make_species({"A", "B", "C"});
    ThreeSpecies g;
    g.g1 = make_gene(0, "c1", "g1", 100, 200);
    g.g2 = make_gene(0, "c1", "g2", 300, 400);
    g.g3 = make_gene(0, "c1", "g3", 500, 600);
    g.g4 = make_gene(0, "c1", "g4", 5000, 5100);
    g.h1 = make_gene(1, "k1", "h1", 1000, 1100);
    g.h2 = make_gene(1, "k1", "h2", 1200, 1300);
    g.h3 = make_gene(1, "k1", "h3", 1400, 1500);
    g.n1 = make_gene(2, "m1", "n1", 10, 20);
    g.n2 = make_gene(2, "m1", "n2", 30, 40);
    link(g.g1, g.h1);
    link(g.g2, g.h2);
    if (link_g3) link(g.g3, g.h3);
    link(g.h1, g.n1);
    link(g.h2, g.n2);
    return g;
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

inline Operator make_op(int32_t opcode, int32_t target, int32_t yes, int32_t no, int32_t witness = 0,
                        int32_t range = 1000) {
    Operator op;
    op.opcode = opcode;
    op.target = target;
    op.yes = yes;
    op.no = no;
    op.witness = witness;
    op.range = range;
    return op;
}

// Operator 0 keeps its SET defaults except the range (the reference group's span limit).
inline void make_predicate(int32_t reference_range, std::initializer_list<Operator> rest) {
    settings.predicate.resize(1);
    settings.predicate[0].range = reference_range;
    for (const Operator& op : rest) settings.predicate.push_back(op);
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

// The lines of a text that begin with the prefix, in order.
inline std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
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

}  // namespace genome_fixture
