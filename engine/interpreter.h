// State of the evaluation that runs in evaluate_predicate: the interpreter,
// its searches and the trace read and write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "engine/engine.h"

// The source species of IN2 before any IN2 ran: equal to no target, not even to none.
constexpr int64_t no_species = INT64_MIN;

struct Evaluation {
    Gene* reference_gene = nullptr;
    std::vector<Group> previous_result;
    std::size_t repeat_cursor = 0;
    int32_t search_target = no_target;
    int32_t in2_target = no_target;
    int64_t in2_source_species = no_species;
    int32_t reference_range = 0;
    int32_t direction = 0;
    int32_t or_count = -1;
    int32_t and_count = -1;
    int32_t over_step = 0;
    int32_t over_position = 0;
    // Positions of the OVER loop in the reference contig's genes in name order.
    uint32_t slot1_cursor = 0;
    uint32_t slot2_cursor = 0;
    // Span limit of group2: the range of the OVER visited last, or, while no
    // OVER ran in this evaluation, that of the IN-family search that last filled group1.
    int32_t in2_range = 0;
    bool over_visited = false;
    int32_t search_case = 0;
    bool tracing = false;
    bool log_active = false;
    Operator saved_operator0;
};

extern Evaluation evaluation;
