// Times the phases of a run from inside, for the benchmark scripts. Linked
// into vantrelphase and vantrelmpiphase only, whose linker sends main's call
// of run_main_loop here (--wrap); the program's own objects are unchanged.
//
// Each process notes the clock when it starts (before main), when the main
// loop begins and when each round of it ends, and adds on the error stream
//   Phases: process R rounds N selected S wall W0 W1 E1 .. EN processor C0 C1 D1 .. DN
// with W in seconds since the epoch (the clock of the shell's EPOCHREALTIME)
// and C in processor seconds of the process (user and system). W1 - W0 is
// reading and set-up of the same run, E1 - W1 its evaluation (the main loop,
// result blocks written): no phase is the difference of two runs.
//
// VANTREL_BENCH_SECONDS=S runs the main loop again until its rounds have
// taken S processor seconds (one round at least, 1,000 at most), so that a
// short evaluation is timed over many rounds of one process. A round reads
// what the reading left and writes its blocks after those of the round before,
// so the result file holds the blocks once per round; every round must select
// as many genes as the first, or the run fails.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "config/settings.h"

extern "C" int32_t __real__Z13run_main_loopv();

namespace {

double clock_seconds(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

struct Stamp {
    double wall = clock_seconds(CLOCK_REALTIME);
    double processor = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
};
const Stamp started;

double seconds_wanted() {
    const char* text = std::getenv("VANTREL_BENCH_SECONDS");
    return text != nullptr ? std::atof(text) : 0.0;
}

}  // namespace

extern "C" int32_t __wrap__Z13run_main_loopv() {
    const double wanted = seconds_wanted();
    const Stamp begin;
    std::vector<Stamp> ends;
    int32_t selected = 0;
    do {
        const int32_t count = __real__Z13run_main_loopv();
        ends.emplace_back();
        if (ends.size() == 1) {
            selected = count;
        } else if (count != selected) {
            std::fprintf(stderr, "Phases: round %zu selected %d genes, the first %d\n", ends.size(), count, selected);
            std::exit(4);
        }
    } while (ends.back().processor - begin.processor < wanted && ends.size() < 1000);

    // One write of the whole line, so that the lines of the processes of a job do not mix.
    std::string line = "Phases: process " + std::to_string(settings.process_rank) + " rounds " +
                       std::to_string(ends.size()) + " selected " + std::to_string(selected) + " wall";
    auto add = [&line](double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, " %.6f", seconds);
        line += text;
    };
    add(started.wall);
    add(begin.wall);
    for (const Stamp& end : ends) add(end.wall);
    line += " processor";
    add(started.processor);
    add(begin.processor);
    for (const Stamp& end : ends) add(end.processor);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    return selected;
}
