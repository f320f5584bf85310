// The data reading step of the run: every data file the mode needs, in its
// order, with announcements and error lines; and the logging set-up.
#include <iomanip>
#include <iostream>
#include <string>

#include "config/settings.h"
#include "data/reader_common.h"
#include "data/readers.h"
#include "driver/driver.h"

namespace {

std::string append_underscore(const Species& species) { return species.name + "_"; }

bool announcing() { return console_below(3); }

// An announcement that the reader's closing count completes on the same line.
void announce_open(const std::string& text) {
    if (announcing()) std::cout << text << std::setw(9) << ' ';
}

void announce_line(const std::string& text) {
    if (announcing()) std::cout << text << '\n';
}

void end_announcement() {
    if (announcing()) std::cout << '\n';
}

bool report_error(const char* message, const std::string& name) {
    if (settings.process_rank == 0) error_line(message + name);
    return false;
}

bool read_group_files(const char* announcement, bool (*reader)(const std::string&)) {
    for (const std::string& file : settings.group_files) {
        announce_line(announcement + file + " ...");
        if (!reader(file)) return report_error("Data file error: ", file);
    }
    return true;
}

bool read_matrices() {
    for (size_t k = 0; k < settings.species.size(); ++k) {
        const Species& species = settings.species[k];
        if (!species.used) continue;
        if (species.homologs_needed) {
            std::string name = species_file(settings.matrix_prefix, species, settings.matrix_suffix);
            announce_open("Reading gene similarity matrix " + name + " ...");
            if (!read_similarity_matrix(static_cast<int32_t>(k), false))
                return report_error("Error in matrix file: ", name);
            end_announcement();
        }
        if (species.paralogs_needed) {
            std::string name = species_file(settings.paralog_prefix, species, settings.paralog_suffix);
            announce_open("Reading expanded self-similarity matrix " + name + " ...");
            if (!read_similarity_matrix(static_cast<int32_t>(k), true))
                return report_error("Error in self matrix file: ", name);
            end_announcement();
        }
    }
    if (settings.symmetric_links && settings.rank_mode != 0) rerank_homologs();
    return true;
}

bool read_pairwise_files() {
    const size_t count = settings.species.size();
    for (size_t k = 0; k < count; ++k) {
        const Species& first = settings.species[k];
        if (!first.used || !first.homologs_needed) continue;
        for (size_t l = 0; l < count; ++l) {
            if (l == k || !settings.species[l].used) continue;
            std::string stem = append_underscore(first) + settings.species[l].name;
            announce_line("Reading " + stem + " ...");
            if (!read_homology_pairs(static_cast<int32_t>(k), static_cast<int32_t>(l)))
                return report_error("Data file error: ", stem);
        }
    }
    return true;
}

bool read_pair_lists() {
    for (size_t j = 0; j < settings.species.size(); ++j) {
        const Species& species = settings.species[j];
        if (!species.used) continue;
        if (species.homologs_needed) {
            std::string name = species_file(settings.homology_prefix, species, settings.homology_suffix);
            announce_open(std::string("Reading ") + (settings.homolog_key ? "homologs" : "orthologs") +
                          " from " + name + " ...");
            if (!read_gene_pairs(static_cast<int32_t>(j), false))
                return report_error("Data file error: ", name);
            end_announcement();
        }
        if ((species.paralogs_needed || species.count_wanted) && (j > 0 || !settings.homolog_key)) {
            std::string name = species_file(settings.paralog_prefix, species, settings.paralog_suffix);
            announce_open("Reading paralogs from " + name + " ...");
            if (!read_gene_pairs(static_cast<int32_t>(j), true))
                return report_error("Data file error: ", name);
            end_announcement();
        }
    }
    return true;
}

// A contig number, a separator of any kind and a gene number; blanks before
// each are skipped and a number that cannot be read stays -1.
void read_contig_position(const std::string& item, int32_t& contig_number, int32_t& gene_number) {
    contig_number = gene_number = -1;
    size_t i = 0;
    if (!read_integer(item, i, contig_number)) return;
    while (i < item.size() && item[i] == ' ') ++i;
    if (i >= item.size()) return;
    ++i;
    read_integer(item, i, gene_number);
}

void log_contig_number(const std::string& item) {
    int32_t contig_number, gene_number;
    read_contig_position(item, contig_number, gene_number);
    auto& contigs = settings.species[0].contigs;
    auto entry = contigs.begin();
    for (int32_t step = 0; step < contig_number && entry != contigs.end(); ++step) ++entry;
    if (entry == contigs.end()) return;
    settings.log_contig = contig_number;
    settings.log_gene = gene_number;
    entry->second.trace = true;
    std::cerr << "Logging contig #" << contig_number;
    if (gene_number >= 0) std::cerr << " gene #" << gene_number;
    std::cerr << '\n';
    int32_t count = 0;
    for (auto& [name, gene] : entry->second.genes) {
        if (count == gene_number || gene_number < 0) {
            gene.trace = true;
            std::cerr << "Logging gene " << gene.name << '\n';
        }
        ++count;
    }
}

void log_contig_name(const std::string& item) {
    auto entry = settings.species[0].contigs.find(item);
    if (entry == settings.species[0].contigs.end()) return;
    entry->second.trace = true;
    std::cerr << "Logging contig " << entry->second.name << '\n';
    for (auto& [name, gene] : entry->second.genes) {
        gene.trace = true;
        std::cerr << "Logging gene " << gene.name << '\n';
    }
}

void log_gene_or_protein(const std::string& item) {
    Gene* gene = settings.gene_map.find(item);
    if (gene == nullptr) {
        std::cerr << "Cannot find protein/gene " << item << '\n';
        return;
    }
    gene->trace = true;
    std::cerr << "Logging protein/gene " << item;
    if (gene->name != item) std::cerr << "/" << gene->name;
    std::cerr << '\n';
}

}  // namespace

void set_up_logging() {
    if (!(settings.log_genes || settings.log_proteins || settings.log_contigs || settings.log_contig >= 0))
        return;
    if (settings.log_items.empty() || settings.species.empty()) return;
    for (const std::string& item : settings.log_items) {
        if (settings.log_contig >= 0) log_contig_number(item);
        if (settings.log_contigs) log_contig_name(item);
        if (settings.log_genes || settings.log_proteins) log_gene_or_protein(item);
    }
}

bool read_data_files() {
    if (settings.gene_info_files) {
        for (size_t j = 0; j < settings.species.size(); ++j) {
            const Species& species = settings.species[j];
            if (!species.used) continue;
            std::string name = species_file(settings.info_prefix, species, settings.info_suffix);
            announce_line("Reading gene info file " + name + " ...");
            if (!read_gene_info(static_cast<int32_t>(j))) return report_error("Gene info file error: ", name);
        }
    }

    if (settings.process_count > 1) {
        settings.log_genes = settings.log_proteins = settings.trace_all = settings.log_contigs = false;
        settings.trace_source_spans = settings.trace_partner_spans = settings.trace_failed_searches = false;
        settings.log_contig = settings.log_gene = -1;
    } else {
        set_up_logging();
    }

    if (settings.cluster_mode) return read_group_files("\nReading clusters from ", read_clusters);
    if (settings.orthogroup_mode) return read_group_files("\nReading orthogroups from ", read_orthogroups);
    if (settings.matrix_mode) return read_matrices();
    if (settings.homology_mode) return settings.gene_info_files ? read_pair_lists() : read_pairwise_files();
    return true;
}
