// Backcheck of partner groups in matrix mode: competitors, margin and ratio, neighbours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genome_fixture.h"
#include "random_genome.h"

using namespace genome_fixture;

namespace {

// Reference genes X and xn; the competitor Y and its neighbour yn on another contig of A;
// in B the partner P with its neighbour pn. Y with yn explains P with pn.
struct Genome {
    Gene* x;
    Gene* xn;
    Gene* y;
    Gene* yn;
    Gene* p;
    Gene* pn;
    // Genes sit at starts 1000 and 2000 on each contig, so X/xn, Y/yn and P/pn are each 1000
    // apart. P links only to Y, with competitor_score; each test adds pn→yn itself when it wants Y
    // with yn to form a competing pair.
    explicit Genome(float competitor_score = 100.0f) {
        start({"A", "B", "C"});
        settings.homology_mode = false;
        settings.matrix_mode = true;
        // The defaults (rank 10, score 0, e-value 10, no best-hit flags) leave every fixture link
        // within the operator's limits until a test narrows them.
        executing_operator();
        x = gene(0, "a", "x", 1000, 1100);
        xn = gene(0, "a", "xn", 2000, 2100);
        y = gene(0, "a2", "y", 1000, 1100);
        yn = gene(0, "a2", "yn", 2000, 2100);
        p = gene(1, "b", "p", 1000, 1100);
        pn = gene(1, "b", "pn", 2000, 2100);
        link_to(p, y, competitor_score);
    }
    // group0 holds the source genes, group1 the partner group with its reference score.
    void groups(float reference, bool two = true) {
        // source resets group1 in both branches, so P goes into slot 0 only afterwards;
        // found_score is the reference score that the backcheck compares against.
        if (two) {
            source(group0, group1, {x, xn});
            group1.genes[1] = pn;
        } else {
            source(group0, group1, {x});
        }
        group1.genes[0] = p;
        group1.found_score = reference;
    }
};

TEST(Backcheck, MarginAndRatioDecideWhoCompetes) {
    struct Case {
        float lambda;
        float reference;
        float competitor;
        bool passes;
    } cases[] = {
        {0.0f, 10.0f, 10.0f, true},  {0.0f, 10.0f, 11.0f, false}, {2.0f, 4.0f, 6.0f, true},
        {2.0f, 4.0f, 6.5f, false},   {1.5f, 10.0f, 12.0f, true},  {1.5f, 4.0f, 12.0f, false},
        {1.5f, 10.0f, 16.0f, false}, {1.5f, 5.0f, 12.0f, false},  {1.5f, 10.0f, 15.0f, true},
    };
    for (const Case& c : cases) {
        Genome g(c.competitor);
        link_to(g.pn, g.yn);
        settings.lambda = c.lambda;
        g.groups(c.reference);
        // The range of 100000 keeps distance from deciding any case; group index 1 names group1,
        // which holds the partner group.
        EXPECT_EQ(backcheck_group(1, 100000), c.passes)
            << c.lambda << " " << c.reference << " " << c.competitor;
    }
}

TEST(Backcheck, CompetitorsWithinTheOperatorsLimitsOnly) {
    struct Case {
        const char* what;
        float rank;
        float score;
        double e_value;
        bool passes;
    } cases[] = {
        {"within", 2.0f, 100.0f, 1e-5, false},
        {"rank above", 2.5f, 100.0f, 1e-5, true},
        {"e-value above", 2.0f, 100.0f, 2e-5, true},
    };
    for (const Case& c : cases) {
        Genome g(0.0f);
        // Removes the constructor's P→Y link so that the only competitor link carries the case's
        // rank, score and e-value.
        list_toward(*g.p, 0).clear();
        link_to(g.p, g.y, c.score, c.e_value, c.rank);
        link_to(g.pn, g.yn, 100.0f, 1e-5, 2.0f);
        // An operator score of 200 puts every competitor link (score 100) outside the limits, so
        // nothing can compete and the group passes.
        executing_operator(2.0f, 200.0f, 1e-5);
        g.groups(10.0f);
        EXPECT_EQ(backcheck_group(1, 100000), true) << "score below the operator's " << c.what;
        // At score 50, rank 2 and e-value 1e-5 equal to the limits still count as within; rank 2.5
        // or e-value 2e-5 fall outside and the group passes.
        executing_operator(2.0f, 50.0f, 1e-5);
        EXPECT_EQ(backcheck_group(1, 100000), c.passes) << c.what;
    }
}

// A one-gene group passes even with a full competitor; with P's only link to A going to X, the
// source gene is not taken as a competitor.
TEST(Backcheck, OneGeneAndTheSourceGeneItselfAlwaysPass) {
    Genome g;
    link_to(g.pn, g.yn);
    g.groups(1.0f, false);
    EXPECT_TRUE(backcheck_group(1, 100000));
    list_toward(*g.p, 0).clear();
    link_to(g.p, g.x, 100.0f);
    g.groups(1.0f);
    EXPECT_TRUE(backcheck_group(1, 100000));
}

// Without a link from P back to X the check refuses and leaves rank 999 and score 0 as the
// reference; once P→X exists, its score 50 and rank 2 replace the 0 passed to groups.
TEST(Backcheck, WithoutSymmetricLinksTheReferenceIsPsLinkBack) {
    Genome g(3.0f);
    link_to(g.pn, g.yn);
    settings.symmetric_links = false;
    settings.lambda = 1.0f;
    g.groups(50.0f);
    EXPECT_FALSE(backcheck_group(1, 100000));
    EXPECT_EQ(group1.found_rank, 999.0f);
    EXPECT_EQ(group1.found_score, 0.0f);

    link_to(g.p, g.x, 50.0f, 0.0, 2.0f);
    g.groups(0.0f);
    EXPECT_TRUE(backcheck_group(1, 100000));
    EXPECT_EQ(group1.found_rank, 2.0f);
    EXPECT_EQ(group1.found_score, 50.0f);

    settings.rank_mode = 1;  // the values that the search stored stay
    g.groups(0.0f);
    // Set after groups so the check can be seen not to overwrite it; the refusal shows the link
    // back is not read again.
    group1.found_rank = 7.0f;
    EXPECT_FALSE(backcheck_group(1, 100000));
    EXPECT_EQ(group1.found_rank, 7.0f);
}

// Each case decides whether the neighbour link pn→yn may count: rank limits against rank or
// back_rank by rank mode, and in the reverse form with rank mode 0 whether pn is yn's best-scoring
// partner in B (100 beats 50 but not 200; no list back lets it pass).
TEST(Backcheck, NeighbourLinksMustQualify) {
    struct Case {
        const char* what;
        int32_t rank_mode;
        int32_t flags;
        float rank;
        float back_rank;
        std::vector<float> back;  // scores of yn's links to B: to another gene, then to pn
        bool passes;
    } cases[] = {
        {"plain", 0, 0x0, 9, 9, {}, false},
        {"forward, rank mode 1, rank 1", 1, 0x10, 1.0f, 9, {}, false},
        {"forward, rank mode 1, rank above 1", 1, 0x10, 1.5f, 9, {}, true},
        {"reverse, rank mode 1, back rank above 1", 1, 0x80, 0, 1.5f, {}, true},
        {"both, rank mode 2, ranks 0", 2, 0x2, 0, 0, {}, false},
        {"both, rank mode 2, back rank 1", 2, 0x2, 0, 1.0f, {}, true},
        {"reverse, rank mode 0, pn best back", 0, 0x80, 9, 9, {50, 100}, false},
        {"reverse, rank mode 0, pn not best back", 0, 0x80, 9, 9, {200, 100}, true},
        {"reverse, rank mode 0, no links back", 0, 0x80, 9, 9, {}, true},
        {"slot-2 flags do not act on slot 1", 1, 0x124, 9, 9, {}, false},
    };
    for (const Case& c : cases) {
        Genome g;
        settings.rank_mode = c.rank_mode;
        executing_operator(10.0f, 0.0f, 10.0, c.flags);
        link_to(g.pn, g.yn, 100.0f, 0.0, c.rank, c.back_rank);
        if (!c.back.empty()) {
            Gene* other = gene(1, "b", "other", 9000, 9100);
            link_to(g.yn, other, c.back[0]);
            link_to(g.yn, g.pn, c.back[1]);
        }
        g.groups(1.0f);
        EXPECT_EQ(backcheck_group(1, 100000), c.passes) << c.what;
    }
}

TEST(Backcheck, ForwardBestInRankModeZeroComparesWithTheNeighboursList) {
    for (float other : {50.0f, 150.0f}) {
        Genome g;
        executing_operator(10.0f, 0.0f, 10.0, 0x10);
        Gene* elsewhere = gene(0, "a3", "elsewhere", 0, 10);
        // A link to a third contig of A still sets the best score of pn's list: 50 leaves yn best
        // and the pair competes, 150 does not.
        link_to(g.pn, elsewhere, other);  // not on Y's contig, but counts for the best score
        link_to(g.pn, g.yn, 100.0f);
        g.groups(1.0f);
        EXPECT_EQ(backcheck_group(1, 100000), other > 100.0f) << other;
    }
}

// pn's list holds, in order, a gene too far, one on X's contig, Y itself, optionally the decoy,
// then yn; the decoy is the first that qualifies, and since its order against Y fails and yn is
// never tried, the group passes only with the decoy.
TEST(Backcheck, OnlyTheFirstQualifyingLinkOfANeighbourIsTried) {
    for (bool decoy : {false, true}) {
        Genome g;
        settings.check_order = true;
        Gene* before = gene(0, "a2", "before", 500, 600);  // reverses the order of Y and its partner
        Gene* far = gene(0, "a2", "far", 900000, 900100);    // too far from Y: does not qualify
        Gene* other_contig = gene(0, "a", "other", 2500, 2600);
        link_to(g.pn, far);
        link_to(g.pn, other_contig);
        link_to(g.pn, g.y);  // Z may not be Y
        if (decoy) link_to(g.pn, before);
        link_to(g.pn, g.yn);
        g.groups(1.0f);
        EXPECT_EQ(backcheck_group(1, 5000), decoy) << decoy;
    }
}

TEST(Backcheck, NeighboursOnEitherSideWithinTheRange) {
    Genome g;
    // The neighbour lies on the other side of P from pn; no pn→yn link is made, so only this pair
    // can compete.
    Gene* left = gene(1, "b", "a_left", 0, 100);
    Gene* y_left = gene(0, "a2", "y_left", 0, 100);
    link_to(left, y_left);
    g.groups(1.0f);
    EXPECT_FALSE(backcheck_group(1, 5000));
    EXPECT_TRUE(backcheck_group(1, 500));  // P and its neighbour too wide apart
}

// pn2's only other link goes to yn, which pn already uses; only with pn2→yn2 do Y, yn and yn2
// explain all three partners, and the group is refused.
TEST(Backcheck, ThreeGenes) {
    for (bool second_link : {false, true}) {
        Genome g;
        Gene* xn2 = gene(0, "a", "xn2", 3000, 3100);
        Gene* yn2 = gene(0, "a2", "yn2", 3000, 3100);
        Gene* pn2 = gene(1, "b", "pn2", 3000, 3100);
        link_to(g.pn, g.yn);
        link_to(pn2, g.yn);  // Z2 may not be Z
        if (second_link) link_to(pn2, yn2);
        source(group0, group1, {g.x, g.xn, xn2});
        group1.genes[0] = g.p;
        group1.genes[1] = g.pn;
        group1.genes[2] = pn2;
        group1.found_score = 1.0f;
        EXPECT_EQ(backcheck_group(1, 100000), !second_link) << second_link;
    }
}

TEST(Backcheck, InsideThePartnerSearch) {
    struct Case {
        const char* what;
        bool matrix_mode;
        int32_t kind;
        int32_t target;
        bool found;
        std::string slots;
    } cases[] = {
        {"plain form", true, 0, 1, true, "p pn"},
        {"refused, the group stays", true, 1, 1, false, "p pn"},
        {"outside matrix mode", false, 1, 1, true, "p pn"},
        {"taxon goes on to C", true, 1, -1, true, "c cn"},
    };
    for (const Case& c : cases) {
        Genome g;
        settings.matrix_mode = c.matrix_mode;
        Gene* cg = gene(2, "c", "c", 1000, 1100);
        Gene* cn = gene(2, "c", "cn", 2000, 2100);
        link_to(g.x, g.p, 10.0f);
        link_to(g.xn, g.pn, 10.0f);
        link_to(g.pn, g.yn);
        link_to(g.x, cg, 10.0f);
        link_to(g.xn, cn, 10.0f);
        // The empty taxon comes first so that *bc is taxon 1, the one target -1 selects in the
        // last case.
        settings.taxa.push_back(Taxon());
        Taxon bc;
        bc.name = "*bc";
        bc.members = {1, 2};
        bc.member_count = 2;
        settings.taxa.push_back(bc);
        source(group0, group1, {g.x, g.xn});
        // A refused search returns false but leaves the partners in group1; with a taxon target
        // the search moves on from B to C.
        EXPECT_EQ(find_partner_group(c.kind, c.target, 100000, 0), c.found) << c.what;
        EXPECT_EQ(slots(group1), c.slots) << c.what;
    }
}

}  // namespace

