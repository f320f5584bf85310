// A console stream capture and a one-species reference genome for the tests
// of the driver's main loop and job steps.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"

namespace driver_fixture {

// Captures one console stream for the life of the object.
struct Capture {
    std::ostream& stream;
    std::ostringstream text;
    std::streambuf* old;
    explicit Capture(std::ostream& s) : stream(s), old(s.rdbuf(text.rdbuf())) {}
    ~Capture() { stream.rdbuf(old); }
    std::string str() const { return text.str(); }
};

// Reference species R with the contigs named, each with the given number of
// genes g<contig><k>; fields GENE only. Settings must be fresh.
inline void reference_genome(const std::vector<std::pair<std::string, int>>& contigs) {
    settings.field_names = {"GENE"};
    settings.species.emplace_back("R");
    settings.species_count = 1;
    Species& r = settings.species[0];
    r.column_names = {"gene"};
    r.field_column = {0};
    for (const auto& [name, count] : contigs) {
        Contig& contig = r.contigs[name];
        contig.name = name;
        for (int k = 0; k < count; ++k) {
            std::string gene_name = "g" + name + std::to_string(k);
            Gene& gene = contig.genes[gene_name];
            gene.name = gene_name;
            gene.species = 0;
            gene.contig = &contig;
            gene.fields = std::vector<std::string>{gene_name};
        }
    }
}

// Predicate: ADD of the reference gene, then YES, written in the one-line form.
inline void accept_every_gene() {
    settings.output_x_only = true;
    Operator op;
    op.opcode = OP_ADD;
    op.target = 0;
    op.field_order[0] = 1;
    op.yes = op.no = target_yes;
    settings.predicate.push_back(op);
    settings.longest_path = {1};
    settings.longest_path_adds = 1;
}

}  // namespace driver_fixture
