#!/usr/bin/env python3
"""Generates a genome for a self-comparison in cluster mode (mode C).

One species, Ref, whose genome went through an old whole-genome duplication
and lost most of the second copies since, then had its chromosomes cut and
joined again, tandem copies and genes that moved on their own.  Its genes
fall into families of many sizes: many stand alone, most families have a few
members (the duplicated pairs, short tandem arrays), and a long tail of large
families with members all over the genome: with the defaults, 24 of more
than 64 genes, the largest of about 695, as in the real set it stands for.  Every family with more than one
member is one cluster of the cluster file.

  info/Ref.tsv     gene information, one protein per gene
  clusters.tsv     the clusters, a blank line after each

Everything depends only on the options, so a run with the same options
rewrites the same bytes.  Only the standard library is used.
"""

import argparse
import os
import random


def parse_args():
    parser = argparse.ArgumentParser(description="Generates a genome and its protein clusters for mode C.")
    parser.add_argument("--out", required=True, help="output folder")
    parser.add_argument("--genes", type=int, default=20200, help="ancestral genes before the duplication")
    parser.add_argument("--chromosomes", type=int, default=5, help="chromosomes of the final genome")
    parser.add_argument("--seed", type=int, default=20261216)
    args = parser.parse_args()
    if args.genes < 100 or args.chromosomes < 1:
        parser.error("--genes must be at least 100 and --chromosomes at least 1")
    return args


# The large families of the real set: 24 of more than 64 genes, the largest
# of 695, their sizes falling with rank k as 695 / k^0.722 (70 genes at rank
# 24). As ancestral families they are those sizes over 1.345, what the
# duplication and the tandem copies add to a family of that size here. Given
# for the default 20,200 ancestral genes; another number scales them.
LARGE_FAMILIES = 24
LARGEST_FAMILY = 695
LARGE_SLOPE = 0.722
FAMILY_GROWTH = 1.345
DEFAULT_GENES = 20200
# Drawn families of more ancestral genes than this are left out: the large
# families stand for them, and no other family grows past about 64 genes.
LARGEST_DRAWN = 42
# The genes the large families need beyond those of the families left out are
# taken from one-gene families, 31 % of which would have become clusters of two
# or more (both copies kept, tandem copies); so many pairs of one-gene families
# are joined into families of two that the set keeps about as many clusters as
# the real one (4,816).
JOINED_PAIRS = 1000


def family_sizes(rng, genes):
    """Ancestral family of every ancestral gene: sizes from a power law, most
    families of one gene, and the large families of the real set."""
    drawn = []
    while sum(drawn) < genes:
        drawn.append(min(int(rng.paretovariate(1.6)), 800))
    scale = genes / DEFAULT_GENES
    large = [max(1, round(scale * LARGEST_FAMILY / FAMILY_GROWTH * k ** -LARGE_SLOPE))
             for k in range(1, LARGE_FAMILIES + 1)]
    sizes = [size for size in drawn if size <= LARGEST_DRAWN]
    # One-gene families leave, the last drawn first, until the genes fit.
    excess = sum(large) + sum(sizes) - genes
    for k in range(len(sizes) - 1, -1, -1):
        if excess <= 0:
            break
        if sizes[k] == 1:
            sizes[k] = 0
            excess -= 1
    sizes = [size for size in sizes if size > 0]
    # Then neighbouring one-gene families are joined in pairs, the first drawn first.
    pairs = round(scale * JOINED_PAIRS)
    joined = []
    for size in sizes:
        if size == 1 and pairs > 0 and joined and joined[-1] == -1:
            joined[-1] = 2
            pairs -= 1
        else:
            joined.append(-1 if size == 1 else size)
    family_of = []
    for family, size in enumerate(large + [abs(size) for size in joined]):
        family_of.extend([family] * size)
    family_of = family_of[:genes]
    rng.shuffle(family_of)
    return family_of


def main():
    args = parse_args()
    rng = random.Random(args.seed)
    family_of = family_sizes(rng, args.genes)

    # The ancestral genome, in the order of the genes, strands at random;
    # after the duplication every gene has two copies, of which 27 % keep both.
    ancestral = [(family_of[k], rng.choice((1, -1))) for k in range(args.genes)]
    copies = [[], []]
    for family, strand in ancestral:
        keep = rng.random()
        if keep < 0.27:
            copies[0].append((family, strand))
            copies[1].append((family, strand))
        else:
            copies[0 if keep < 0.635 else 1].append((family, strand))

    # Cut both copies into blocks of 20 to 300 genes, some inverted, and join
    # the blocks in a random order into the chromosomes.
    blocks = []
    for copy in copies:
        at = 0
        while at < len(copy):
            length = rng.randint(20, 300)
            block = copy[at:at + length]
            if rng.random() < 0.4:
                block = [(family, -strand) for family, strand in reversed(block)]
            blocks.append(block)
            at += length
    rng.shuffle(blocks)
    genome = [gene for block in blocks for gene in block]

    # Tandem arrays: a copy next to the original, sometimes several.
    tandem = []
    for gene in genome:
        tandem.append(gene)
        if rng.random() < 0.04:
            for _ in range(min(int(rng.paretovariate(1.6)), 12)):
                tandem.append(gene)
    genome = tandem

    # Single genes that move elsewhere.
    for _ in range(len(genome) // 25):
        gene = genome.pop(rng.randrange(len(genome)))
        genome.insert(rng.randrange(len(genome) + 1), gene)

    # Chromosomes of about the same number of genes; coordinates of a plant
    # genome, a gene every 4.5 kb.
    per_chromosome = -(-len(genome) // args.chromosomes)
    os.makedirs(os.path.join(args.out, "info"), exist_ok=True)
    members = {}
    with open(os.path.join(args.out, "info", "Ref.tsv"), "w", newline="\n") as info:
        info.write("Protein\tGene\tContig\tStart\tEnd\tStrand\tProduct\n")
        for c in range(args.chromosomes):
            position = rng.randint(1000, 20000)
            chromosome = genome[c * per_chromosome:(c + 1) * per_chromosome]
            for k, (family, strand) in enumerate(chromosome, start=1):
                length = rng.randrange(900, 3600, 3)
                name = "Ref%dg%05d" % (c + 1, k * 10)
                protein = "%s.1" % name
                info.write("%s\t%s\tchr%d\t%d\t%d\t%d\tprotein of family F%05d\n"
                           % (protein, name, c + 1, position, position + length - 1, strand, family))
                members.setdefault(family, []).append(protein)
                position += length + rng.randint(200, 2500)

    with open(os.path.join(args.out, "clusters.tsv"), "w", newline="\n") as clusters:
        clusters.write("Cluster\tProtein\n")
        number = 0
        for family in sorted(members):
            if len(members[family]) < 2:
                continue
            number += 1
            for protein in members[family]:
                clusters.write("CL%05d\t%s\n" % (number, protein))
            clusters.write("\n")


if __name__ == "__main__":
    main()
