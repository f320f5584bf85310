/*
 * Builds without MPI run as a single process: collective calls do nothing or return the caller's
 * value, the shared result file never opens, and abort exits at once.
 */
#include "driver/mpi_layer.h"

#include <cstdlib>

void mpi_start(int*, char***) {}
void mpi_leave_job() {}
void mpi_finish() {}
double mpi_wtime() { return 0.0; }
void mpi_barrier() {}
int32_t mpi_sum_on_root(int32_t value) { return value; }
void mpi_sum_on_all(int64_t*, int) {}
void mpi_abort(int code) { std::_Exit(code); }
bool mpi_open_result(const std::string&) { return false; }
bool mpi_write_shared(const std::string&) { return false; }
bool mpi_close_result() { return true; }
