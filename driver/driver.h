// The driver's phases, in the order main runs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

// Start of the run in seconds (MPI clock with several processes, else the process clock).
extern double start_time;

// Wall-clock seconds since the process started.
double process_clock_seconds();

// Program start: help request, usage text, command line.
bool is_help_request(int argc, char** argv);
std::string program_name(const char* argument0);
void print_usage(const char* argument0);
// Fills settings from the options and parameters and names the two files;
// returns 0, or the exit code 1 after printing the message.
int parse_command_line(int argc, char** argv, std::string& config_file_name,
                       std::string& result_file_name);

// Run set-up: configuration, result file, console report and predicate
// listing. Returns 0, or the exit code (2 or 3) after printing the message.
int set_up_run(const std::string& config_file_name, const std::string& result_file_name);
// The file that a name leads to when its last part is a symbolic link: the
// chain of links followed to its end, a relative target taken from the
// link's folder, also when the last link dangles (its target is then the file
// that opening the name for writing creates); else the name itself.
std::string link_end(const std::string& name);
void print_predicate();
// The command-line arguments from argument 1 on, as the console report shows them.
extern std::vector<std::string> command_arguments;

// Longest ADD path (the result columns) and the species each run needs.
// The species are marked at the set-up, before the result file is opened;
// their listing follows the path's.
void find_longest_path();
void mark_needed_species();
void print_unneeded_species();

// One data file of the run.
struct DataFile {
    enum Kind { gene_info, clusters, orthogroups, matrix, self_matrix, pairwise, homologs, paralogs };
    Kind kind;
    int32_t species;   // whose file it is (pairwise: the first species); -1 for a group file
    int32_t other;     // pairwise: the second species; else -1
    std::string name;  // as the reader opens it; pairwise: the stem, the two species names
};

// Every data file that the mode reads for the species marked as needed, in
// the order of reading.
std::vector<DataFile> data_files();

// Reads every data file the mode needs, in its order, with the logging
// set-up; false after a reader failed and the driver's line was printed.
bool read_data_files();
void set_up_logging();

// Re-ranking of the link lists (matrix mode) and the paralog counts.
void rerank_homologs();
void set_paralog_counts();

// The result file. result_name names it in the messages; rank_suffix (a TAB
// and the rank) ends every result line of a job of several processes.
extern std::string result_name;
extern std::string rank_suffix;
void write_heading();
void write_result_block(Gene* gene, const std::vector<Group>& result_groups);
// The two steps of write_result_block: the block's text (kept until the next
// block is built) and its one write.
const std::string& result_block(Gene* gene, const std::vector<Group>& result_groups);
void write_block_text(const std::string& text);
// Cuts the result file back to its first bytes (the heading and the blocks
// written whole). A file that cannot be cut keeps what it holds.
void cut_result_file(int64_t bytes);

// Failures that end a run: bits of settings.run_failures. A process alone
// ends at once ("Can't write " and the file name, exit code 3; or out of
// memory, exit code 4). A process of a job that fails between the barrier
// after the heading and the end of the run (job_in_main_loop), where only the
// collective calls of the end are left, goes to them at once
// (end_failed_process); the others learn of it there, and every process ends
// with the failure's code.
constexpr int32_t failure_lost_write = 1;
constexpr int32_t failure_out_of_memory = 2;
extern bool job_in_main_loop;
[[noreturn]] void end_failed_process();
// The new-handler: a failed allocation anywhere says "Out of memory while "
// and the phase (config/out_of_memory.h) and ends the run with exit code 4,
// the result file in whole blocks.
void install_out_of_memory_handler();

// Repeat mode: start_repetitions begins the record of a new reference gene;
// after each success of the gene, repeat_again tells whether to evaluate it
// again. It is false where the next evaluation would repeat an earlier one of
// the gene (it would follow a result whose slot-0 genes an earlier evaluation
// followed), and once the gene's results hold repeat_group_limit groups
// together, with a line naming the gene. prove_repeat_ends is on by default;
// the tests turn it off to run the plain path, which ends a gene only where a
// success gives the whole result of an earlier one.
constexpr int64_t default_repeat_group_limit = 100000;
extern bool prove_repeat_ends;
extern int64_t repeat_group_limit;
void start_repetitions();
bool repeat_again(const Gene& gene, const std::vector<Group>& result);

// Statistics of the reference species, main loop, and the end of the run.
void print_statistics();
int32_t run_main_loop();  // returns the number of selected genes of this process
// Order of the reference contigs with several processes: more genes first.
bool has_more_genes(const Contig* a, const Contig* b);
void finish_run(int32_t selected_count);
