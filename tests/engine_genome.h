// Small in-memory genomes and predicates for the engine's tests.
#pragma once

#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"

namespace engine_test {

// Species in index order; the first is the reference species. Call before any gene is made.
inline void make_species(std::initializer_list<const char*> names) {
    for (const char* name : names) settings.species.emplace_back(name);
    settings.species_count = static_cast<int32_t>(settings.species.size());
    Taxon all;
    for (int32_t index = 0; index < settings.species_count; ++index) all.members.push_back(index);
    all.member_count = settings.species_count;
    settings.taxa.push_back(all);
}

inline Gene* make_gene(int32_t species, const std::string& contig, const std::string& name, int32_t start,
                       int32_t end, int32_t strand = 1) {
    Contig& place = settings.species[static_cast<size_t>(species)].contigs[contig];
    place.name = contig;
    Gene& gene = place.genes[name];
    gene.name = name;
    gene.start = start;
    gene.end = end;
    gene.strand = strand;
    gene.species = species;
    gene.contig = &place;
    return &gene;
}

inline void link(Gene* a, Gene* b) { link_both_ways(a, b); }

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

// Catches both console streams while it lives.
struct CapturedStreams {
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* old_out;
    std::streambuf* old_err;
    CapturedStreams() : old_out(std::cout.rdbuf(out.rdbuf())), old_err(std::cerr.rdbuf(err.rdbuf())) {}
    ~CapturedStreams() {
        std::cout.rdbuf(old_out);
        std::cerr.rdbuf(old_err);
    }
};

// The names of the genes in slots 0 to gene_count-1, blank-separated, "0" for an empty slot.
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

}  // namespace engine_test
