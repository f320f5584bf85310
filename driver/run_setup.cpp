// Run set-up: the configuration, the result file, the console report and
// the listing of the compiled predicate.
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <iterator>

#include "config/config_reader.h"
#include "config/out_of_memory.h"
#include "config/settings.h"
#include "data/readers.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"
#include "engine/trace.h"

std::vector<std::string> command_arguments;

std::string link_end(const std::string& name) {
    namespace fs = std::filesystem;
    std::string path = name;
    // As many links as the system follows in one path before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return path;
        const fs::path next = target.is_absolute() ? target : fs::path(path).parent_path() / target;
        // A link into /proc (/dev/stdout) stands for an open file of the process
        // that follows it, often a pipe: the chain ends before it.
        const fs::path place = fs::absolute(next, error).lexically_normal();
        if (error) return path;
        const auto top = std::next(place.begin());
        if (top != place.end() && *top == "proc") return path;
        path = next.string();
    }
    return path;
}

namespace {

bool is_search_or_set(int32_t opcode) { return opcode == OP_SET || (opcode >= OP_IN && opcode <= OP_OVERBK); }

void print_taxa() {
    for (const Taxon& taxon : settings.taxa) {
        std::cout << taxon.name << "[" << taxon.member_count << "]:";
        for (int32_t member : taxon.members)
            std::cout << " " << settings.species[static_cast<size_t>(member)].name;
        std::cout << "\n";
    }
}

void print_report() {
    std::cout << "\nSynteny and homology analysis utility (v" << program_version << ")";
    if (settings.process_count > 1) std::cout << " MPI*" << settings.process_count;
    std::cout << "\n\n arguments:";
    for (const std::string& argument : command_arguments) std::cout << " " << argument;
    std::cout << "\n\n"
              << "Taxa: " << settings.taxa.size() << "  Species: " << settings.species_count
              << "  Mode: " << settings.mode << "\n"
              << std::flush;
}

// Where a path leads: the links of its last part followed, then an existing
// file by its canonical path, one that does not exist yet by the canonical
// path of the deepest folder on the way that exists and the rest as written.
// Empty when that cannot be told.
std::filesystem::path file_place(const std::string& name) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(link_end(name), error);
    if (error) return {};
    std::filesystem::path place = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::filesystem::path() : place;
}

// Whether writing the result file would write the input file: two existing
// files by device and inode (hard links too), else by the place each path
// leads to (result_place: that of the result file), so that a result file
// created there would be read as the input.
bool would_write_input(const std::string& input, const std::string& result,
                       const std::filesystem::path& result_place) {
    std::error_code ignored;
    if (std::filesystem::equivalent(input, result, ignored)) return true;
    const std::filesystem::path place = file_place(input);
    return !place.empty() && place == result_place;
}

// The input file that the result file would overwrite, as the run names it,
// or the empty text: the configuration, then every data file in the order of
// reading, whether it exists or not.
std::string input_under_result(const std::string& config_file_name, const std::string& result_file_name) {
    const std::filesystem::path result_place = file_place(result_file_name);
    auto under_result = [&](const std::string& input) {
        return would_write_input(input, result_file_name, result_place);
    };
    if (under_result(config_file_name)) return config_file_name;
    for (const DataFile& file : data_files()) {
        if (file.kind != DataFile::pairwise) {
            if (under_result(file.name)) return file.name;
            continue;
        }
        // The reader tries the name of the pair in its order first and, when that
        // cannot be opened, the reversed name: a result file created under either
        // would be read.
        const std::string first = pairwise_name(file.species, file.other);
        if (under_result(first)) return first;
        const std::string opened = pairwise_file(file.species, file.other);
        if (opened != first && under_result(opened)) return opened;
    }
    return "";
}

}  // namespace

void print_predicate() {
    std::cout << "\nThe predicate (scenario) consists of " << settings.predicate.size() << " terms:\n";
    for (size_t k = 0; k < settings.predicate.size(); ++k) {
        const Operator& op = settings.predicate[k];
        const char* keyword = op.opcode >= 0 && op.opcode < keyword_count ? keywords[op.opcode] : "????????";
        std::cout << std::right << std::setw(3) << k << "  " << keyword << " \t" << std::left << std::setw(16)
                  << target_name(op.target) << std::right;
        write_next(std::cout, op.yes);
        if (op.no == op.yes) std::cout << "    ";
        else write_next(std::cout, op.no);
        if (is_search_or_set(op.opcode)) {
            std::cout << "  " << std::setw(2) << op.witness << " " << op.range << std::setw(3) << op.bbh_flags
                      << std::fixed << std::setprecision(3) << std::setw(7) << op.rank << std::setw(6)
                      << op.score << std::scientific << std::setprecision(1) << std::setw(9) << op.e_value
                      << " "
                      << std::fixed << std::setprecision(3) << op.lambda << std::setw(3) << op.hold1
                      << std::setw(3) << op.hold2;
        } else if (op.opcode == OP_EOR || op.opcode == OP_EOS || op.opcode == OP_EAND) {
            std::cout << "  " << std::setw(2) << op.witness;
        } else if (op.opcode == OP_ADD) {
            write_field_list(std::cout, op);
        }
        std::cout << "\n";
    }
}

int set_up_run(const std::string& config_file_name, const std::string& result_file_name) {
    if (!read_config(config_file_name)) {
        if (settings.process_rank == 0) error_line("Config file error.");
        return 2;
    }
    note_phase("setting up the run");
    // The data files to read follow from the species that the predicate needs.
    mark_needed_species();
    // The result file is opened only now, so a configuration error leaves an old one
    // untouched, and never when it is one of the inputs.
    const std::string input = input_under_result(config_file_name, result_file_name);
    if (!input.empty()) {
        if (settings.process_rank == 0)
            error_line("Result file " + result_file_name + " would overwrite the input file " + input);
        return 3;
    }
    bool opened = false;
    if (settings.process_count == 1) {
        do settings.result_file.open(result_file_name, std::ios::out | std::ios::trunc);
        while (!settings.result_file && lack_of_memory_handled());
        opened = static_cast<bool>(settings.result_file);
    } else {
        opened = mpi_open_result(result_file_name);
    }
    if (!opened) {
        if (settings.process_rank == 0) error_line("Can't open " + result_file_name);
        return 3;
    }
    if (settings.process_rank != 0) return 0;
    print_report();
    if (settings.effective_console_level() <= 1) {
        print_taxa();
        print_predicate();
    }
    return 0;
}
