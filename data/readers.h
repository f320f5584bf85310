// The six readers of data files. Each prints its own messages and returns
// false on failure.
#pragma once

#include <cstdint>
#include <string>

bool read_gene_info(int32_t species_index);
bool read_homology_pairs(int32_t species_a, int32_t species_b);
// The pairwise homology file of two species that read_homology_pairs reads:
// the one named a_b when it opens, else the one named b_a (swapped then true).
std::string pairwise_file(int32_t species_a, int32_t species_b, bool* swapped = nullptr);
// The file name of two species in this order: prefix, a, "_", b, suffix.
std::string pairwise_name(int32_t species_a, int32_t species_b);
bool read_gene_pairs(int32_t species_index, bool paralogs);
bool read_clusters(const std::string& file_name);
bool read_orthogroups(const std::string& file_name);
bool read_similarity_matrix(int32_t species_index, bool self_matrix);
