// The only unit that speaks MPI. vantrelmpi links mpi_layer_mpi.cpp; the
// deliverables without MPI link mpi_layer_none.cpp, where every call is a
// one-process no-op.
#pragma once

#include <cstdint>
#include <string>

// Starts MPI and sets process_count and process_rank; keeps MPI only for a
// job of two or more processes.
void mpi_start(int* argc, char*** argv);

// -N given: inside a job of several processes, rank 0 goes on alone as a
// one-process run and every other rank shuts MPI down and exits with 0.
void mpi_leave_job();

// Shuts MPI down when it is still running (help request and normal end).
void mpi_finish();

double mpi_wtime();
void mpi_barrier();
// The sum of every process's value, on rank 0 (other ranks get their own back).
int32_t mpi_sum_on_root(int32_t value);
// Replaces each of the values by its sum over every process, on every process.
void mpi_sum_on_all(int64_t* values, int count);
// Ends every process of the job at once with the exit code.
[[noreturn]] void mpi_abort(int code);

// The shared result file of a job of several processes: rank 0 deletes an
// old file, all meet at a barrier, then open it collectively in atomic mode.
bool mpi_open_result(const std::string& file_name);
// False unless the whole text was written.
bool mpi_write_shared(const std::string& text);
bool mpi_close_result();
