// Genes, captured console output and link checks for the tests of the data
// readers and of what the driver does with their links.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"

namespace reader_fixture {

using Names = std::vector<std::string>;

// Fresh settings and link memo with the species named in order, counted in
// species_count, each with a column slot per field (none found yet) and marked
// used when asked.
inline void start(const Names& names, size_t field_count = 0, bool used = false) {
    reset_settings();
    reset_link_memo();
    for (const std::string& name : names) {
        settings.species.emplace_back(name);
        settings.species.back().field_column.assign(field_count, -1);
        settings.species.back().used = used;
    }
    settings.species_count = static_cast<int32_t>(names.size());
}

// A gene of a species on a contig, entered into gene_map under its name and,
// when one is given, a protein identifier.
inline Gene* add_gene(int32_t species, const std::string& contig_name, const std::string& name,
                      const std::string& protein = "") {
    Contig& contig = settings.species[static_cast<size_t>(species)].contigs[contig_name];
    contig.name = contig_name;
    Gene gene;
    gene.name = name;
    gene.species = species;
    gene.contig = &contig;
    Gene* stored = &contig.genes.emplace(name, gene).first->second;
    settings.gene_map.try_emplace(name, stored);
    if (!protein.empty()) settings.gene_map.try_emplace(protein, stored);
    return stored;
}

// The gene that gene_map holds under a name, or nullptr.
inline Gene* gene_of(const std::string& name) {
    return settings.gene_map.find(name);
}

// What a reader returned and printed on both streams.
struct Output {
    bool result;
    std::string out, err;
};

template <typename Read>
Output capture(Read read) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Output output;
    output.result = read();
    output.out = testing::internal::GetCapturedStdout();
    output.err = testing::internal::GetCapturedStderr();
    return output;
}

// A reader given a file that does not exist prints "Can't open " and the name
// and fails; given a folder, which opens but cannot be read, it fails silently.
template <typename Read>
void expect_open_failures(Read read, const std::string& missing, const std::string& folder) {
    Output absent = read(missing);
    EXPECT_FALSE(absent.result);
    EXPECT_EQ(absent.out, "Can't open " + missing + "\n");
    Output unreadable = read(folder);
    EXPECT_FALSE(unreadable.result);
    EXPECT_EQ(unreadable.out + unreadable.err, "");
}

// The partners of a gene's list for a species, in list order; every link must
// carry the values of pair-type evidence.
inline Names pair_partners(const Gene* gene, int32_t species) {
    Names names;
    for (const HomologLink& link : links_toward(*gene, species)) {
        names.push_back(link.partner->name);
        EXPECT_EQ(link.e_value, 0.0);
        EXPECT_EQ(link.score, 1000000.0f);
        EXPECT_EQ(link.rank, 10.0f);
        EXPECT_EQ(link.back_rank, 10.0f);
    }
    return names;
}

}  // namespace reader_fixture
