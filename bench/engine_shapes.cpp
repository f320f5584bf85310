// Benchmark of the search shapes: the OVER loop on a long contig, the
// backcheck with a rival for every partner, a large family in the OVER form
// with a held neighbour, a family of n and one of 2n genes searched with
// witness 2, and a small family all on one contig searched with witness 2
// and 3. The genomes are built in memory, so the figures are evaluation
// alone, without reading; each benchmark evaluates every reference gene once
// per iteration. bench/shapes.sh puts the fastest repetitions side by side
// and prints each figure beside its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../tests/genome_fixture.h"

using namespace genome_fixture;

namespace {

constexpr int32_t A = 0, B = 1;
constexpr int32_t Y = target_yes, N = target_no;

std::string name_of(const char* prefix, int k) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%07d", prefix, k);
    return text;
}

// Genes named in position order, 1 kb apart, along one contig.
std::vector<Gene*> contig_of(int32_t species, const char* contig, int count, int spacing = 1000) {
    std::vector<Gene*> genes;
    for (int k = 0; k < count; ++k) {
        int32_t start = 1000 + k * spacing;
        genes.push_back(gene(species, contig, name_of(contig, k), start, start + 800));
    }
    return genes;
}

Operator with_hold1(Operator op, int32_t hold1) {
    op.hold1 = hold1;
    return op;
}

// One contig of A and one of B, gene k of A the homolog of gene k of B (mode H).
std::vector<Gene*> long_contig(int genes) {
    make_species({"A", "B"});
    settings.homology_mode = true;
    settings.gene_info_files = true;
    std::vector<Gene*> a = contig_of(A, "a", genes), b = contig_of(B, "b", genes);
    for (int k = 0; k < genes; ++k) link(a[static_cast<size_t>(k)], b[static_cast<size_t>(k)]);
    return a;
}

// A and B linked by scores; every B gene scores better with a rival A gene on
// a contig of its own, far from the other rivals (mode A, symmetric links).
std::vector<Gene*> rivals(int genes) {
    make_species({"A", "B"});
    settings.homology_mode = false;
    settings.matrix_mode = true;
    settings.symmetric_links = true;
    std::vector<Gene*> a = contig_of(A, "a", genes), b = contig_of(B, "b", genes);
    std::vector<Gene*> r = contig_of(A, "r", genes, 100000);
    for (int k = 0; k < genes; ++k) {
        size_t i = static_cast<size_t>(k);
        link_pair(a[i], b[i], 100.0f, 1e-50, 10.0f, 10.0f);
        link_pair(r[i], b[i], 300.0f, 1e-80, 10.0f, 10.0f);
    }
    a.insert(a.end(), r.begin(), r.end());
    return a;
}

// Every pair of the genes of a and b linked; returns a.
std::vector<Gene*> link_every_pair(const std::vector<Gene*>& a, const std::vector<Gene*>& b = {}) {
    std::vector<Gene*> all = a;
    all.insert(all.end(), b.begin(), b.end());
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) link(all[i], all[j]);
    return a;
}

// One family: every pair of its members linked, half of them in A and half in
// B, each half along one contig (mode Q).
std::vector<Gene*> family(int members) {
    make_species({"A", "B"});
    std::vector<Gene*> a = contig_of(A, "a", members / 2), b = contig_of(B, "b", members - members / 2);
    return link_every_pair(a, b);
}

// One family of pair-type links (mode C), its members in tandem 5 kb apart,
// half along one contig of A and half along one of B, every pair linked:
// every neighbour has partners near every partner, and order and strand are
// checked, so that the search walks many partner groups that are not
// collinear (strands follow a fixed irregular pattern) before one that is.
std::vector<Gene*> tandem_family(int members) {
    make_species({"A", "B"});
    settings.check_order = true;
    settings.check_strand = true;
    std::vector<Gene*> a = contig_of(A, "a", members / 2, 5000);
    std::vector<Gene*> b = contig_of(B, "b", members - members / 2, 5000);
    for (size_t k = 0; k < b.size(); ++k) b[k]->strand = (k * 7 + k / 3) % 5 < 2 ? -1 : 1;
    return link_every_pair(a, b);
}

// One family along one contig of A, 300 bp apart, every pair linked, searched
// in its own species (mode C, a self-comparison).
std::vector<Gene*> own_family(int members) {
    make_species({"A"});
    return link_every_pair(contig_of(A, "a", members, 300));
}

struct Shape {
    std::vector<Gene*> (*genome)(int);
    int size;
    int32_t range;
    std::vector<Operator> predicate;  // after operator 0
};

const std::map<std::string, Shape>& shapes() {
    static const std::map<std::string, Shape> all = [] {
        std::map<std::string, Shape> made;
        for (int genes : {5000, 20000}) {
            std::string size = std::to_string(genes);
            made["over" + size + "/in"] = {long_contig, genes, 2500, {make_op(OP_IN, B, Y, N, 2, 2500)}};
            made["over" + size + "/over"] = {
                long_contig, genes, 2500, {make_op(OP_OVER, B, 2, N, 2, 2500), make_op(OP_NEXT, 0, 1, 1)}};
            made["over" + size + "/hold13"] = {long_contig,
                                               genes,
                                               2500,
                                               {make_op(OP_IN, B, 2, N, 1, 2500),
                                                with_hold1(make_op(OP_OVER, B, 3, N, 2, 2500), 3),
                                                make_op(OP_NEXT, 0, 2, 2)}};
        }
        for (int genes : {4000, 8000}) {
            std::string size = std::to_string(genes);
            made["backcheck" + size + "/in"] = {rivals, genes, 5000, {make_op(OP_IN, B, Y, N, 1, 5000)}};
            made["backcheck" + size + "/inbk"] = {rivals, genes, 5000, {make_op(OP_INBK, B, Y, N, 1, 5000)}};
        }
        for (int members : {1000, 2000}) {
            made["family" + std::to_string(members) + "/hold13"] = {
                family,
                members,
                2500,
                {make_op(OP_IN, B, 2, N, 1, 2500), with_hold1(make_op(OP_OVER, B, 3, N, 1, 2500), 3),
                 make_op(OP_NEXT, 0, 2, 2)}};
        }
        for (int members : {200, 400})
            made["tandem" + std::to_string(members) + "/in"] = {
                tandem_family, members, 20000, {make_op(OP_IN, B, Y, N, 2, 20000)}};
        for (int witness : {2, 3})
            made["own32/witness" + std::to_string(witness)] = {
                own_family, 32, 1000, {make_op(OP_IN, A, Y, N, witness, 1000)}};
        return made;
    }();
    return all;
}

void evaluate_every_gene(benchmark::State& state, const Shape* shape) {
    std::vector<Gene*> reference = shape->genome(shape->size);
    settings.predicate.resize(1);
    settings.predicate[0].range = shape->range;
    settings.predicate[0].lambda = 1.2f;
    settings.lambda = 1.2f;
    for (Operator op : shape->predicate) {
        op.lambda = 1.2f;
        settings.predicate.push_back(op);
    }
    settings.progress_step = 0;
    index_positions();
    std::vector<Group> result;
    for (auto _ : state) {
        int accepted = 0;
        for (Gene* gene : reference) accepted += evaluate_predicate(gene, result) ? 1 : 0;
        benchmark::DoNotOptimize(accepted);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& [name, shape] : shapes())
        benchmark::RegisterBenchmark(name.c_str(), evaluate_every_gene, &shape)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
