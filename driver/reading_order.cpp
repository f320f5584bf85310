// The data files of the run, and the reading step: every data file the mode
// needs, in its order, with announcements and error lines; and the logging set-up.
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "data/reader_common.h"
#include "data/readers.h"
#include "driver/driver.h"

namespace {

// The stem of a pairwise file is the first species' name, an underscore and the second species'
// name, so species A and B give "A_B".
std::string append_underscore(const Species& species) { return species.name + "_"; }

bool announcing() { return console_below(3); }

// An announcement that the reader's closing count completes on the same line.
void announce_open(const std::string& text) {
    // The nine-wide field pads the single space and no newline is written; on success
    // close_announcement ends the line.
    if (announcing()) std::cout << text << std::setw(9) << ' ';
}

void announce_line(const std::string& text) {
    if (announcing()) std::cout << text << '\n';
}

void end_announcement() {
    if (announcing()) std::cout << '\n';
}

bool report_error(const char* message, const std::string& name) {
    // Only rank 0 prints, so a job shows the line once; the result is always false, so "read ||
    // report_error(...)" still passes the failure to the caller.
    if (settings.process_rank == 0) error_line(message + name);
    return false;
}

// The end of a file announced with announce_open.
bool close_announcement(bool read, const char* message, const std::string& name) {
    if (!read) return report_error(message, name);
    end_announcement();
    return true;
}

// Announces one file, reads it and reports a failure.
bool read_data_file(const DataFile& file) {
    const std::string& name = file.name;
    const int32_t s = file.species;
    // The reader takes the species index (both indexes for pairwise files); the name only goes
    // into the messages, except for clusters and orthogroups, whose readers are given the name
    // itself.
    switch (file.kind) {
    case DataFile::gene_info:
        announce_line("Reading gene info file " + name + " ...");
        return read_gene_info(s) || report_error("Gene info file error: ", name);
    case DataFile::clusters:
        announce_line("\nReading clusters from " + name + " ...");
        return read_clusters(name) || report_error("Data file error: ", name);
    case DataFile::orthogroups:
        announce_line("\nReading orthogroups from " + name + " ...");
        return read_orthogroups(name) || report_error("Data file error: ", name);
    case DataFile::matrix:
        announce_open("Reading gene similarity matrix " + name + " ...");
        // One reader serves both matrix kinds; its flag is true only for the expanded
        // self-similarity matrix.
        return close_announcement(read_similarity_matrix(s, false), "Error in matrix file: ", name);
    case DataFile::self_matrix:
        announce_open("Reading expanded self-similarity matrix " + name + " ...");
        return close_announcement(read_similarity_matrix(s, true), "Error in self matrix file: ", name);
    case DataFile::pairwise:
        announce_line("Reading " + name + " ...");
        return read_homology_pairs(s, file.other) || report_error("Data file error: ", name);
    case DataFile::homologs:
        announce_open(std::string("Reading ") + (settings.homolog_key ? "homologs" : "orthologs") + " from " +
                      name + " ...");
        return close_announcement(read_gene_pairs(s, false), "Data file error: ", name);
    case DataFile::paralogs:
        announce_open("Reading paralogs from " + name + " ...");
        return close_announcement(read_gene_pairs(s, true), "Data file error: ", name);
    }
    // Reached only for a kind outside the enumeration, which then fails the reading.
    return false;
}

// The homology data files: exactly one kind, chosen by the mode.
void add_homology_files(std::vector<DataFile>& files) {
    const int32_t count = static_cast<int32_t>(settings.species.size());
    auto species = [](int32_t s) -> const Species& { return settings.species[static_cast<size_t>(s)]; };
    // Only the first matching mode adds files, checked in this order: clusters or orthogroups,
    // matrices, pairwise homology, then homology with gene info. Group files belong to no species
    // (-1).
    if (settings.cluster_mode || settings.orthogroup_mode) {
        const DataFile::Kind kind = settings.cluster_mode ? DataFile::clusters : DataFile::orthogroups;
        for (const std::string& file : settings.group_files) files.push_back({kind, -1, -1, file});
    } else if (settings.matrix_mode) {
        // A used species may get both files, with the matrix first; one that needs neither gets no
        // file here.
        for (int32_t k = 0; k < count; ++k) {
            if (!species(k).used) continue;
            if (species(k).homologs_needed)
                files.push_back({DataFile::matrix, k, -1,
                                 species_file(settings.matrix_prefix, species(k), settings.matrix_suffix)});
            if (species(k).paralogs_needed)
                files.push_back({DataFile::self_matrix, k, -1,
                                 species_file(settings.paralog_prefix, species(k), settings.paralog_suffix)});
        }
    } else if (settings.homology_mode && !settings.gene_info_files) {
        // Every ordered pair of a species that needs homologs and another used one.
        for (int32_t k = 0; k < count; ++k) {
            if (!species(k).used || !species(k).homologs_needed) continue;
            // Example: used species A, B and C where only A needs homologs give the stems A_B and
            // A_C; such a species gets one file for each other used species.
            for (int32_t l = 0; l < count; ++l)
                if (l != k && species(l).used)
                    files.push_back({DataFile::pairwise, k, l, append_underscore(species(k)) + species(l).name});
        }
    } else if (settings.homology_mode) {
        // Without a paralog line no gene has paralogs.
        const bool paralog_files = !settings.paralog_suffix.empty();
        for (int32_t j = 0; j < count; ++j) {
            const Species& s = species(j);
            if (!s.used) continue;
            if (s.homologs_needed)
                files.push_back(
                    {DataFile::homologs, j, -1, species_file(settings.homology_prefix, s, settings.homology_suffix)});
            // A paralog file is read for a species that needs paralogs or whose count is wanted,
            // but never for the reference species at index 0 when homolog_key is set.
            if (paralog_files && (s.paralogs_needed || s.count_wanted) && (j > 0 || !settings.homolog_key))
                files.push_back(
                    {DataFile::paralogs, j, -1, species_file(settings.paralog_prefix, s, settings.paralog_suffix)});
        }
    }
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
    // Contigs are counted from 0 in the map's order; a number at or past their count logs nothing.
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
        // A gene number below 0 logs every gene of the contig; otherwise only the gene at that
        // position is logged, counting from 0 in the contig's order.
        if (count == gene_number || gene_number < 0) {
            gene.trace = true;
            std::cerr << "Logging gene " << gene.name << '\n';
        }
        ++count;
    }
}

