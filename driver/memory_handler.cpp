// The new-handler: running out of memory anywhere ends the run with a message
// that names the phase and exit code 4, the result file in whole blocks.
// Operator new calls it before it would throw, so no allocation failure can
// be swallowed by a stream or thrown through code that may not throw; and
// nothing it does needs the memory that ran out: the message waits ready
// in a fixed buffer and goes straight to the error stream.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <new>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"

namespace {
bool run_started = false;  // main has begun: the settings are built

// Room that a process of a job gives back when its memory runs out, for the
// collective calls of the end.
void* reserve = nullptr;
constexpr size_t reserve_size = 4 << 20;

void say_out_of_memory() {
    const std::string_view line = out_of_memory_line();
    // What the console already holds comes first.
    std::cout.flush();
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) return;
}

[[noreturn]] void out_of_memory() {
    std::free(reserve);
    reserve = nullptr;
    say_out_of_memory();
    if (!run_started) std::_Exit(4);
    if (settings.process_count > 1) {
        if (job_in_main_loop) {
            settings.run_failures |= failure_out_of_memory;
            end_failed_process();
        }
        // Elsewhere the processes may be anywhere between two collective calls.
        mpi_abort(4);
    }
    if (settings.result_file.is_open()) cut_result_file(settings.result_bytes);
    std::_Exit(4);
}
// The handler is in place before any other object of the program is built:
// the settings allocate while they are built.
struct HandlerFromTheStart {
    HandlerFromTheStart() { std::set_new_handler(out_of_memory); }
};
__attribute__((init_priority(101))) HandlerFromTheStart handler_from_the_start;
}  // namespace

void install_out_of_memory_handler() {
    if (settings.process_count > 1) reserve = std::malloc(reserve_size);
    std::set_new_handler(out_of_memory);
    run_started = true;
}
