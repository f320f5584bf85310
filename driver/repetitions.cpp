// Repeat mode: where the repetitions of one reference gene end.
//
// An evaluation reads of the result before it only what each IN-family search
// resumes from: whether the result holds a group at the place the search
// looks and, if so, that group's slot-0 gene. An evaluation is otherwise
// determined by the gene, so one that follows a result with the same slot-0
// genes as a result an earlier evaluation of the gene followed (the empty one
// of the first evaluation included) repeats that evaluation, and every
// evaluation after it repeats the ones after that: nothing the gene could
// still give is new, and it ends there without a word. Where the results grow
// without end no two of them agree; a bound on the groups that the gene's
// results hold together ends it, with a line that names the gene.
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/driver.h"

bool prove_repeat_ends = true;
int64_t repeat_group_limit = default_repeat_group_limit;

namespace {

int64_t evaluations = 0;
int64_t groups_returned = 0;
// The slot-0 genes of every result that an evaluation of the gene followed.
std::set<std::vector<const Gene*>> results_followed;
// On the plain path: every result of a success of the gene, field by field.
std::set<std::string> results_given;

std::vector<const Gene*> slot0_genes(const std::vector<Group>& result) {
    std::vector<const Gene*> genes;
    genes.reserve(result.size());
    for (const Group& group : result) genes.push_back(group.genes[0]);
    return genes;
}

template <typename T>
void append_bytes(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string whole_result(const std::vector<Group>& result) {
    std::string key;
    for (const Group& g : result) {
        append_bytes(key, g.gene_count);
        append_bytes(key, g.resume_slots);
        append_bytes(key, g.slot_flags);
        append_bytes(key, g.rank_limit);
        append_bytes(key, g.score_limit);
        append_bytes(key, g.found_rank);
        append_bytes(key, g.found_score);
        append_bytes(key, g.evalue_limit);
        for (const Gene* gene : g.genes) append_bytes(key, gene);
    }
    return key;
}

}  // namespace

void start_repetitions() {
    evaluations = 0;
    groups_returned = 0;
    results_followed.clear();
    results_given.clear();
    if (prove_repeat_ends) results_followed.emplace();
}

bool repeat_again(const Gene& gene, const std::vector<Group>& result) {
    ++evaluations;
    groups_returned += static_cast<int64_t>(result.size());
    if (prove_repeat_ends ? !results_followed.insert(slot0_genes(result)).second
                          : !results_given.insert(whole_result(result)).second)
        return false;
    if (groups_returned < repeat_group_limit) return true;
    std::string message;
    if (settings.process_count > 1) {
        message += '[';
        message += std::to_string(settings.process_rank);
        message += "] ";
    }
    message += "Runtime error: repetitions of gene ";
    message += gene.name;
    message += " stopped after ";
    message += std::to_string(evaluations);
    message += " evaluations";
    error_line(message);
    return false;
}