void log_contig_name(const std::string& item) {
    // The name is looked up only among the reference species' contigs, and every gene of a contig
    // that is found is logged.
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
    // When the item found is not the gene's own name, both names are shown, the item first.
    if (gene->name != item) std::cerr << "/" << gene->name;
    std::cerr << '\n';
}

}  // namespace

void set_up_logging() {
    if (!(settings.log_genes || settings.log_proteins || settings.log_contigs || settings.log_contig >= 0))
        return;
    if (settings.log_items.empty() || settings.species.empty()) return;
    // Each item is tried in turn as a contig number, a contig name and a gene or protein, as the
    // options set; nothing happens without items or species.
    for (const std::string& item : settings.log_items) {
        if (settings.log_contig >= 0) log_contig_number(item);
        if (settings.log_contigs) log_contig_name(item);
        if (settings.log_genes || settings.log_proteins) log_gene_or_protein(item);
    }
}

std::vector<DataFile> data_files() {
    std::vector<DataFile> files;
    // The gene info files come first, one for each used species in species order; read_data_files
    // relies on this to read them before the logging set-up.
    if (settings.gene_info_files) {
        for (size_t j = 0; j < settings.species.size(); ++j) {
            const Species& species = settings.species[j];
            if (species.used)
                files.push_back({DataFile::gene_info, static_cast<int32_t>(j), -1,
                                 species_file(settings.info_prefix, species, settings.info_suffix)});
        }
    }
    add_homology_files(files);
    return files;
}

bool read_data_files() {
    const std::vector<DataFile> files = data_files();
    size_t next = 0;
    // Reading stops at the first file that fails, and the rest stay unread.
    for (; next < files.size() && files[next].kind == DataFile::gene_info; ++next)
        if (!read_data_file(files[next])) return false;

    // With several processes, all logging and tracing is turned off. A single process sets up
    // logging only at this point, after the gene info files are read and before any homology file.
    if (settings.process_count > 1) {
        settings.log_genes = settings.log_proteins = settings.trace_all = settings.log_contigs = false;
        settings.trace_source_spans = settings.trace_partner_spans = settings.trace_failed_searches = false;
        settings.log_contig = settings.log_gene = -1;
    } else {
        set_up_logging();
    }

    for (; next < files.size(); ++next)
        if (!read_data_file(files[next])) return false;
    // Every file is read; the re-ranking, the paralog counts and the position index follow.
    note_phase("preparing the data");
    // Re-ranking applies only in matrix mode with no cluster or orthogroup mode set, when links
    // are symmetric and rank_mode is not 0.
    const bool matrices = settings.matrix_mode && !settings.cluster_mode && !settings.orthogroup_mode;
    if (matrices && settings.symmetric_links && settings.rank_mode != 0) rerank_homologs();
    return true;
}
