// Group record operations: defaults, slot limits, span test, collinearity test, best score.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "genome_fixture.h"

using namespace genome_fixture;

namespace {

TEST(Groups, ResetGivesDefaultsAndAssignCopiesEverything) {
    start({"A"});
    Gene* a = gene(0, "c", "a", 0, 10);
    Group group;
    group.gene_count = 3;
    group.resume_slots = 7;
    group.slot_flags = 0x1FF;
    group.genes[0] = group.genes[1] = group.genes[2] = a;
    // reset_group clears the count, resume slots, flags and all three gene slots. It sets the rank
    // limit, evalue limit and found rank to 10, and the score limit and found score to 0.
    reset_group(group);
    EXPECT_EQ(group.gene_count, 0);
    EXPECT_EQ(group.resume_slots, 0);
    EXPECT_EQ(group.slot_flags, 0);
    EXPECT_EQ(group.rank_limit, 10.0f);
    EXPECT_EQ(group.score_limit, 0.0f);
    EXPECT_EQ(group.found_rank, 10.0f);
    EXPECT_EQ(group.found_score, 0.0f);
    EXPECT_EQ(group.evalue_limit, 10.0);
    EXPECT_EQ(group.genes[0], nullptr);
    EXPECT_EQ(group.genes[1], nullptr);
    EXPECT_EQ(group.genes[2], nullptr);

    group.gene_count = 2;
    group.found_score = 5.0f;
    group.genes[1] = a;
    Group copy;
    reset_group(copy);
    // After assign_group, copy holds the same count, found score and gene pointer as group.
    assign_group(copy, group);
    EXPECT_EQ(copy.gene_count, 2);
    EXPECT_EQ(copy.found_score, 5.0f);
    EXPECT_EQ(copy.genes[1], a);
}

TEST(Groups, LoadSlotLimitsReplacesOnlyTheSlotsFlags) {
    start({"A"});
    // The running operator gets rank 2, score 3, evalue 1e-5 and all nine low flag bits, 0x1FF.
    Operator& op = executing_operator(2.0f, 3.0f, 1e-5, 0x1FF);
    Group group;
    reset_group(group);
    // Slot 1 takes bits 1, 4 and 7 of the operator's flags, which out of 0x1FF gives 0x92,
    // together with the operator's three limits.
    load_slot_limits(group, 1);
    EXPECT_EQ(group.slot_flags, 0x92);
    EXPECT_EQ(group.rank_limit, 2.0f);
    EXPECT_EQ(group.score_limit, 3.0f);
    EXPECT_EQ(group.evalue_limit, 1e-5);

    // 0x49 is bits 0, 3 and 6, and 0x124 is bits 2, 5 and 8. Loading slot 0 therefore adds 0x49
    // beside slot 1's 0x92, and reloading slot 1 clears its own bits to leave 0x49.
    op.bbh_flags = 0x49 | 0x124;  // nothing for slot 1
    load_slot_limits(group, 0);
    EXPECT_EQ(group.slot_flags, 0x92 | 0x49);
    load_slot_limits(group, 1);
    EXPECT_EQ(group.slot_flags, 0x49);
    // Of slot 2's bits 2, 5 and 8 only bit 2 is set, so 0x004 is added and the slot 0 bits stay.
    op.bbh_flags = 0x004;  // both_best of slot 2 only
    load_slot_limits(group, 2);
    EXPECT_EQ(group.slot_flags, 0x49 | 0x004);
}

TEST(Groups, LoadSlotLimitsAboveSlotTwoWarnsOnProcessZeroOnly) {
    start({"A"});
    Operator& op = executing_operator(4.0f, 5.0f, 0.5, 0x1FF);
    Group group;
    reset_group(group);
    // A slot above 2 leaves the flags alone, so 0x10 survives, but the limits are still loaded.
    group.slot_flags = 0x10;
    {
        Captured streams;
        // With the settings from start this runs as process 0, which prints the warning to
        // standard error only.
        load_slot_limits(group, 3);
        EXPECT_EQ(streams.err.str(), "Group of more than 3 genes has not been implemented yet.\n");
        EXPECT_EQ(streams.out.str(), "");
    }
    EXPECT_EQ(group.slot_flags, 0x10);
    EXPECT_EQ(group.rank_limit, 4.0f);
    EXPECT_EQ(group.score_limit, 5.0f);
    EXPECT_EQ(group.evalue_limit, 0.5);

    // As process 1 of 2 no warning is printed, and the rank limit still follows the operator's new
    // rank.
    settings.process_count = 2;
    settings.process_rank = 1;
    op.rank = 6.0f;
    Captured streams;
    load_slot_limits(group, 3);
    EXPECT_EQ(streams.err.str(), "");
    EXPECT_EQ(group.rank_limit, 6.0f);
}

// Chooses the span switches: extent sets span_by_extent, centres sets span_by_centres, and gaps
// leaves both off.
enum SpanMode { extent, centres, gaps };

// Coordinates for one slot; a slot whose present is false stays null.
struct Place {
    bool present;
    int32_t start;
    int32_t end;
};

constexpr Place none{false, 0, 0};

// One row of the span table. count becomes gene_count, limit and direction go to span_exceeded
// unchanged, exceeded is its expected answer, and what is printed when the row fails.
struct SpanCase {
    const char* what;
    SpanMode mode;
    int32_t count;
    Place g0, g1, g2;
    int32_t limit;
    int32_t direction;
    bool exceeded;
};

// Each other slot is measured against slot 0. In the first row the extent runs from 100 to 400
// with slot 1 and from 0 to 200 with slot 2, so the widest is 300: within a limit of 300, beyond
// 299. Counts other than 2 and 3 are never too wide. Direction 1 needs each other start at or
// after slot 0's start, and -1 each other end at or before slot 0's end. Direction 2 needs a start
// after slot 0's end, and -2 an end before slot 0's start. Other values add no rule.
const SpanCase span_cases[] = {
    {"extent measured per gene", extent, 3, {true, 100, 200}, {true, 300, 400}, {true, 0, 50}, 300, 0, false},
    {"extent one above", extent, 3, {true, 100, 200}, {true, 300, 400}, {true, 0, 50}, 299, 0, true},
    {"three with empty slot 2 is two", extent, 3, {true, 100, 200}, {true, 150, 250}, none, 150, 0, false},
    {"two ignores slot 2", extent, 2, {true, 100, 200}, {true, 150, 250}, {true, 9000, 9100}, 150, 0, false},
    {"one is never too wide", extent, 1, {true, 0, 10}, {true, 9000, 9100}, none, 5, 0, false},
    {"zero is never too wide", extent, 0, {true, 0, 10}, {true, 9000, 9100}, none, 5, 0, false},
    {"four is never too wide", extent, 4, {true, 0, 10}, {true, 9000, 9100}, {true, 0, 1}, 5, 0, false},
    {"-1 end at end", extent, 2, {true, 100, 200}, {true, 50, 200}, none, 10000, -1, false},
    {"-1 end after end", extent, 2, {true, 100, 200}, {true, 50, 201}, none, 10000, -1, true},
    {"-2 end at start", extent, 2, {true, 100, 200}, {true, 0, 100}, none, 10000, -2, true},
    {"-2 end before start", extent, 2, {true, 100, 200}, {true, 0, 99}, none, 10000, -2, false},
    {"1 start at start", extent, 2, {true, 100, 200}, {true, 100, 300}, none, 10000, 1, false},
    {"1 start before start", extent, 2, {true, 100, 200}, {true, 99, 300}, none, 10000, 1, true},
    {"2 start at end", extent, 2, {true, 100, 200}, {true, 200, 300}, none, 10000, 2, true},
    {"2 start after end", extent, 2, {true, 100, 200}, {true, 201, 300}, none, 10000, 2, false},
    {"other direction has no rule", extent, 2, {true, 100, 200}, {true, 0, 50}, none, 10000, 7, false},
    {"direction rule on slot 2", extent, 3, {true, 100, 200}, {true, 150, 250}, {true, 0, 50}, 10000, 1,
     true},
    {"centres exactly the limit apart", centres, 2, {true, 100, 200}, {true, 250, 350}, none, 150, 0, false},
    {"centres one beyond", centres, 2, {true, 100, 200}, {true, 250, 350}, none, 149, 0, true},
    {"centres on slot 2", centres, 3, {true, 100, 200}, {true, 100, 200}, {true, 0, 20}, 139, 0, true},
    {"gap of an overlap is negative", gaps, 2, {true, 100, 200}, {true, 150, 400}, none, 0, 0, false},
    {"gap on the right at limit", gaps, 2, {true, 100, 200}, {true, 300, 400}, none, 100, 0, false},
    {"gap on the right beyond", gaps, 2, {true, 100, 200}, {true, 300, 400}, none, 99, 0, true},
    {"gap on the left beyond", gaps, 2, {true, 100, 200}, {true, 0, 50}, none, 49, 0, true},
    {"gap on the left at limit", gaps, 2, {true, 100, 200}, {true, 0, 50}, none, 50, 0, false},
    // Coordinates and limits whose sums or doubles leave the 32-bit range.
    {"wide extent", extent, 2, {true, -2000000000, -1999999990}, {true, 2000000000, 2000000010}, none,
     INT_MAX, 0, true},
    {"doubled limit", centres, 2, {true, 0, 0}, {true, 1000000000, 1000000000}, none, 1200000000, 0, false},
    {"large centres", centres, 2, {true, 2000000000, 2100000000}, {true, 2100000000, 2147000000}, none,
     100000000, 0, false},
    {"large centres beyond", centres, 2, {true, 2000000000, 2100000000}, {true, 2100000000, 2147000000},
     none, 73499999, 0, true},
};

// Centres compare midpoints. In the last row slot 0's centre is 2050000000 and slot 1's is
// 2123500000, 73500000 apart, so a limit of 73499999 is exceeded, while their sums of 4100000000
// and 4247000000 exceed 32 bits. Gaps run from one gene's end to the other's start and are
// negative on overlap: 100 to the right, 50 to the left.
TEST(Groups, SpanTestTable) {
    for (const SpanCase& c : span_cases) {
        start({"A"});
        settings.span_by_extent = c.mode == extent;
        settings.span_by_centres = c.mode == centres;
        Group group;
        reset_group(group);
        group.gene_count = c.count;
        // A fresh start for each row gives that row its own genes, named a, b and c by slot on
        // contig c.
        const Place* places[3] = {&c.g0, &c.g1, &c.g2};
        for (int slot = 0; slot < 3; ++slot)
            if (places[slot]->present)
                group.genes[slot] = gene(0, "c", std::string(1, static_cast<char>('a' + slot)),
                                         places[slot]->start, places[slot]->end);
        EXPECT_EQ(span_exceeded(group, c.limit, c.direction), c.exceeded) << c.what;
    }
}

TEST(Groups, EmptyOrRepeatedGeneIsTooWide) {
    start({"A"});
    Gene* a = gene(0, "c", "a", 100, 200);
    Gene* b = gene(0, "c", "b", 150, 250);
    Gene* c = gene(0, "c", "c", 180, 260);
    // A null counted slot, or the same gene in two counted slots, makes the group too wide even
    // under a limit of 1000000; only a, b and c in distinct slots pass.
    struct Case {
        int32_t count;
        Gene* slot0;
        Gene* slot1;
        Gene* slot2;
        bool exceeded;
    } cases[] = {
        {2, a, nullptr, nullptr, true}, {2, nullptr, b, nullptr, true}, {3, a, nullptr, c, true},
        {2, a, a, nullptr, true},       {3, a, b, a, true},             {3, a, b, b, true},
        {3, a, b, c, false},
    };
    for (const Case& k : cases) {
        Group group;
        reset_group(group);
        group.gene_count = k.count;
        group.genes[0] = k.slot0;
        group.genes[1] = k.slot1;
        group.genes[2] = k.slot2;
        EXPECT_EQ(span_exceeded(group, 1000000, 0), k.exceeded) << k.count << (k.slot2 ? " three" : "");
    }
}

// Flag bits for CollinearCase::flags; the test turns each one into its own setting.
constexpr int S = 1;  // check_strand
constexpr int I = 2;  // allow_inversion
constexpr int O = 4;  // check_order

// Starts and strands of slots 0 to 2 of one group; every gene is built 5 long.
struct Side {
    int32_t starts[3];
    int32_t strands[3];
};

// first is built in species 0 with count as its gene_count, and second in species 1; collinear is
// the expected answer.
struct CollinearCase {
    const char* what;
    int flags;
    int32_t count;
    Side first;
    Side second;
    bool collinear;
};

// With check_order alone, starts 0,10 against 20,5 are reversed and fail. allow_inversion with
// check_order passes any two. If check_strand is added, a reversed order passes only with every
// strand negated, and negated strands in the same order fail. Strands are compared slot by slot.
// Counts of 0 and 4 are never collinear, and a single gene passes whatever its strand.
const CollinearCase collinear_cases[] = {
    {"no flags", 0, 2, {{0, 10}, {1, 1}}, {{10, 0}, {-1, 1}}, true},
    {"order same", O, 2, {{0, 10}, {1, 1}}, {{5, 20}, {1, 1}}, true},
    {"order reversed", O, 2, {{0, 10}, {1, 1}}, {{20, 5}, {1, 1}}, false},
    {"equal starts are not ascending", O, 2, {{10, 10}, {1, 1}}, {{20, 5}, {1, 1}}, true},
    {"order and inversion pass any two", O | I, 2, {{0, 10}, {1, -1}}, {{20, 5}, {-1, -1}}, true},
    {"strands equal", S, 2, {{0, 10}, {1, -1}}, {{20, 5}, {1, -1}}, true},
    {"strands differ", S, 2, {{0, 10}, {1, -1}}, {{20, 5}, {1, 1}}, false},
    {"strands all inverted", S | I, 2, {{0, 10}, {1, -1}}, {{20, 5}, {-1, 1}}, true},
    {"strands partly inverted", S | I, 2, {{0, 10}, {1, -1}}, {{20, 5}, {-1, -1}}, false},
    {"strand and order same", S | O, 2, {{0, 10}, {1, 1}}, {{5, 20}, {1, 1}}, true},
    {"strand and order reversed", S | O, 2, {{0, 10}, {1, 1}}, {{20, 5}, {-1, -1}}, false},
    {"inverted strands reversed order", S | O | I, 2, {{0, 10}, {1, 1}}, {{20, 5}, {-1, -1}}, true},
    {"inverted strands same order", S | O | I, 2, {{0, 10}, {1, 1}}, {{5, 20}, {-1, -1}}, false},
    {"two strands 0 same order", S | O | I, 2, {{0, 10}, {0, 0}}, {{5, 20}, {0, 0}}, true},
    {"two strands 0 reversed", S | O | I, 2, {{0, 10}, {0, 0}}, {{20, 5}, {0, 0}}, false},
    {"three strands 0 reversed", S | O | I, 3, {{0, 10, 20}, {0, 0, 0}}, {{20, 10, 0}, {0, 0, 0}}, true},
    {"C1 and C1", O, 3, {{0, 10, 20}, {1, 1, 1}}, {{5, 15, 25}, {1, 1, 1}}, true},
    {"C1 and C2", O, 3, {{0, 10, 20}, {1, 1, 1}}, {{20, 10, 0}, {1, 1, 1}}, false},
    {"C1 and C2 inverted", O | I, 3, {{0, 10, 20}, {1, 1, 1}}, {{20, 10, 0}, {1, 1, 1}}, true},
    {"C3 and C3", O, 3, {{0, 20, 10}, {1, 1, 1}}, {{0, 30, 20}, {1, 1, 1}}, true},
    {"C3 and C4 inverted", O | I, 3, {{0, 20, 10}, {1, 1, 1}}, {{20, 0, 10}, {1, 1, 1}}, true},
    {"C5 and C6 inverted", O | I, 3, {{10, 0, 20}, {1, 1, 1}}, {{10, 20, 0}, {1, 1, 1}}, true},
    {"C5 and C1 inverted", O | I, 3, {{10, 0, 20}, {1, 1, 1}}, {{0, 10, 20}, {1, 1, 1}}, false},
    {"no class: equal first starts", O | I, 3, {{0, 0, 10}, {1, 1, 1}}, {{0, 0, 10}, {1, 1, 1}}, false},
    {"all equal starts", O, 3, {{5, 5, 5}, {1, 1, 1}}, {{5, 5, 5}, {1, 1, 1}}, true},
    {"three slot-0 strands inverted", S | O | I, 3, {{0, 10, 20}, {1, -1, 1}}, {{20, 10, 0}, {-1, 1, -1}},
     true},
    {"one gene ignores strands", S | O, 1, {{0}, {1}}, {{50}, {-1}}, true},
    {"zero genes", 0, 0, {{0}, {1}}, {{0}, {1}}, false},
    {"four genes", 0, 4, {{0, 1, 2}, {1, 1, 1}}, {{0, 1, 2}, {1, 1, 1}}, false},
};

TEST(Groups, CollinearityTable) {
    for (const CollinearCase& c : collinear_cases) {
        start({"A", "B"});
        settings.check_strand = (c.flags & S) != 0;
        settings.allow_inversion = (c.flags & I) != 0;
        settings.check_order = (c.flags & O) != 0;
        Group first;
        Group second;
        reset_group(first);
        reset_group(second);
        first.gene_count = c.count;
        second.gene_count = 1;  // never consulted
        // The loop fills at least slot 0, even for a count of 0, and at most three slots, so the
        // four-gene row has all three slots filled.
        for (int slot = 0; slot < 3 && slot < (c.count > 0 ? c.count : 1); ++slot) {
            std::string name(1, static_cast<char>('a' + slot));
            first.genes[slot] = gene(0, "c", name, c.first.starts[slot], c.first.starts[slot] + 5,
                                     c.first.strands[slot]);
            second.genes[slot] = gene(1, "c", name, c.second.starts[slot], c.second.starts[slot] + 5,
                                      c.second.strands[slot]);
        }
        EXPECT_EQ(is_collinear(first, second), c.collinear) << c.what;
    }
}

TEST(Groups, CollinearityNeedsEveryCountedSlot) {
    start({"A", "B"});
    Gene* a0 = gene(0, "c", "a0", 0, 5);
    Gene* a1 = gene(0, "c", "a1", 10, 15);
    Gene* b0 = gene(1, "c", "b0", 0, 5);
    Gene* b1 = gene(1, "c", "b1", 10, 15);
    Group first;
    Group second;
    reset_group(first);
    reset_group(second);
    first.gene_count = 1;
    first.genes[0] = a0;
    // False while second's slot 0 is null; second's own count stays 0 throughout and is not what
    // decides.
    EXPECT_FALSE(is_collinear(first, second));
    second.genes[0] = b0;
    EXPECT_TRUE(is_collinear(first, second));
    first.gene_count = 2;
    first.genes[1] = a1;
    EXPECT_FALSE(is_collinear(first, second));
    second.genes[1] = b1;
    EXPECT_TRUE(is_collinear(first, second));
    first.gene_count = 3;
    // A count of 3 with slot 2 null in both groups is false again.
    EXPECT_FALSE(is_collinear(first, second));
}

TEST(Groups, BestScoreCountsOnlyScoresAboveZero) {
    start({"A"});
    Gene* a = gene(0, "c", "a", 0, 5);
    struct Case {
        std::vector<float> scores;
        float best;
    } cases[] = {{{}, 0.0f}, {{-1.0f, -5.0f}, 0.0f}, {{0.0f}, 0.0f}, {{3.0f, 7.5f, 7.5f, 2.0f}, 7.5f},
                 {{-2.0f, 0.5f}, 0.5f}};
    for (const Case& c : cases) {
        std::vector<HomologLink> links;
        // The third constructor argument is the score best_score compares; the other numbers are
        // zero.
        for (float score : c.scores) links.emplace_back(a, 0.0, score, 0.0f, 0.0f);
        // Empty lists, negative scores and a score of exactly 0 all give 0; otherwise the largest
        // score comes back, even when it is repeated.
        EXPECT_EQ(best_score(links), c.best) << c.scores.size();
    }
}

}  // namespace
