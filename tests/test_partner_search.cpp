// Partner-group search: link tests, neighbours, resumption, paralogs, best hits, taxa, errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genome_fixture.h"
#include "random_genome.h"

using namespace genome_fixture;

namespace {

// Runs one search and gives the destination's slots, or "none".
std::string find(int32_t kind, int32_t target, int32_t range = 100000, int32_t direction = 0) {
    Group& destination = kind < 2 ? group1 : group3;
    if (!find_partner_group(kind, target, range, direction)) return "none";
    return slots(destination);
}

// Every group that repeated calls with the resume bits enumerate.
std::vector<std::string> enumerate(int32_t target, int32_t resume_slots, int32_t range = 100000) {
    std::vector<std::string> found;
    group1.resume_slots = resume_slots;
    for (int call = 0; call < 20; ++call) {
        if (!find_partner_group(0, target, range, 0)) break;
        found.push_back(slots(group1));
    }
    return found;
}

// Reference contig with x, y, z; species B with contig b1 (p, q, r and more) and b2 (one gene).
struct Genome {
    Gene* x;
    Gene* y;
    Gene* z;
    Gene* p;
    Gene* q;
    Gene* r;
    Gene* lone;
    Genome() {
        start({"A", "B", "C"});
        executing_operator();
        x = gene(0, "a", "x", 1000, 1100);
        y = gene(0, "a", "y", 2000, 2100);
        z = gene(0, "a", "z", 3000, 3100);
        p = gene(1, "b1", "p", 1000, 1100);
        q = gene(1, "b1", "q", 2000, 2100);
        r = gene(1, "b1", "r", 3000, 3100);
        lone = gene(1, "b2", "lone", 1000, 1100);
    }
};

TEST(PartnerSearch, OneGeneTakesTheFirstPassingLinkAndSmallContigsAreSkipped) {
    Genome g;
    link_pair(g.x, g.lone);
    link_pair(g.x, g.p);
    link_pair(g.y, g.q);
    source(group0, group1, {g.x});
    EXPECT_EQ(find(0, 1), "lone");
    EXPECT_EQ(group1.genes[1], nullptr);

    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(find(0, 1), "p q");
}

TEST(PartnerSearch, LinkLimitsOfTheSourceGroup) {
    // Limits rank 2, score 50, E-value 1e-5; the link to lone comes first, the one to p passes.
    struct Case {
        const char* what;
        float rank;
        float score;
        double e_value;
        std::string found;
    } cases[] = {
        {"all at the limits", 2.0f, 50.0f, 1e-5, "lone"},
        {"rank above", 2.5f, 50.0f, 1e-5, "p"},
        {"score below", 2.0f, 49.0f, 1e-5, "p"},
        {"e-value above", 2.0f, 50.0f, 2e-5, "p"},
    };
    for (const Case& c : cases) {
        Genome g;
        executing_operator(2.0f, 50.0f, 1e-5);
        link_to(g.x, g.lone, c.score, c.e_value, c.rank);
        link_to(g.x, g.p, 50.0f, 1e-5, 2.0f);
        source(group0, group1, {g.x});
        EXPECT_EQ(find(0, 1), c.found) << c.what;
    }
}

TEST(PartnerSearch, NeighbourMustLieOnTheContigWithinSpanOnTheSideAndInOrder) {
    Genome g;
    Gene* far = gene(1, "b1", "far", 90000, 90100);
    Gene* left = gene(1, "b1", "left", 0, 50);
    Gene* before = gene(1, "b1", "before", 500, 600);
    link_pair(g.x, g.p);
    // In list order: other contig, P itself, too far, left of P, before P in start, then q.
    for (Gene* partner : {g.lone, g.p, far, left, before, g.q}) link_to(g.y, partner);
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(find(0, 1, 5000), "p left");
    EXPECT_EQ(find(0, 1, 5000, 1), "p q");
    EXPECT_EQ(find(0, 1, 5000, -1), "p left");
    EXPECT_EQ(find(0, 1, 100000, 2), "p far");
    settings.check_order = true;  // x before y: the partners must keep that order
    EXPECT_EQ(find(0, 1, 5000, 0), "p q");
    EXPECT_EQ(find(0, 1, 500, 0), "none");
}

TEST(PartnerSearch, ThreeGenesAndMissingNeighbours) {
    Genome g;
    Gene* r2 = gene(1, "b1", "r2", 3500, 3600);
    link_pair(g.x, g.p);
    link_pair(g.y, g.q);
    link_to(g.z, g.q);  // R may not repeat Q
    link_to(g.z, g.r);
    link_to(g.z, r2);
    source(group0, group1, {g.x, g.y, g.z});
    EXPECT_TRUE(find_partner_group(0, 1, 100000, 0));
    EXPECT_EQ(slots(group1), "p q r");

    // A source group of three with slot 2 empty finds nothing; one of two with slot 1 empty neither.
    source(group0, group1, {g.x, g.y}, 3);
    EXPECT_EQ(find(0, 1), "none");
    source(group0, group1, {g.x}, 2);
    EXPECT_EQ(find(0, 1), "none");
}

TEST(PartnerSearch, FailuresWithoutSearching) {
    Genome g;
    link_pair(g.x, g.p);
    Taxon empty;
    empty.name = "*none";
    settings.taxa.push_back(Taxon());
    settings.taxa.push_back(empty);
    source(group0, group1, {g.x});
    EXPECT_EQ(find(0, no_target), "none");
    EXPECT_EQ(find(0, -1), "none");
    group1.gene_count = 2;
    EXPECT_EQ(find(0, 1), "none");
    EXPECT_EQ(group1.genes[0], nullptr);
}

TEST(PartnerSearch, KindsTwoAndThreeSearchGroupTwoIntoGroupThree) {
    Genome g;
    link_pair(g.y, g.q);
    source(group0, group1, {g.x});
    source(group2, group3, {g.y});
    EXPECT_EQ(find(2, 1), "q");
    EXPECT_EQ(find(3, 1), "q");
    EXPECT_EQ(group1.genes[0], nullptr);
}

TEST(PartnerSearch, PartnerSpanTraceLines) {
    Genome g;
    Gene* far = gene(1, "b1", "far", 90000, 90100);
    link_pair(g.x, g.p);
    link_to(g.y, far);
    link_to(g.y, g.q);
    link_to(g.z, far);
    link_to(g.z, g.r);
    struct Case {
        bool trace_all;
        bool gene_trace;
        bool partner_spans;
        int32_t process_count;
        int32_t count;
        std::string err;
    } cases[] = {
        {true, false, false, 1, 2, "Span: 1[2,5000] p q - ok\n"},
        {false, true, true, 1, 2, "Span: 1[2,5000] p far - exceeded\nSpan: 1[2,5000] p q - ok\n"},
        {false, false, true, 1, 2, ""},
        {true, false, true, 2, 2, ""},
        // Three genes: only the slot-2 candidates write lines; P and Q are tested alone first.
        {true, false, true, 1, 3, "Span: 1[3,5000] p q far - exceeded\nSpan: 1[3,5000] p q r - ok\n"},
    };
    for (const Case& c : cases) {
        settings.trace_all = c.trace_all;
        g.x->trace = c.gene_trace;
        settings.trace_partner_spans = c.partner_spans;
        settings.process_count = c.process_count;
        if (c.count == 2)
            source(group0, group1, {g.x, g.y});
        else
            source(group0, group1, {g.x, g.y, g.z});
        Captured streams;
        EXPECT_TRUE(find_partner_group(0, 1, 5000, 0));
        EXPECT_EQ(streams.err.str(), c.err) << c.count << c.partner_spans;
    }
}

TEST(PartnerSearch, ParalogsOfHomologsInModeH) {
    struct Case {
        const char* what;
        bool gene_info_files;
        int32_t bbh_flags;
        bool direct_link_to_paralog;
        std::string found;
    } cases[] = {
        {"paralog with its own values", true, 0, false, "para"},
        {"both_best keeps the own links", true, 0x1, false, "none"},
        {"forward_best does not", true, 0x8, false, "para"},
        {"no gene information files", false, 0, false, "none"},
        {"paralog already a homolog is not appended", true, 0, true, "none"},
    };
    for (const Case& c : cases) {
        Genome g;
        settings.gene_info_files = c.gene_info_files;
        executing_operator(2.0f, 0.0f, 10.0, c.bbh_flags);
        Gene* para = gene(1, "b1", "para", 5000, 5100);
        link_to(g.x, g.p, 100.0f, 0.0, 5.0f);  // refused by the rank limit
        if (c.direct_link_to_paralog) link_to(g.x, para, 100.0f, 0.0, 5.0f);
        link_to(g.p, para, 100.0f, 0.0, 1.0f);  // p's paralog, within the limit
        source(group0, group1, {g.x});
        EXPECT_EQ(find(0, 1), c.found) << c.what;
    }
}

TEST(PartnerSearch, ParalogsExtendNeighbourCandidates) {
    Genome g;
    settings.gene_info_files = true;
    Gene* off = gene(1, "b2", "off", 2000, 2100);
    link_pair(g.x, g.p);
    link_to(g.y, off);      // the homolog lies on another contig
    link_to(off, g.q);      // its paralog lies near P
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(find(0, 1), "p q");
}

// p and q share the paralog para, which the candidate list of x holds twice:
// repeated calls yield it once and then end.
TEST(PartnerSearch, SharedParalogIsEnumeratedOnce) {
    Genome g;
    settings.gene_info_files = true;
    Gene* para = gene(1, "b1", "para", 1500, 1600);
    link_to(g.x, g.p);
    link_to(g.x, g.q);
    link_to(g.p, para);
    link_to(g.q, para);
    link_to(g.y, g.r);
    source(group0, group1, {g.x});
    EXPECT_EQ(enumerate(1, 1), (std::vector<std::string>{"p", "q", "para"}));
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(enumerate(1, 3), (std::vector<std::string>{"p r", "q r", "para r"}));
    settings.repeat_mode = 1;
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(enumerate(1, 1), (std::vector<std::string>{"p r", "q r", "para r"}));

    // The same for a shared paralog of the neighbour's homologs.
    settings.repeat_mode = 0;
    Gene* rr = gene(1, "b1", "rr", 3500, 3600);
    link_to(g.y, rr);
    link_to(g.r, para);
    link_to(rr, para);
    source(group0, group1, {g.x, g.y});
    group1.genes[0] = g.p;
    EXPECT_EQ(enumerate(1, 3), (std::vector<std::string>{"p r", "p rr", "p para", "q r", "q rr", "q para",
                                                          "para r", "para rr"}));
}

// x's homologs p and q; p's paralogs para and extra, q's paralog para: the
// candidate list is p q para extra para. Resumed after extra, the walk meets
// para again; taking it would send the next call back to para's first place
// and the enumeration would cycle. A repeat whose earlier place fails the link
// test is the partner's first passing place, and it is taken.
TEST(PartnerSearch, ParalogSharedByTwoHomologsIsTakenAtItsFirstPassingPlace) {
    struct Case {
        const char* what;
        float first_rank;  // of p's link to para, the earlier place
        std::vector<std::string> found;
    } cases[] = {
        {"earlier place passes", 1.0f, {"p", "q", "para", "extra"}},
        {"earlier place refused", 5.0f, {"p", "q", "extra", "para"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Genome g;
        settings.gene_info_files = true;
        executing_operator(2.0f);
        Gene* para = gene(1, "b1", "para", 1500, 1600);
        Gene* extra = gene(1, "b1", "extra", 1700, 1800);
        link_to(g.x, g.p, 100.0f, 0.0, 1.0f);
        link_to(g.x, g.q, 100.0f, 0.0, 1.0f);
        link_to(g.p, para, 100.0f, 0.0, c.first_rank);
        link_to(g.p, extra, 100.0f, 0.0, 1.0f);
        link_to(g.q, para, 100.0f, 0.0, 1.0f);
        source(group0, group1, {g.x});
        EXPECT_EQ(enumerate(1, 1), c.found);
    }
}

// Homologs with a large family of paralogs (a tandem array) that they share
// in part, in lists long enough to be looked up through a table: every member
// is a candidate once, in list order, and the enumeration ends.
TEST(PartnerSearch, LargeParalogFamilyIsEnumeratedOnce) {
    Genome g;
    settings.gene_info_files = true;
    link_to(g.x, g.p);
    link_to(g.x, g.q);
    std::vector<std::string> expected = {"p", "q"};
    std::vector<Gene*> members;
    for (int k = 0; k < 100; ++k) {
        members.push_back(gene(1, "b1", "t" + std::to_string(100 + k), 4000 + 10 * k, 4005 + 10 * k));
        link_to(g.p, members.back());
        expected.push_back(members.back()->name);
    }
    for (int k = 40; k < 60; ++k) link_to(g.q, members[static_cast<size_t>(k)]);
    link_to(g.q, g.r);
    expected.push_back("r");
    source(group0, group1, {g.x});
    group1.resume_slots = 1;
    std::vector<std::string> found;
    for (int call = 0; call < 300 && find_partner_group(0, 1, 100000, 0); ++call) found.push_back(slots(group1));
    EXPECT_EQ(found, expected);
}

// The same for the neighbours: y's homologs r and rr share the paralog para,
// which closes y's list twice; every pair comes once and the calls end.
TEST(PartnerSearch, SharedParalogOfANeighbourEndsTheEnumeration) {
    Genome g;
    settings.gene_info_files = true;
    Gene* para = gene(1, "b1", "para", 2500, 2600);
    Gene* rr = gene(1, "b1", "rr", 3500, 3600);
    Gene* extra = gene(1, "b1", "extra", 2700, 2800);
    link_to(g.x, g.p);
    link_to(g.y, g.r);
    link_to(g.y, rr);
    link_to(g.r, para);
    link_to(g.r, extra);
    link_to(rr, para);
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(enumerate(1, 3), (std::vector<std::string>{"p r", "p rr", "p para", "p extra"}));
    link_to(g.z, g.q);
    source(group0, group1, {g.x, g.y, g.z});
    EXPECT_EQ(enumerate(1, 7), (std::vector<std::string>{"p r q", "p rr q", "p para q", "p extra q"}));
}

struct BestHitCase {
    const char* what;
    int32_t rank_mode;
    int32_t bbh_flags;
    float score;      // x -> p
    float rank;
    float back_rank;
    float rival;      // score of x's other link (to lone), listed first
    std::vector<float> back;  // scores of p's links to A: to w, then to x (a negative value: no link)
    bool found;
};

const BestHitCase best_hit_cases[] = {
    {"no flags", 0, 0x0, 50, 9, 9, 80, {200, 50}, true},
    {"forward below best", 0, 0x8, 50, 0, 0, 80, {}, false},
    {"forward tie passes", 0, 0x8, 80, 0, 0, 80, {}, true},
    {"reverse: x not best back", 0, 0x40, 80, 0, 0, 0, {200, 80}, false},
    {"reverse: x ties best back", 0, 0x40, 80, 0, 0, 0, {80, 80}, true},
    {"reverse: no link back to x", 0, 0x40, 80, 0, 0, 0, {20, -1}, false},
    {"reverse: no links back", 0, 0x40, 80, 0, 0, 0, {-1, -1}, false},
    {"both: forward fails", 0, 0x1, 50, 0, 0, 80, {0, 50}, false},
    {"both: reverse fails", 0, 0x1, 80, 0, 0, 50, {90, 80}, false},
    {"both: pass", 0, 0x1, 80, 0, 0, 50, {70, 80}, true},
    {"mode 1 rank 1.0 passes", 1, 0x8, 1, 1.0f, 9, 0, {}, true},
    {"mode 1 rank above 1", 1, 0x8, 1, 1.5f, 9, 0, {}, false},
    {"mode 1 back rank 1.0", 1, 0x40, 1, 9, 1.0f, 0, {}, true},
    {"mode 1 back rank above 1", 1, 0x40, 1, 9, 1.01f, 0, {}, false},
    {"mode 2 rank 0", 2, 0x8, 1, 0.0f, 9, 0, {}, true},
    {"mode 2 rank 1", 2, 0x8, 1, 1.0f, 9, 0, {}, false},
    {"mode 2 back rank 0", 2, 0x1, 1, 0.0f, 0.0f, 0, {}, true},
    {"mode 2 back rank 1", 2, 0x1, 1, 0.0f, 1.0f, 0, {}, false},
};

TEST(PartnerSearch, BestHitTestsInMatrixMode) {
    for (const BestHitCase& c : best_hit_cases) {
        Genome g;
        settings.homology_mode = false;
        settings.matrix_mode = true;
        settings.rank_mode = c.rank_mode;
        executing_operator(10.0f, 0.0f, 10.0, c.bbh_flags);
        Gene* w = gene(0, "a", "w", 9000, 9100);
        // The rival link is refused by the E-value limit but counts for the best score.
        if (c.rival > 0) link_to(g.x, g.lone, c.rival, 100.0, 9.0f);
        link_to(g.x, g.p, c.score, 0.0, c.rank, c.back_rank);
        if (c.back.size() == 2) {
            if (c.back[0] >= 0) link_to(g.p, w, c.back[0]);
            if (c.back[1] >= 0) link_to(g.p, g.x, c.back[1]);
        }
        source(group0, group1, {g.x});
        bool found = find_partner_group(0, 1, 100000, 0);
        EXPECT_EQ(found, c.found) << c.what;
        if (found) {
            EXPECT_EQ(group1.found_rank, c.back_rank) << c.what;
            EXPECT_EQ(group1.found_score, c.score) << c.what;
        }
    }
}

TEST(PartnerSearch, BestHitFlagsActOnlyInMatrixMode) {
    Genome g;
    executing_operator(10.0f, 0.0f, 10.0, 0x1FF);
    link_to(g.x, g.lone, 90.0f, 0.0, 5.0f, 5.0f);
    link_to(g.x, g.p, 10.0f, 0.0, 5.0f, 5.0f);
    source(group0, group1, {g.x});
    EXPECT_EQ(find(0, 1), "lone");
    EXPECT_EQ(group1.found_rank, 10.0f);  // kept outside matrix mode
    EXPECT_EQ(group1.found_score, 0.0f);
}

TEST(PartnerSearch, ResumedSearchesEnumerateEveryGroupInOrder) {
    Genome g;
    Gene* p2 = gene(1, "b1", "p2", 1500, 1600);
    Gene* q2 = gene(1, "b1", "q2", 2500, 2600);
    Gene* r2 = gene(1, "b1", "r2", 3500, 3600);
    link_pair(g.x, g.p);
    link_pair(g.x, p2);
    link_pair(g.y, g.q);
    link_pair(g.y, q2);
    link_pair(g.z, g.r);
    link_pair(g.z, r2);

    source(group0, group1, {g.x});
    EXPECT_EQ(enumerate(1, 1), (std::vector<std::string>{"p", "p2"}));

    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(enumerate(1, 3), (std::vector<std::string>{"p q", "p q2", "p2 q", "p2 q2"}));

    // With repeat mode the slot-0 partner itself moves on, for two genes too.
    settings.repeat_mode = 1;
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(enumerate(1, 1), (std::vector<std::string>{"p q", "p2 q"}));
    settings.repeat_mode = 0;

    source(group0, group1, {g.x, g.y, g.z});
    EXPECT_EQ(enumerate(1, 7), (std::vector<std::string>{"p q r", "p q r2", "p q2 r", "p q2 r2", "p2 q r",
                                                          "p2 q r2", "p2 q2 r", "p2 q2 r2"}));
}

TEST(PartnerSearch, ResumedThreeGeneSearchTestsPAndQWithoutTheOldSlotTwo) {
    Genome g;
    Gene* pp = gene(1, "b3", "pp", 1000, 1100);
    Gene* qq = gene(1, "b3", "qq", 2000, 2100);
    Gene* rr = gene(1, "b3", "rr", 3000, 3100);
    Gene* old = gene(1, "b1", "old", 900000, 900100);
    link_pair(g.x, g.p);
    link_pair(g.x, pp);
    link_pair(g.y, qq);
    link_pair(g.z, rr);
    settings.repeat_mode = 1;
    source(group0, group1, {g.x, g.y, g.z});
    group1.genes[0] = g.p;
    group1.genes[1] = g.q;
    group1.genes[2] = old;  // held from an earlier call, far from every new candidate
    group1.resume_slots = 1;
    EXPECT_EQ(find(0, 1, 5000), "pp qq rr");
}

TEST(PartnerSearch, TaxonMembersAreSearchedInListingOrder) {
    Genome g;
    Gene* c1 = gene(2, "c", "c1", 1000, 1100);
    Gene* c2 = gene(2, "c", "c2", 2000, 2100);
    Gene* b_far = gene(1, "b1", "b_far", 80000, 80100);
    link_pair(g.x, g.p);
    link_pair(g.y, b_far);  // no group in B within the range
    link_pair(g.x, c1);
    link_pair(g.y, c2);
    settings.taxa.push_back(Taxon());
    Taxon bc;
    bc.name = "*bc";
    bc.members = {1, 2};
    bc.member_count = 2;
    settings.taxa.push_back(bc);
    Taxon cb = bc;
    cb.name = "*cb";
    cb.members = {2, 1};
    settings.taxa.push_back(cb);

    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(find(0, -1, 5000), "c1 c2");
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(find(0, -2, 5000), "c1 c2");
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(find(0, -1, 500), "none");

    // A resumed search goes on from the member of the held partner.
    source(group0, group1, {g.x});
    EXPECT_EQ(enumerate(-1, 1), (std::vector<std::string>{"p", "c1"}));
    source(group0, group1, {g.x});
    EXPECT_EQ(enumerate(-2, 1), (std::vector<std::string>{"c1", "p"}));
}

TEST(PartnerSearch, TaxonListingASpeciesTwiceEnds) {
    Genome g;
    Gene* c1 = gene(2, "c", "c1", 1000, 1100);
    link_pair(g.x, g.p);
    link_pair(g.x, c1);
    settings.taxa.push_back(Taxon());
    Taxon twice;
    twice.name = "*twice";
    twice.members = {1, 2, 1, 2};
    twice.member_count = 4;
    settings.taxa.push_back(twice);

    source(group0, group1, {g.x});
    EXPECT_EQ(enumerate(-1, 1), (std::vector<std::string>{"p", "c1"}));
    source(group0, group1, {g.x, g.y});
    EXPECT_EQ(find(0, -1), "none");
}

TEST(PartnerSearch, NeighbourOfAnotherSpeciesIsReportedAndKept) {
    for (int32_t processes : {1, 3}) {
        Genome g;
        settings.process_count = processes;
        settings.process_rank = processes - 1;
        Gene* alien = gene(1, "b1", "alien", 2000, 2100);
        link_pair(g.x, g.p);
        link_to(g.y, alien);
        alien->species = 2;
        source(group0, group1, {g.x, g.y});
        Captured streams;
        EXPECT_EQ(find(0, 1), "p alien");
        std::string prefix = processes > 1 ? "[2] " : "";
        EXPECT_EQ(streams.out.str(), "\n" + prefix + "Internal error: genes p, alien of diff. spp. 1,2\n");
        EXPECT_EQ(streams.err.str(), "");
    }
}

TEST(PartnerSearchDeathTest, ThirdGeneOfAnotherSpeciesEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Genome g;
    Gene* alien = gene(1, "b1", "alien", 3000, 3100);
    link_pair(g.x, g.p);
    link_pair(g.y, g.q);
    link_to(g.z, alien);
    alien->species = 2;
    source(group0, group1, {g.x, g.y, g.z});
    EXPECT_EXIT(find_partner_group(0, 1, 100000, 0), testing::ExitedWithCode(4),
                "^Internal error: genes X',Z' from different species 1,2\n$");
    settings.process_count = 2;
    settings.process_rank = 1;
    EXPECT_EXIT(find_partner_group(0, 1, 100000, 0), testing::ExitedWithCode(4),
                "^\\[1\\] Internal error: genes X',Z' from different species 1,2\n$");
}

}  // namespace

// Long candidate lists are walked only at the links to genes near the
// partner: every search form finds, traces and leaves what the walk over every
// link does, with failed partner spans traced or not.
TEST(PartnerSearch, LongListsWalkedNearThePartnerMatchTheWholeWalk) {
    using namespace random_genome;
    constexpr int32_t B = 1, C = 2;
    std::mt19937 random(5150);
    int found = 0;
    for (int genome = 0; genome < 2; ++genome) {
        std::vector<Gene*> reference = make_family(random);
        reference.resize(6);
        for (const SpanRule& rule : span_rules) {
            for (int32_t witness : {1, 2}) {
                for (int32_t range : {300, 1500}) {
                    for (bool partner_spans : {false, true}) {
                        SCOPED_TRACE("genome " + std::to_string(genome) + ", rule " +
                                     std::to_string(&rule - span_rules) + ", witness " + std::to_string(witness) +
                                     ", range " + std::to_string(range) + (partner_spans ? ", partner spans" : ""));
                        use_span_rule(rule);
                        settings.trace_all = true;
                        settings.trace_partner_spans = partner_spans;
                        settings.trace_failed_searches = genome == 1;
                        make_predicate(range, {make_op(OP_LIN + genome, B, 2, 2, witness, range),
                                               op_with(make_op(OP_OVER, B, 3, 6, witness, range), 3),
                                               make_op(OP_IN2, C, 4, 4, 0, range), make_op(OP_ADD, 0, 5, 5),
                                               make_op(OP_NEXT, 0, 2, 2),
                                               make_op(OP_ADD, B, target_yes, target_no)});
                        Both both = with_and_without_windows(reference);
                        ASSERT_EQ(both.windowed, both.walked);
                        found += static_cast<int>(lines_starting(both.walked, "+++ Synteny #").size());
                    }
                }
            }
        }
    }
    EXPECT_GT(found, 300);
}
