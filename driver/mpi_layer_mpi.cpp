#include <mpi.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "config/settings.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"

namespace {
bool mpi_running = false;   // initialised and not yet shut down
MPI_File result_mpi_file;
bool result_open = false;

// The collective open does not truncate, and old lines must not follow the new:
// an old regular file is deleted, or emptied where it cannot be removed (a
// folder without write permission). A link is followed to the file it names,
// which is the one the open then writes. Nothing else is deleted: a device or
// a fifo holds no old lines, and as root its removal would succeed.
void empty_old_result(const std::string& file_name) {
    std::string target = link_end(file_name);
    struct stat status;
    if (lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    if (MPI_File_delete(target.data(), MPI_INFO_NULL) == MPI_SUCCESS) return;
    std::error_code ignored;
    std::filesystem::resize_file(target, 0, ignored);
}
}  // namespace

void mpi_start(int* argc, char*** argv) {
    // Open MPI's shared-memory shared file pointer guards the pointer with a named
    // semaphore called after the file's base name alone. Two jobs on one node that
    // write files of the same name (result.txt in two folders) share it, and when one
    // closes its file it unlinks the semaphore under the other, whose ranks can then
    // move the pointer unguarded and overwrite each other's blocks. The lock-file
    // implementation locks a file named after the full path and the job, so it is
    // preferred; shared memory stays the fallback where file locks are not available.
    // A priority the user set is left alone.
    setenv("OMPI_MCA_sharedfp_sm_priority", "5", 0);
    MPI_Init(argc, argv);
    MPI_Comm_size(MPI_COMM_WORLD, &settings.process_count);
    MPI_Comm_rank(MPI_COMM_WORLD, &settings.process_rank);
    int initialised = 0;
    MPI_Initialized(&initialised);
    if (!initialised) {
        settings.process_count = 1;
        settings.process_rank = 0;
        return;
    }
    if (settings.process_count < 2) {
        MPI_Finalize();
        settings.process_count = 1;
        settings.process_rank = 0;
        return;
    }
    mpi_running = true;
}

void mpi_leave_job() {
    if (!mpi_running) return;
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank != 0) {
        MPI_Finalize();
        std::exit(0);
    }
    // Rank 0 runs the whole job alone: its times come from the process clock.
    start_time = process_clock_seconds();
}

void mpi_finish() {
    if (!mpi_running) return;
    mpi_running = false;
    MPI_Finalize();
}

double mpi_wtime() { return MPI_Wtime(); }

void mpi_barrier() {
    if (mpi_running && settings.process_count > 1) MPI_Barrier(MPI_COMM_WORLD);
}

int32_t mpi_sum_on_root(int32_t value) {
    if (!(mpi_running && settings.process_count > 1)) return value;
    int local = value, total = value;
    MPI_Reduce(&local, &total, 1, MPI_INT, MPI_SUM, 0, MPI_COMM_WORLD);
    return total;
}

void mpi_sum_on_all(int64_t* values, int count) {
    if (!(mpi_running && settings.process_count > 1)) return;
    MPI_Allreduce(MPI_IN_PLACE, values, count, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD);
}

void mpi_abort(int code) {
    if (mpi_running) MPI_Abort(MPI_COMM_WORLD, code);
    std::_Exit(code);
}

bool mpi_open_result(const std::string& file_name) {
    if (settings.process_rank == 0) empty_old_result(file_name);
    MPI_Barrier(MPI_COMM_WORLD);
    int rc = MPI_File_open(MPI_COMM_WORLD, const_cast<char*>(file_name.c_str()),
                           MPI_MODE_CREATE | MPI_MODE_WRONLY | MPI_MODE_SEQUENTIAL, MPI_INFO_NULL,
                           &result_mpi_file);
    if (rc != MPI_SUCCESS) return false;
    result_open = true;
    MPI_File_set_atomicity(result_mpi_file, 1);
    return true;
}

bool mpi_write_shared(const std::string& text) {
    if (!result_open) return false;
    MPI_Status status;
    int rc = MPI_File_write_shared(result_mpi_file, const_cast<char*>(text.data()),
                                   static_cast<int>(text.size()), MPI_CHAR, &status);
    if (rc != MPI_SUCCESS) return false;
    // A file that cannot grow (a full disk, a file-size limit) takes part of
    // the text and still reports success: only the count tells.
    int written = 0;
    return MPI_Get_count(&status, MPI_CHAR, &written) == MPI_SUCCESS &&
           written == static_cast<int>(text.size());
}

bool mpi_close_result() {
    if (!result_open) return true;
    result_open = false;
    return MPI_File_close(&result_mpi_file) == MPI_SUCCESS;
}
