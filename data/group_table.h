// What the cluster and orthogroup readers share: the runs of rows that make
// a cluster or a group, the pair counter with its progress line, and the
// per-species table that they print after each file.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "config/text.h"
#include "data/reader_common.h"

// Reads the rows after the heading as runs: take_row(line) reads a row and is
// false for a row that ends the run (which belongs to no run); a run also ends
// at the end of the file; end_run() closes each run. False after a read error,
// at once, without closing the run being read.
template <typename TakeRow, typename EndRun>
bool read_runs(LineReader& reader, TakeRow take_row, EndRun end_run) {
    std::string line;
    while (next_data_line(reader, line)) {
        // One run: its rows up to the row that ends it, or to the end of the file.
        while (take_row(line)) {
            if (!next_data_line(reader, line)) break;
        }
        if (reader.read_error) return false;
        end_run();
    }
    return !reader.read_error;
}

// Pairs linked from one file, with the progress counter that shows every
// 10,000th pair from pair 0 on.
struct PairCounter {
    bool show_progress = false;
    std::ostream* progress = nullptr;
    int32_t pairs = 0;
};

// A counter at 0 whose progress goes where the listing switch sends it.
PairCounter pair_counter(bool listing);

// Counts one more linked pair, first showing the count so far when due.
void count_pair(PairCounter& counter);

// Prints "Contigs, genes and pairs collected per species:" and one row for
// every used species on standard output, and leaves the stream left-aligned.
void print_group_table();
