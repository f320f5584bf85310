// The program's entry: runs the phases of a job in their order.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"

namespace {
// An error before the evaluation ends the run on every process of a job at the
// same step. The processes meet once more first: the launcher stops a job when
// its first process ends with an error, which could cut process 0 short of
// the lines it still writes.
[[noreturn]] void end_early(int code) {
    std::cout.flush();
    std::cerr.flush();
    mpi_barrier();
    std::exit(code);
}
}  // namespace

int main(int argc, char** argv) {
    mpi_start(&argc, &argv);
    // A write beyond a file-size limit then fails and is reported as a lost
    // write, instead of the signal ending the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    install_out_of_memory_handler();
    note_phase("reading the command line");
    if (argc > 1) command_arguments.assign(argv + 1, argv + argc);
    if (is_help_request(argc, argv)) {
        print_usage(argv[0]);
        mpi_finish();
        return 0;
    }
    start_time = settings.process_count > 1 ? mpi_wtime() : process_clock_seconds();

    std::string config_file_name, result_file_name;
    int code = parse_command_line(argc, argv, config_file_name, result_file_name);
    if (code != 0) end_early(code);
    result_name = result_file_name;

    code = set_up_run(config_file_name, result_file_name);
    if (code != 0) end_early(code);
    find_longest_path();
    print_unneeded_species();

    if (!read_data_files()) end_early(2);
    set_paralog_counts();
    index_positions();  // the genes are all read: the neighbour searches may look them up by position

    write_heading();
    print_statistics();
    int32_t selected_count = run_main_loop();
    finish_run(selected_count);
    return 0;
}
