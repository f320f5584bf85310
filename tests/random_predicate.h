// Random predicates for the differential tests: searches of the IN family,
// IN2, OVER loops, OR and AND blocks and ADDs, and, where asked, loops through
// labels that a search closes.
#pragma once

#include <random>
#include <vector>

#include "genome_fixture.h"
#include "random_genome.h"

namespace random_predicate {

using genome_fixture::make_op;

constexpr int32_t Y = target_yes, N = target_no;

// The kinds of homology data the random runs use: pair files, pair files with
// the paralogs of mode H, similarity matrices.
enum class Mode { pairs, paralogs, matrix };

// Random span rule and collinearity flags.
inline void choose_search_rules(std::mt19937& random) {
    use_span_rule(random_genome::span_rules[random() % 3]);
    settings.check_order = random() % 2 == 0;
    settings.check_strand = random() % 3 == 0;
    settings.allow_inversion = random() % 2 == 0;
}

// The mode's switches, with a random rank mode and symmetry of the links.
inline void use_mode(std::mt19937& random, Mode mode) {
    settings.homology_mode = mode != Mode::matrix;
    settings.gene_info_files = mode == Mode::paralogs;
    settings.matrix_mode = mode == Mode::matrix;
    settings.rank_mode = static_cast<int32_t>(random() % 3);
    settings.symmetric_links = random() % 2 == 0;
}

// Random predicates of the IN family, IN2, OVER loops, OR and AND blocks and
// ADDs, each search with a random witness (0 to 4), HOLD masks, range and
// target (a species or a taxon); in matrix mode the backcheck forms too, with
// best-hit flags.
// With few choices, the same search comes back with other destinations (in
// repeat mode, other partners to resume from).
struct PredicateMaker {
    std::mt19937& random;
    bool matrix;
    bool few_choices;
    std::vector<Operator> ops;  // operators 1 on
    int32_t last_target = 1;
    bool label_loops = false;  // make() also writes loops that a search closes

    int pick(int choices) { return static_cast<int>(random() % static_cast<unsigned>(choices)); }
    int32_t here() const { return static_cast<int32_t>(ops.size()) + 1; }

    Operator search_op(int32_t opcode) {
        static const int32_t targets[] = {1, -1, 2, 3, -2, -3};
        static const int32_t ranges[] = {2500, 600, 0, 1000000};
        static const int32_t holds[] = {1, 3, 5, 7};
        static const int32_t flags[] = {0, 0x1, 0x12, 0x96, 0x1FF};
        Operator op = make_op(opcode, targets[few_choices ? 0 : pick(6)], 0, 0, few_choices ? 1 + pick(2) : pick(5),
                              ranges[few_choices ? 0 : pick(4)]);
        op.hold1 = holds[few_choices ? 0 : pick(4)];
        op.hold2 = holds[pick(4)];
        if (matrix) {
            op.bbh_flags = flags[pick(5)];
            op.lambda = 0.5f;
        }
        last_target = op.target;
        return op;
    }
    // A search of the IN family or IN2 whose No-target ends the evaluation now and then.
    void search() {
        int32_t opcode = pick(3) == 0 ? OP_IN2 : OP_IN + (few_choices ? 0 : pick(5));
        if (matrix && pick(2) == 0) opcode = opcode == OP_IN2 ? OP_IN2BK : opcode + OP_INBK - OP_IN;
        Operator op = search_op(opcode);
        op.yes = here() + 1;
        op.no = pick(4) == 0 ? N : op.yes;
        ops.push_back(op);
    }
    void add() {
        ops.push_back(make_op(OP_ADD, pick(2) == 0 ? 0 : last_target, here() + 1, here() + 1));
    }
    void statement() {
        if (pick(3) == 0)
            add();
        else
            search();
    }
    // OVER, a body of one or two statements, NEXT.
    void over_loop() {
        const int32_t over = here();
        Operator op = search_op(pick(2) == 0 || !matrix ? OP_OVER : OP_OVERBK);
        ops.push_back(op);
        for (int n = 1 + pick(2); n > 0; --n) statement();
        ops.push_back(make_op(OP_NEXT, 0, over, over));
        ops[static_cast<size_t>(over - 1)].yes = over + 1;
        ops[static_cast<size_t>(over - 1)].no = here();
    }
    // BOR or BAND, two searches, EOR or EAND of witness 1.
    void block() {
        const bool or_block = pick(2) == 0;
        ops.push_back(make_op(or_block ? OP_BOR : OP_BAND, no_target, here() + 1, here() + 1));
        search();
        if (pick(2) == 0) over_loop(); else search();
        ops.push_back(make_op(or_block ? OP_EOR : OP_EAND, no_target, here() + 1, N, 1));
    }
    // A label, one or two statements, and a search that jumps back to the
    // label when it finds a group, or when it finds none.
    void label_loop() {
        const int32_t top = here();
        for (int n = 1 + pick(2); n > 0; --n) statement();
        Operator op = search_op(OP_IN + (few_choices ? 0 : pick(5)));
        const bool back_when_found = pick(2) == 0;
        op.yes = back_when_found ? top : here() + 1;
        op.no = back_when_found ? here() + 1 : top;
        ops.push_back(op);
    }
    void make(int parts) {
        for (int part = 0; part < parts; ++part) {
            const int kind = pick(label_loops ? 7 : 6);
            if (kind < 3) statement();
            else if (kind < 5) over_loop();
            else if (kind < 6) block();
            else label_loop();
        }
        ops.push_back(make_op(OP_ADD, 0, Y, Y));
    }
};

}  // namespace random_predicate
