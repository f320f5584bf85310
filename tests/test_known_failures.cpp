// Partner searches known to fail are not made: every evaluation of random
// predicates over random genomes, in every mode, with every trace switch,
// finds, traces and leaves behind what the plain path, which makes every
// search, does.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "random_genome.h"
#include "random_predicate.h"

using namespace random_genome;

namespace {

using random_predicate::Mode;

// Random settings of the span rule, the collinearity flags, the trace
// switches (for all genes or for some genes of A and B, the partner genes of
// IN2 included), repeat mode and the OVER progress line.
int choose_settings(std::mt19937& random, Mode mode) {
    auto chance = [&](int in) { return random() % static_cast<unsigned>(in) == 0; };
    random_predicate::choose_search_rules(random);
    settings.trace_all = chance(4);
    settings.trace_source_spans = chance(2);
    settings.trace_partner_spans = chance(2);
    settings.trace_failed_searches = chance(2);
    for (int32_t species = 0; species < 2; ++species)
        for (auto& [name, contig] : settings.species[static_cast<size_t>(species)].contigs)
            for (auto& [gene_name, gene] : contig.genes) gene.trace = chance(8);
    settings.log_genes = chance(3);
    settings.progress_step = static_cast<int32_t>(random() % 3);
    settings.repeat_mode = static_cast<int32_t>(random() % 3);
    random_predicate::use_mode(random, mode);
    return settings.repeat_mode != 0 ? 3 : 0;
}

}  // namespace

TEST(KnownFailures, RandomPredicatesFindTraceAndLeaveWhatEverySearchMade) {
    std::mt19937 random(27182818);
    int accepted = 0, traced = 0;
    for (Mode mode : {Mode::pairs, Mode::paralogs, Mode::matrix}) {
        for (int genome = 0; genome < 4; ++genome) {
            const bool few_choices = genome == 3;
            std::vector<Gene*> all = make_mixed(random, mode == Mode::matrix);
            std::vector<Gene*> reference;
            for (size_t k = genome; k < all.size(); k += 3) reference.push_back(all[k]);
            for (int predicate = 0; predicate < 25; ++predicate) {
                SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", genome " +
                             std::to_string(genome) + ", predicate " + std::to_string(predicate));
                const int repeats = choose_settings(random, mode);
                if (few_choices) settings.repeat_mode = 1;
                random_predicate::PredicateMaker maker{random, mode == Mode::matrix, few_choices, {}};
                maker.make(2 + static_cast<int>(random() % 3));
                settings.predicate.resize(1);
                settings.predicate[0].range = maker.search_op(OP_IN).range;
                settings.predicate[0].lambda = 0.5f;
                for (const Operator& op : maker.ops) settings.predicate.push_back(op);
                Both both = with_and_without_windows(reference, few_choices ? 4 : repeats);
                ASSERT_EQ(both.windowed, both.walked);
                accepted += static_cast<int>(std::count(both.walked.begin(), both.walked.end(), ':'));
                traced += both.walked.find("Synteny: ") != std::string::npos;
            }
        }
    }
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(traced, 50);
}

// A gene of C on a contig of B (the readers never make one): on the partner
// P's contig it is the slot-1 partner of a1, first in name order, and every
// search that meets it reports it. The searches are made as often as on the
// plain path, for groups of three, whose pair with it is too wide, and of
// four, whose slot-0 partners show the contig. As a slot-2 partner, which an
// OVER of four genes meets, it ends the process on both paths.
TEST(KnownFailures, GeneOfAnotherSpeciesOnAPartnersContigIsReportedByEverySearch) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int32_t B = 1;
    for (int32_t witness : {2, 3}) {
        for (bool traced : {false, true}) {
            SCOPED_TRACE("witness " + std::to_string(witness) + (traced ? ", traced" : ""));
            make_species({"A", "B", "C"});
            std::vector<Gene*> a;
            for (int k = 1; k <= 5; ++k) a.push_back(gene(0, "a", "a" + std::to_string(k), k * 1000, k * 1000 + 100));
            link(a[2], gene(B, "b", "p", 3000, 3100));
            Gene* alien = gene(B, "b", "alien", 900000, 900100);
            link(a[0], alien);
            link(a[3], gene(B, "b", "q4", 4000, 4100));
            link(a[4], gene(B, "b", "q5", 5000, 5100));
            alien->species = 2;
            settings.trace_all = traced;
            make_predicate(5000, {make_op(OP_IN, B, target_yes, target_no, witness, 5000)});
            Both both = with_and_without_windows({a[2]});
            EXPECT_EQ(both.windowed, both.walked);
            // (a1, a2), (a1, a4) and (a1, a5), each once
            EXPECT_EQ(lines_starting(both.walked, "Internal error: genes p, alien of diff. spp. 1,2").size(), 3u);
        }
    }
    make_predicate(5000, {make_op(OP_OVER, B, target_yes, target_no, 3, 5000)});
    settings.trace_all = false;
    Gene* x = &settings.species[0].contigs["a"].genes["a3"];
    std::vector<Group> result;
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain path" : "skipping path");
        use_plain_path(plain);
        EXPECT_EXIT(evaluate_predicate(x, result), testing::ExitedWithCode(4),
                    "Internal error: genes X',Z' from different species 1,2");
    }
    use_plain_path(false);
}
