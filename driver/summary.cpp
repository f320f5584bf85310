// Statistics of the reference species before the main loop, and the end of
// the run: the summed count of selections, the elapsed time, MPI shut-down.
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"

namespace {
const std::string& reference_name() {
    static const std::string none;
    return settings.species.empty() ? none : settings.species[0].name;
}

// The collective calls of a job's end: the count summed on process 0, the
// file closed, and every process told what failed in any of them. Returns
// the job's exit code when something failed, else 0. After a lost write
// process 0 has cut the file back to the blocks written whole and said so
// once; a process whose memory ran out has said so itself.
int end_job(int32_t& selected_count) {
    job_in_main_loop = false;
    selected_count = mpi_sum_on_root(selected_count);
    // Closing flushes the shared file: results lost there are lost writes too.
    if (!mpi_close_result()) settings.run_failures |= failure_lost_write;
    int64_t totals[3] = {(settings.run_failures & failure_lost_write) != 0,
                         (settings.run_failures & failure_out_of_memory) != 0, settings.result_bytes};
    mpi_sum_on_all(totals, 3);
    if (totals[0] == 0 && totals[1] == 0) return 0;
    if (settings.process_rank == 0 && totals[0] != 0) {
        // The blocks share one file pointer, so no process knows where a lost block
        // began: the blocks written whole hold the file's first bytes as long as no
        // block found room after a lost one.
        cut_result_file(totals[2]);
        error_line("Can't write " + result_name);
    }
    // The launcher stops a job's other processes when one ends with an error:
    // none ends before process 0 has cut the file.
    mpi_barrier();
    return totals[1] != 0 ? 4 : 3;
}

[[noreturn]] void end_process(int code) {
    std::cout.flush();
    std::_Exit(code);
}
}  // namespace

void print_statistics() {
    uint64_t contigs = 0, genes = 0, several_contigs = 0, several_genes = 0;
    if (!settings.species.empty()) {
        for (const auto& [name, contig] : settings.species[0].contigs) {
            ++contigs;
            genes += contig.genes.size();
            if (contig.genes.size() > 1) {
                ++several_contigs;
                several_genes += contig.genes.size();
            }
        }
    }
    if (settings.process_rank != 0) return;
    std::cout << "\n" << reference_name() << " in total: " << contigs << " contigs, " << genes << " genes."
              << std::endl;
    std::cout << "With several genes: " << several_contigs << " contigs, " << several_genes << " genes."
              << std::endl;
}

void finish_run(int32_t selected_count) {
    note_phase("ending the run");
    double end_time;
    if (settings.process_count > 1) {
        int code = end_job(selected_count);
        if (code != 0) end_process(code);
        end_time = mpi_wtime();
    } else {
        end_time = process_clock_seconds();
    }
    if (settings.process_rank == 0) {
        std::cout << "                                  \n"
                  << reference_name() << " candidate genes selected: " << selected_count << std::endl;
        int64_t elapsed = static_cast<int64_t>(end_time - start_time);
        if (elapsed > 300) std::cout << "\n" << static_cast<int64_t>(elapsed / 60.0) << "m";
        else std::cout << "\n" << elapsed << "s";
        std::cout << ": Completed OK." << std::endl;
    }
    mpi_finish();
}

void end_failed_process() {
    // What this process counted is lost with its failure: the job prints no summary.
    int32_t count = 0;
    end_process(end_job(count));
}
