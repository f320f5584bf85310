#include "engine/neighbour_window.h"

#include <algorithm>

#include "config/settings.h"

bool neighbour_windows = true;

bool window_applies(int32_t gene_count, bool failed_spans_traced) {
    return neighbour_windows && (gene_count == 2 || gene_count == 3) && !failed_spans_traced;
}

// The bounds follow from each span rule for genes of any orientation, widened
// by the contig's widest gene (64-bit arithmetic, so no limit overflows).
void window_ranks(const PositionIndex& index, const Gene& g0, int32_t limit, std::vector<uint32_t>& ranks) {
    const int64_t start0 = g0.start, end0 = g0.end, bound = limit, widest = index.widest;
    int64_t from, to;
    if (settings.span_by_extent) {
        // max(end0, end) - min(start0, start) <= limit
        from = end0 - bound - widest;
        to = start0 + bound;
    } else if (settings.span_by_centres) {
        // |(start0 + end0) - (start + end)| <= 2 limit
        from = (start0 + end0 - 2 * bound - widest) / 2 - 1;
        to = (start0 + end0 + 2 * bound) / 2 + 1;
    } else {
        // the gap after the earlier gene <= limit
        from = std::min(start0 - widest, start0 - bound - widest);
        to = std::max(end0 + bound, start0);
    }
    ranks.clear();
    auto entry = std::lower_bound(index.by_low.begin(), index.by_low.end(), from,
                                  [](const PositionIndex::Entry& e, int64_t low) { return e.low < low; });
    for (; entry != index.by_low.end() && entry->low <= to; ++entry) ranks.push_back(entry->rank);
    std::sort(ranks.begin(), ranks.end());
}

namespace {
// The windows of the evaluation so far: the reference gene's, and that of the
// source of the IN2 run last.
struct KeptWindow {
    const PositionIndex* index = nullptr;
    const Gene* gene = nullptr;
    int32_t limit = 0;
    std::vector<uint32_t> ranks;
};
KeptWindow kept[2];
size_t oldest = 0;
}  // namespace

const std::vector<uint32_t>& kept_window(const PositionIndex& index, const Gene& g0, int32_t limit) {
    for (size_t k = 0; k < 2; ++k) {
        KeptWindow& window = kept[k];
        if (window.index == &index && window.gene == &g0 && window.limit == limit) {
            oldest = 1 - k;
            return window.ranks;
        }
    }
    KeptWindow& window = kept[oldest];
    oldest = 1 - oldest;
    window.index = &index;
    window.gene = &g0;
    window.limit = limit;
    window_ranks(index, g0, limit, window.ranks);
    return window.ranks;
}

void forget_windows() {
    for (KeptWindow& window : kept) window.index = nullptr;
}

uint32_t next_in_window(const std::vector<uint32_t>& window, uint32_t rank, uint32_t end) {
    auto next = std::lower_bound(window.begin(), window.end(), rank);
    return next == window.end() ? end : *next;
}
