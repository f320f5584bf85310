// Shared constants, the keyword table, the compiled operator record and the
// one global Settings record of the run.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data/gene_map.h"
#include "data/records.h"

// Constant texts shared by the whole program.
extern const char* const program_version;      // "6.31"
extern const char* const default_config_file;  // "config.ini"
extern const char* const default_result_file;  // "result.txt"
extern const char* const set_separators;       // "=:"
extern const char* const progress_erase;       // nine backspaces
extern const char* const count_field_name;     // "#"
extern const char* const label_no;             // "NO"
extern const char* const label_yes;            // "YES"

// The 38 operation keywords; the index of a keyword is its opcode.
constexpr int keyword_count = 38;
extern const char* const keywords[keyword_count];

enum Opcode : int32_t {
    OP_NOP = 0, OP_SET, OP_ADD, OP_IN, OP_LIN, OP_LLIN, OP_RIN, OP_RRIN,
    OP_INBK, OP_LINBK, OP_LLINBK, OP_RINBK, OP_RRINBK, OP_IN2, OP_IN2BK,
    OP_OVER, OP_OVERBK, OP_NEXT, OP_BOR, OP_EOR, OP_EOS, OP_GOTO,
    OP_WIT, OP_WITNESS, OP_RANGE, OP_BBH, OP_ORTH, OP_RANK, OP_SCORE,
    OP_EVAL, OP_LAMB, OP_LAMBDA, OP_HOLD1, OP_HOLD2, OP_HEAD, OP_HEADING,
    OP_BAND, OP_EAND
};

constexpr int32_t no_target = 0x0F0F0F0F;  // an operator without a target
constexpr int32_t target_yes = -2;         // stop and accept
constexpr int32_t target_no = -1;          // stop and reject
constexpr int max_fields = 32;             // output positions of an ADD

// Best-hit flag masks of the three gene slots.
constexpr int32_t slot_flag_mask[3] = {0x49, 0x92, 0x124};

// Index of the operator being executed, and the range of new operators.
extern int32_t current_operator;
extern int32_t default_range;

// One compiled operation of the predicate.
struct Operator {
    int32_t opcode;
    int32_t target;
    int32_t yes;
    int32_t no;
    int32_t witness;
    int32_t range;
    float rank;
    float score;
    float lambda;
    double e_value;
    int32_t field_order[max_fields];
    int32_t hold1;
    int32_t hold2;
    int32_t bbh_flags;

    Operator();
};

void assign_operator(Operator& destination, const Operator& source);

// The search parameters of an operator: range, BBH flags, rank, score, E-value, HOLD1 and HOLD2.
void copy_search_parameters(Operator& destination, const Operator& source);

// What a SET does: its witness, range, BBH flags, rank, score, E-value, HOLD1
// and HOLD2 into operator 0 of the predicate, its lambda into the settings.
void apply_set(const Operator& set);

// Everything the run is configured with and everything it reads.
struct Settings {
    std::string mode;
    bool homology_mode = true;
    bool homolog_key = false;
    bool cluster_mode = false;
    bool orthogroup_mode = false;
    bool matrix_mode = false;
    bool symmetric_links = true;
    bool gene_info_files = false;
    bool span_by_centres = false;
    bool span_by_gaps = false;
    bool span_by_extent = true;
    bool output_x_only = false;
    bool check_order = false;
    bool check_strand = false;
    bool allow_inversion = false;
    bool output_fixed_by_command_line = false;
    int32_t console_level = 0;
    bool output_closing_line = false;
    bool output_id_columns = false;
    bool log_genes = false;
    bool log_proteins = false;
    bool trace_all = false;
    bool log_contigs = false;
    bool trace_source_spans = false;
    bool trace_partner_spans = false;
    bool trace_failed_searches = false;
    bool list_either = false;
    int32_t log_contig = -1;
    int32_t log_gene = -1;
    int32_t progress_step = 10;
    int32_t contig_counter = 0;
    int32_t gene_index = 0;
    int32_t process_count = 1;
    int32_t process_rank = 0;
    std::vector<std::string> log_items;
    std::string homology_prefix;
    std::string homology_suffix;
    std::string paralog_prefix;
    std::string paralog_suffix;
    std::string matrix_prefix;
    std::string matrix_suffix;
    std::string info_prefix;
    std::string info_suffix;
    std::vector<std::string> group_files;
    std::vector<std::string> orthogroup_heading;  // heading columns of the first orthogroup file read
    int32_t field_count = 6;
    int32_t species_count = 0;
    std::vector<Species> species;
    std::vector<Taxon> taxa;
    std::vector<Operator> predicate;
    double max_e_value = 0.0;
    int32_t longest_path_adds = 0;
    std::vector<int32_t> longest_path;
    std::ofstream result_file;
    int64_t result_bytes = 0;    // of the heading and the blocks this process has written whole
    int32_t run_failures = 0;    // what failed in this process (failure_lost_write, failure_out_of_memory)
    std::vector<std::string> field_names;
    std::vector<std::string> field_aliases;
    GeneMap gene_map;
    std::string heading;
    int32_t count_field = -1;
    int32_t in_override = OP_IN;
    int32_t backcheck_override = 0;
    int32_t rank_mode = 0;
    std::map<std::string, double> number_params;
    std::map<std::string, std::string> text_params;
    float lambda = 0.0f;
    int32_t repeat_mode = 0;

    Settings();

    // The console level as it acts: 0 to 3.
    int32_t effective_console_level() const {
        return console_level > 3 ? 3 : (console_level < 0 ? 0 : console_level);
    }
};

// The run's one Settings record. It is never destroyed: at the end of a run the
// process ends and the system takes back the memory of every genome at once,
// instead of freeing it record by record (a tenth of the reading time at full
// scale). The result file is flushed after every write, so nothing waits on it.
extern Settings& settings;

// Puts every field back to its default (tests build several runs in one process).
void reset_settings();

// Writes text and a line feed to the error stream in one write. The error
// stream is unbuffered, so a message written in pieces could be split by the
// lines that an MPI launcher prints when another process of the job ends.
void error_line(const std::string& text);
