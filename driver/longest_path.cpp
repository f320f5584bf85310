// The longest accepted path of ADD operators (the result columns) and the
// species that the predicate needs.
#include <iostream>

#include "config/settings.h"
#include "data/reader_common.h"
#include "driver/driver.h"
#include "engine/trace.h"

namespace {

// The walk ends after this many steps and keeps the longest path found until then, so a predicate
// whose branches lead back to earlier operators cannot hold it longer.
constexpr int32_t step_limit = 1000;

// An open branch point of the walk.
struct BranchPoint {
    // Only the innermost open branch point counts the ADDs, so backtracking trims from the path
    // exactly the entries that its own branch appended.
    int32_t adds;     // ADD entries appended to the path since it was opened
    int32_t pending;  // its No-target
    bool taken;       // the No-target has been followed

    BranchPoint(int32_t pending) : adds(0), pending(pending), taken(false) {}
};

void print_longest_path() {
    // With output_x_only, a path entry after the first whose target is 0 is neither named nor
    // counted: targets 0, 2, 0, 3 give "Maximum 3 gene(s)" and three names.
    const bool x_only = settings.output_x_only;
    int32_t shown = settings.longest_path_adds;
    std::string names;
    for (size_t p = 0; p < settings.longest_path.size(); ++p) {
        int32_t target = settings.predicate[static_cast<size_t>(settings.longest_path[p])].target;
        if (x_only && p > 0 && target == 0) {
            --shown;
            continue;
        }
        names += " ";
        names += target_name(target);
    }
    std::cout << "\nMaximum " << shown << " gene(s) per line:" << names << "\n\n";
}

// mark_needed_species marks the targets of these forms as needing homologs in matrix mode.
bool is_bk_form(int32_t opcode) { return (opcode >= OP_INBK && opcode <= OP_RRINBK) || opcode == OP_IN2BK; }

}  // namespace

// Depth first from operator 1: an operator whose Yes and No differ opens a branch point, and the
// walk follows Yes. Reaching target_yes or an index past the predicate ends a path; a negative
// target, or a step to 0, drops the branch without recording it. Example: operator 1 is an ADD
// with Yes 2 and No 3. The path holds 1, and once the Yes side ends, backtracking trims what that
// side added and resumes at 3 with the path [1].
void find_longest_path() {
    const int32_t count = static_cast<int32_t>(settings.predicate.size());
    std::vector<int32_t> path;
    std::vector<BranchPoint> open;
    int32_t k = 1;
    int32_t steps = 0;
    settings.longest_path.clear();
    settings.longest_path_adds = 0;
    for (;;) {
        bool backtrack = false;
        if (k == target_yes || k >= count) {
            // Only a strictly longer path replaces the kept one, so among paths of equal length
            // the first one found stays.
            if (static_cast<int32_t>(path.size()) > settings.longest_path_adds) {
                settings.longest_path = path;
                settings.longest_path_adds = static_cast<int32_t>(path.size());
            }
            backtrack = true;
        } else if (k < 0) {
            backtrack = true;
        } else {
            const Operator& op = settings.predicate[static_cast<size_t>(k)];
            if (op.opcode == OP_ADD) {
                path.push_back(k);
                if (!open.empty()) ++open.back().adds;
            }
            if (op.yes != op.no) {
                open.emplace_back(op.no);
                k = op.yes;
            } else {
                // NEXT passes out of its loop instead of returning to the OVER.
                k = op.opcode == OP_NEXT ? k + 1 : op.yes;
            }
            if (k == 0) backtrack = true;
        }
        if (backtrack) {
            bool resumed = false;
            while (!open.empty()) {
                BranchPoint& branch = open.back();
                path.resize(path.size() - static_cast<size_t>(branch.adds));
                branch.adds = 0;
                // A No-target of 0 is never followed; a branch point whose No side is done is
                // popped, and the search goes on at the one below it.
                if (!branch.taken && branch.pending != 0) {
                    branch.taken = true;
                    k = branch.pending;
                    resumed = true;
                    break;
                }
                open.pop_back();
            }
            if (!resumed) break;
        }
        if (++steps >= step_limit) break;
    }
    if (console_below(2)) print_longest_path();
}

void mark_needed_species() {
    if (!settings.species.empty()) {
        // The reference species at index 0 is used and needs homologs whatever the predicate
        // holds.
        settings.species[0].used = true;
        settings.species[0].homologs_needed = true;
    }
    const bool homology_with_info = settings.homology_mode && settings.gene_info_files;
    for (size_t k = 1; k < settings.predicate.size(); ++k) {
        const Operator& op = settings.predicate[k];
        const bool over = op.opcode == OP_OVER || op.opcode == OP_OVERBK;
        const bool search = op.opcode >= OP_IN && op.opcode <= OP_IN2BK;
        if (!over && !search) continue;
        // Example: bbh_flags 5 gives 5 & 7 = 5, so in homology mode with gene info files the
        // target's paralogs are needed; only flags with all three low bits set skip them.
        const bool paralogs = homology_with_info && (op.bbh_flags & 7) != 7;
        const bool homologs =
            over || (!homology_with_info && settings.matrix_mode &&
                     (settings.symmetric_links || is_bk_form(op.opcode) ||
                      (settings.rank_mode == 0 && (op.bbh_flags & 0x1C7) != 0)));
        auto mark = [&](int32_t s) {
            if (s < 0 || s >= static_cast<int32_t>(settings.species.size())) return;
            Species& species = settings.species[static_cast<size_t>(s)];
            species.used = true;
            if (homologs) species.homologs_needed = true;
            if (paralogs) species.paralogs_needed = true;
        };
        if (op.target >= 0) {
            mark(op.target);
        } else if (-static_cast<int64_t>(op.target) < static_cast<int64_t>(settings.taxa.size())) {
            for (int32_t member : settings.taxa[static_cast<size_t>(-op.target)].members) mark(member);
        }
    }
}

void print_unneeded_species() {
    if (!console_below(2)) return;
    int32_t unneeded = 0;
    std::string names;
    for (const Species& species : settings.species) {
        if (species.used) continue;
        ++unneeded;
        names += " " + species.name;
    }
    if (unneeded > 0) std::cout << unneeded << " unneeded species removed:" << names << "\n";
}
