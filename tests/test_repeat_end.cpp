// Repeat mode (-C1): the repetitions of a gene end where the next evaluation
// would repeat an earlier one, or at the bound with a line that names the
// gene. Random -C1 runs of the main loop, in every mode, write what the plain
// path writes, which repeats a gene until a success gives the whole result of
// an earlier one, wherever that ends by itself within a cap three times the
// bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver_fixture.h"
#include "random_genome.h"
#include "random_predicate.h"
#include "test_util.h"

using namespace random_genome;
using random_predicate::PredicateMaker;

namespace {

using random_predicate::Mode;

// One field, the gene's name, in every species; with the ID columns every
// result line ends in the reference gene's name and the line's number.
void name_every_gene() {
    settings.field_names = {"GENE"};
    for (Species& species : settings.species) {
        species.column_names = {"gene"};
        species.field_column = {0};
        for (auto& [contig_name, contig] : species.contigs)
            for (auto& [name, gene] : contig.genes) gene.fields = {name};
    }
    settings.output_id_columns = true;
}

void choose_settings(std::mt19937& random, Mode mode) {
    random_predicate::choose_search_rules(random);
    random_predicate::use_mode(random, mode);
    settings.repeat_mode = 1;
    settings.progress_step = 1;
}

struct LoopRun {
    std::string result;
    std::string err;
    int32_t selected = 0;
};

LoopRun run_loop(const std::string& path, bool plain) {
    prove_repeat_ends = !plain;
    repeat_group_limit = plain ? 3 * default_repeat_group_limit : default_repeat_group_limit;
    settings.result_file.open(path, std::ios::out | std::ios::trunc);
    result_name = path;
    LoopRun run;
    {
        driver_fixture::Capture err(std::cerr);
        driver_fixture::Capture out(std::cout);
        run.selected = run_main_loop();
        run.err = err.str();
    }
    settings.result_file.close();
    run.result = test_util::read_file(path);
    prove_repeat_ends = true;
    repeat_group_limit = default_repeat_group_limit;
    return run;
}

// The genes whose repetitions a run stopped at its bound.
std::set<std::string> stopped_genes(const std::string& err) {
    std::set<std::string> genes;
    const std::string words = "Runtime error: repetitions of gene ";
    for (size_t at = err.find(words); at != std::string::npos; at = err.find(words, at + 1)) {
        size_t begin = at + words.size();
        genes.insert(err.substr(begin, err.find(' ', begin) - begin));
    }
    return genes;
}

// The result lines without those of the genes named (the ID columns name the
// reference gene before the line's number).
std::string without_genes(const std::string& result, const std::set<std::string>& genes) {
    std::istringstream lines(result);
    std::string kept, line;
    while (std::getline(lines, line)) {
        size_t number = line.rfind('\t');
        size_t gene = number == std::string::npos || number == 0 ? std::string::npos : line.rfind('\t', number - 1);
        std::string name = gene == std::string::npos ? line.substr(0, number) : line.substr(gene + 1, number - gene - 1);
        if (!genes.count(name)) kept += line + "\n";
    }
    return kept;
}

// The evaluations of each gene of species 0 by the progress lines of a run
// (one before every evaluation), by the gene's name.
std::map<std::string, int> evaluations_by_gene(const std::string& err) {
    std::map<std::string, std::string> at;
    int32_t contig_number = 0;
    for (auto& [contig_name, contig] : settings.species[0].contigs) {
        int32_t index = 0;
        for (auto& [name, gene] : contig.genes) {
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "c%-5dx%-6d ", contig_number, index++);
            at[prefix] = name;
        }
        ++contig_number;
    }
    std::map<std::string, int> counts;
    for (size_t begin = 0, end; (end = err.find("\t\t\r", begin)) != std::string::npos; begin = end + 3) {
        size_t c = err.rfind('c', end);
        auto gene = at.find(err.substr(c, end - c));
        if (gene != at.end()) ++counts[gene->second];
    }
    return counts;
}

}  // namespace

TEST(RepeatEnd, RandomRepetitionsWriteWhatThePlainPathWrites) {
    std::mt19937 random(16122026);
    test_util::TempDir dir;
    const std::string path = dir.file("result.txt");
    int longest = 0, cases = 0, selected = 0, stopped = 0;
    for (Mode mode : {Mode::pairs, Mode::paralogs, Mode::matrix}) {
        for (int genome = 0; genome < 4; ++genome) {
            const bool few_choices = genome == 3;
            make_mixed(random, mode == Mode::matrix);
            name_every_gene();
            for (int predicate = 0; predicate < 200; ++predicate) {
                SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", genome " +
                             std::to_string(genome) + ", predicate " + std::to_string(predicate));
                choose_settings(random, mode);
                PredicateMaker maker{random, mode == Mode::matrix, few_choices, {}};
                maker.label_loops = true;
                maker.make(2 + static_cast<int>(random() % 3));
                settings.predicate.resize(1);
                settings.predicate[0].range = maker.search_op(OP_IN).range;
                settings.predicate[0].lambda = 0.5f;
                for (Operator op : maker.ops) {
                    if (op.opcode == OP_ADD) op.field_order[0] = 1;
                    settings.predicate.push_back(op);
                }
                {
                    driver_fixture::Capture out(std::cout);
                    find_longest_path();
                }

                LoopRun plain = run_loop(path, true);
                LoopRun proved = run_loop(path, false);
                const std::set<std::string> capped = stopped_genes(plain.err);
                EXPECT_EQ(without_genes(proved.result, capped), without_genes(plain.result, capped));
                if (capped.empty()) EXPECT_EQ(proved.selected, plain.selected);
                // The program never repeats a gene more often than the plain path.
                std::map<std::string, int> plain_counts = evaluations_by_gene(plain.err);
                for (const auto& [gene, count] : evaluations_by_gene(proved.err)) EXPECT_LE(count, plain_counts[gene]);
                for (const auto& [gene, count] : plain_counts)
                    if (!capped.count(gene)) longest = std::max(longest, count);
                ++cases;
                selected += plain.selected;
                stopped += static_cast<int>(capped.size());
            }
        }
    }
    std::cout << cases << " cases, " << selected << " blocks; the longest repetition that ended by itself: " << longest
              << " evaluations; " << stopped << " genes repeated without end\n";
    EXPECT_GT(selected, 1000);
    EXPECT_GT(stopped, 0);
}