// The competing groups look only at the partner's neighbours near it: every
// backcheck form, witness, span rule, rank mode and best-hit flag refuses and
// accepts what the walk over the partner's whole contig does.
TEST(Backcheck, WindowOfThePartnerFindsWhatTheWholeContigWalkFinds) {
    using namespace random_genome;
    constexpr int32_t B = 1, C = 2;
    std::mt19937 random(909);
    int refused = 0;
    for (int genome = 0; genome < 2; ++genome) {
        // Only the first 15 reference genes are evaluated; the scored links give the best-hit
        // flags and rank modes something to refuse.
        std::vector<Gene*> reference = make(random, true);
        reference.resize(15);
        settings.homology_mode = false;
        settings.matrix_mode = true;
        settings.symmetric_links = genome == 0;
        for (const SpanRule& rule : span_rules) {
            for (int32_t rank_mode : {0, 1, 2}) {
                for (int32_t witness = 0; witness <= 3; ++witness) {
                    for (int32_t flags : {0, 0x2, 0x12, 0x96}) {
                        // A group of four is never too wide: once is enough.
                        if (witness == 3 && (rank_mode != 0 || flags != 0)) continue;
                        SCOPED_TRACE("genome " + std::to_string(genome) + ", rule " +
                                     std::to_string(&rule - span_rules) + ", rank mode " +
                                     std::to_string(rank_mode) + ", witness " + std::to_string(witness) +
                                     ", flags " + std::to_string(flags));
                        use_span_rule(rule);
                        settings.rank_mode = rank_mode;
                        // Tracing all searches for witnesses below 3 makes the traced lines part
                        // of the comparison too.
                        settings.trace_all = witness < 3;
                        // Ranges of 1500 to 3000 grow with the witness count, so wider groups can
                        // still fit.
                        const int32_t range = 1500 + 500 * witness;
                        Operator inbk = make_op(OP_INBK, B, 2, 2, witness, range);
                        Operator overbk = make_op(OP_OVERBK, B, 3, 5, witness, range);
                        Operator in2bk = make_op(OP_IN2BK, C, 4, 4, witness, range);
                        for (Operator* op : {&inbk, &overbk, &in2bk}) {
                            op->bbh_flags = flags;
                            op->lambda = 0.5f;
                        }
                        // Operator 1 falls through to the OVERBK loop at 2, whose body is the
                        // IN2BK at 3; NEXT at 4 returns to 2, and the loop's No-target 5 adds the
                        // group with target_yes.
                        make_predicate(range, {inbk, overbk, in2bk, make_op(OP_NEXT, 0, 2, 2),
                                               make_op(OP_ADD, 0, target_yes, target_yes)});
                        settings.predicate[0].lambda = 0.5f;
                        Both both = with_and_without_windows(reference);
                        ASSERT_EQ(both.windowed, both.walked);
                        refused += static_cast<int>(lines_starting(both.walked, "--- No synteny").size());
                    }
                }
            }
        }
    }
    // More than 100 refusals show that the comparison covered refused groups and not only accepted
    // ones.
    EXPECT_GT(refused, 100);
}
