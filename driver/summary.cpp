// Statistics of the reference species before the main loop, and the end of
// the run: the summed count of selections, the elapsed time, MPI shut-down.
#include <cstdint>
#include <iostream>

#include "config/settings.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"

namespace {
const std::string& reference_name() {
    static const std::string none;
    return settings.species.empty() ? none : settings.species[0].name;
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
    double end_time;
    if (settings.process_count > 1) {
        selected_count = mpi_sum_on_root(selected_count);
        // Closing flushes the shared file: results lost there are no success.
        if (!mpi_close_result()) report_lost_write();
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
