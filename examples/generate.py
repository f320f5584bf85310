#!/usr/bin/env python3
"""Generates a synthetic comparative-genomics data set.

Several species descend from one ancestral genome.  Each lineage loses genes,
duplicates genes in tandem (paralogs), inverts short stretches of genes, moves
a few blocks to other chromosomes (translocations) and ends up assembled in
several contigs.  Genes have locus-tag names in position order and one or two
proteins with identifiers of their own.  From the final genomes the script
writes every kind of input file the program reads:

  info/<sp>.tsv          gene information, one row per protein   (modes H, C, A, W)
  orthologs/<sp>.tsv     ortholog pairs of the species            (mode H)
  paralogs/<sp>.tsv      paralog pairs within the species         (mode H)
  pairwise/<ref>_<sp>.tsv  pairwise homology of the reference     (mode without letter)
  matrix/<sp>.tsv        similarity hits: query, subject, score, E-value,
                         rank, back rank                          (modes A, W)
  clusters.tsv           protein clusters                         (mode C)
  orthogroups.tsv        orthogroups with gene coordinates        (mode Q)

Everything depends only on the seed and the size options, so a run with the
same arguments rewrites the same bytes.  Only the standard library is used.
"""

import argparse
import math
import os
import random

# Invented species, the first one is the reference.  The distance is the
# branch length from the common ancestor (substitutions per site, roughly).
SPECIES = [
    ("Dmor", 0.18), ("Pvar", 0.20), ("Lsil", 0.26), ("Kbor", 0.29), ("Tpal", 0.45),
    ("Gfen", 0.30), ("Rmus", 0.34), ("Hcal", 0.38), ("Bvit", 0.50), ("Nsar", 0.55),
]
# Species that share an internal branch of the given length: the events of
# that branch are common to both.
SHARED_BRANCH = {frozenset(("Dmor", "Pvar")): 0.08, frozenset(("Lsil", "Kbor")): 0.10}

PRODUCTS = [
    "serine/threonine protein kinase", "ABC transporter", "zinc finger protein",
    "cytochrome P450", "heat shock protein", "ribosomal protein", "MYB transcription factor",
    "leucine-rich repeat protein", "glycosyltransferase", "aminotransferase",
    "WD40 repeat protein", "oxidoreductase", "DNA helicase", "protein phosphatase",
    "sugar transporter", "ubiquitin ligase", "peroxidase", "lipase", "histone deacetylase",
    "methyltransferase", "cyclin", "F-box protein", "aquaporin", "chaperonin",
    "RNA-binding protein", "dehydrogenase", "thioredoxin", "protease", "kinesin",
    "ion channel", "hypothetical protein",
]


def parse_args():
    parser = argparse.ArgumentParser(description="Generates synthetic genomes and homology files.")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "data"),
                        help="output folder (default: data/ next to this script)")
    parser.add_argument("--species", type=int, default=5,
                        help="number of species (at most %d)" % len(SPECIES))
    parser.add_argument("--genes", type=int, default=210, help="ancestral genes per species")
    parser.add_argument("--chromosomes", type=int, default=4, help="ancestral chromosomes")
    parser.add_argument("--extra-hits", type=float, default=0.3,
                        help="average spurious weak hits per query protein")
    parser.add_argument("--seed", type=int, default=20261215)
    args = parser.parse_args()
    if not 2 <= args.species <= len(SPECIES):
        parser.error("--species must lie between 2 and %d" % len(SPECIES))
    if args.genes < 10 or args.chromosomes < 1:
        parser.error("--genes must be at least 10 and --chromosomes at least 1")
    return args


class Gene:
    """One gene of a final genome: its family, duplicate history and placement."""

    def __init__(self, family, strand, dup_depth=0):
        self.family = family
        self.strand = strand
        self.dup_depth = dup_depth      # 0 for the ancestral copy, 1+ for tandem copies
        self.name = ""
        self.contig = ""
        self.start = 0
        self.end = 0
        self.proteins = []              # (identifier, start, end)
        self.species = ""


def make_ancestor(rng, genes, chromosomes):
    """Ancestral chromosomes of one gene per family."""
    families = list(range(1, genes + 1))
    cuts = sorted(rng.sample(range(1, genes), chromosomes - 1)) if chromosomes > 1 else []
    bounds = [0] + cuts + [genes]
    return [[Gene(f, rng.choice((1, -1))) for f in families[a:b]] for a, b in zip(bounds, bounds[1:])]


def evolve(rng, genome, distance, next_family):
    """Applies the events of one branch; their number grows with its length."""
    chromosomes = [[Gene(g.family, g.strand, g.dup_depth) for g in chrom] for chrom in genome]
    total = sum(len(c) for c in chromosomes)
    scale = distance / 0.25

    # Gene losses.
    for chrom in chromosomes:
        chrom[:] = [g for g in chrom if rng.random() > 0.07 * scale]

    # Tandem duplications: the copy lands right next to the original.
    for _ in range(max(1, int(total * 0.035 * scale))):
        chrom = rng.choice(chromosomes)
        if not chrom:
            continue
        i = rng.randrange(len(chrom))
        original = chrom[i]
        copy = Gene(original.family, original.strand if rng.random() < 0.85 else -original.strand,
                    original.dup_depth + 1)
        chrom.insert(i + 1, copy)

    # Local inversions of two to six genes: order reversed, strands flipped.
    for _ in range(max(1, int(total * 0.035 * scale))):
        chrom = rng.choice(chromosomes)
        if len(chrom) < 8:
            continue
        length = rng.randint(2, 6)
        i = rng.randrange(len(chrom) - length)
        segment = chrom[i:i + length][::-1]
        for g in segment:
            g.strand = -g.strand
        chrom[i:i + length] = segment

    # Translocations: a block of three to ten genes moves to another chromosome.
    for _ in range(max(1, int(total * 0.012 * scale))):
        if len(chromosomes) < 2:
            break
        source, target = rng.sample(chromosomes, 2)
        if len(source) < 15:
            continue
        length = rng.randint(3, 10)
        i = rng.randrange(len(source) - length)
        block = source[i:i + length]
        del source[i:i + length]
        j = rng.randrange(len(target) + 1)
        target[j:j] = block

    # Single genes moved elsewhere on their chromosome (transpositions).
    for _ in range(max(1, int(total * 0.02 * scale))):
        chrom = rng.choice(chromosomes)
        if len(chrom) < 2:
            continue
        gene = chrom.pop(rng.randrange(len(chrom)))
        chrom.insert(rng.randrange(len(chrom) + 1), gene)

    # Species-specific genes without homologs elsewhere.
    for _ in range(max(1, int(total * 0.02))):
        chrom = rng.choice(chromosomes)
        chrom.insert(rng.randrange(len(chrom) + 1), Gene(next_family[0], rng.choice((1, -1))))
        next_family[0] += 1

    return chromosomes


def assemble(rng, chromosomes, finished):
    """A finished genome keeps its chromosomes, a draft one has each in one to three contigs."""
    contigs = []
    for chrom in chromosomes:
        pieces = rng.choice((1, 1, 2, 2, 3))
        if finished or len(chrom) < 30:
            pieces = 1
        cuts = []
        if pieces > 1 and len(chrom) > 40:
            cuts = sorted(rng.sample(range(10, len(chrom) - 9), pieces - 1))
        bounds = [0] + cuts + [len(chrom)]
        for a, b in zip(bounds, bounds[1:]):
            if b > a:
                contigs.append(chrom[a:b])
    return contigs


def place_genes(rng, name, index, contigs, protein_serial):
    """Gives every gene a name, coordinates and one or two proteins."""
    code = name[:3].upper()
    finished = index == 0            # the reference genome is assembled in chromosomes
    genes = []
    for c, contig in enumerate(contigs, start=1):
        contig_name = ("chr%d" % c) if finished else ("scf%03d" % (c * 7 + index))
        position = rng.randint(500, 5000)
        for k, gene in enumerate(contig, start=1):
            length = rng.randrange(600, 3600, 3)
            gene.species = name
            gene.contig = contig_name
            gene.name = "%s%dg%05d" % (name, c, k * 10)
            gene.start = position
            gene.end = position + length - 1
            protein_serial[0] += 1
            gene.proteins = [("%sP%06d" % (code, protein_serial[0]), gene.start, gene.end)]
            if rng.random() < 0.12:
                # A second isoform: another start codon, a shorter protein.
                protein_serial[0] += 1
                shift = rng.randrange(90, length // 3, 3)
                if gene.strand > 0:
                    gene.proteins.append(("%sP%06d" % (code, protein_serial[0]), gene.start + shift, gene.end))
                else:
                    gene.proteins.append(("%sP%06d" % (code, protein_serial[0]), gene.start, gene.end - shift))
            genes.append(gene)
            position = gene.end + rng.randint(300, 6000)
    return genes


def distance(a, b):
    """Evolutionary distance between two genes, from the tree and the duplications."""
    if a.species == b.species:
        return 0.03 * (a.dup_depth + b.dup_depth) + 0.02
    da = dict(SPECIES)[a.species] + 0.03 * a.dup_depth
    db = dict(SPECIES)[b.species] + 0.03 * b.dup_depth
    return da + db - 2 * SHARED_BRANCH.get(frozenset((a.species, b.species)), 0.0)


def similarity(rng, a, b, rate, relation):
    """Score and E-value of a protein pair; relation 1.0 for one family, lower for a superfamily."""
    identity = relation * math.exp(-distance(a, b) * rate) * rng.uniform(0.93, 1.0)
    length = min(a.end - a.start, b.end - b.start) // 3
    score = round(length * (0.05 + 1.1 * identity), 1)
    return score, evalue(score)


def evalue(score):
    exponent = 9.0 - score * math.log10(2.0)
    if exponent < -180:
        return "0.0"
    mantissa = 10 ** (exponent - math.floor(exponent))
    return "%.1fe%d" % (mantissa, math.floor(exponent)) if exponent < -3 else "%.4f" % (10 ** exponent)


def open_table(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return open(path, "w", newline="\n")


def write_table(path, heading, rows):
    with open_table(path) as out:
        if heading:
            out.write("\t".join(heading) + "\n")
        for row in rows:
            out.write("\t".join(str(x) for x in row) + "\n")


def main():
    args = parse_args()
    rng = random.Random(args.seed)
    species = SPECIES[:args.species]
    ancestor = make_ancestor(rng, args.genes, args.chromosomes)
    # Families of related sequence (a shared domain): a few ancestral families are
    # distant relatives of another one.
    superfamily = {}
    for f in range(1, args.genes + 1):
        if rng.random() < 0.12:
            superfamily[f] = rng.randint(1, args.genes)
    rates = {f: rng.uniform(0.6, 2.2) for f in range(1, args.genes * 2 + 10)}
    products = {f: "%s (F%04d)" % (PRODUCTS[rng.randrange(len(PRODUCTS))], f) for f in range(1, args.genes + 1)}

    next_family = [args.genes + 1]
    protein_serial = [0]
    genomes = []
    shared = {}
    for index, (name, dist) in enumerate(species):
        start, own = ancestor, dist
        for pair, length in SHARED_BRANCH.items():
            if name in pair and all(p in dict(species) for p in pair):
                if pair not in shared:
                    shared[pair] = evolve(rng, ancestor, length, next_family)
                start, own = shared[pair], dist - length
        contigs = assemble(rng, evolve(rng, start, own, next_family), index == 0)
        protein_serial[0] = 0
        genomes.append(place_genes(rng, name, index, contigs, protein_serial))
    for f in range(args.genes + 1, next_family[0]):
        products[f] = "hypothetical protein (F%04d)" % f

    out = args.out
    by_family = {}
    for genome in genomes:
        for g in genome:
            by_family.setdefault(g.family, []).append(g)

    # Gene information files, one row per protein.
    for (name, _), genome in zip(species, genomes):
        rows = []
        for g in genome:
            for protein, start, end in g.proteins:
                rows.append((protein, g.name, g.contig, start, end, g.strand, products[g.family]))
        write_table(os.path.join(out, "info", name + ".tsv"),
                    ("Protein", "Gene", "Contig", "Start", "End", "Strand", "Product"), rows)

    # Ortholog and paralog pair lists (gene names), as an orthology tool reports them.
    for (name, _), genome in zip(species, genomes):
        orthologs, paralogs = [], []
        for g in genome:
            for h in by_family[g.family]:
                if h is g:
                    continue
                if h.species == name:
                    if g.name < h.name:
                        paralogs.append((g.name, h.name))
                else:
                    orthologs.append((g.name, h.name))
        write_table(os.path.join(out, "orthologs", name + ".tsv"), None, orthologs)
        write_table(os.path.join(out, "paralogs", name + ".tsv"), None, paralogs)

    # Pairwise homology files: the columns of one gene of each species per row.
    block = ("Protein", "Gene", "Contig", "Start", "End", "Strand")
    for i, j in [(0, j) for j in range(1, len(species))]:
        rows = []
        for g in genomes[i]:
            for h in by_family[g.family]:
                if h.species == species[j][0]:
                    rows.append((g.proteins[0][0], g.name, g.contig, g.start, g.end, g.strand,
                                 h.proteins[0][0], h.name, h.contig, h.start, h.end, h.strand))
        write_table(os.path.join(out, "pairwise", "%s_%s.tsv" % (species[i][0], species[j][0])),
                    block + block, rows)

    # Similarity hits of every query protein (the first protein of each gene)
    # against the proteins of all species: homologs of its family and weaker
    # hits of related families, symmetric, plus a few spurious weak hits that
    # only one direction reports.  Families related by a shared domain are
    # handled together, so that ranks cover every hit of a query.
    all_genes = [g for genome in genomes for g in genome]
    species_index = {name: i for i, (name, _) in enumerate(species)}
    parent = {}

    def root(f):
        while parent.get(f, f) != f:
            f = parent[f]
        return f

    for f, relative in sorted(superfamily.items()):
        a, b = root(f), root(relative)
        if a != b:
            parent[max(a, b)] = min(a, b)
    components = {}
    for f in sorted(by_family):
        components.setdefault(root(f), []).append(f)

    matrix_files = [open_table(os.path.join(out, "matrix", name + ".tsv")) for name, _ in species]
    for key in sorted(components):
        families = components[key]
        members = [g for f in families for g in by_family[f]]
        hits = {}
        for x in range(len(members)):
            for y in range(x + 1, len(members)):
                a, b = members[x], members[y]
                if a.family == b.family:
                    score, e = similarity(rng, a, b, rates[a.family], 1.0)
                elif superfamily.get(a.family) == b.family or superfamily.get(b.family) == a.family:
                    if rng.random() >= 0.5:
                        continue
                    score, e = similarity(rng, a, b, rates[a.family], 0.35)
                else:
                    continue
                hits.setdefault(a, {})[b] = (score, e)
                hits.setdefault(b, {})[a] = (score, e)
        # rank[(a, b)]: b's place among a's hits in b's species.
        rank = {}
        for a, subjects in hits.items():
            by_species = {}
            for b, (score, _) in subjects.items():
                by_species.setdefault(b.species, []).append((-score, b.name, b))
            for entries in by_species.values():
                entries.sort(key=lambda t: (t[0], t[1]))
                for r, (_, _, b) in enumerate(entries, start=1):
                    rank[(a, b)] = r
        for a in members:
            subjects = sorted(hits.get(a, {}).items(), key=lambda t: (-t[1][0], t[0].species, t[0].name))
            lines = ["%s\t%s\t%s\t%s\t%d\t%d\n" % (a.proteins[0][0], b.proteins[0][0], score, e,
                                                   rank[(a, b)], rank[(b, a)])
                     for b, (score, e) in subjects]
            # Spurious hits: weak, below every real hit, reported by this query only.
            count = int(args.extra_hits) + (1 if rng.random() < args.extra_hits % 1 else 0)
            for _ in range(count):
                b = all_genes[rng.randrange(len(all_genes))]
                if b is a or b in hits.get(a, {}):
                    continue
                score = round(rng.uniform(30.0, 55.0), 1)
                same = sum(1 for s in hits.get(a, {}) if s.species == b.species)
                back = sum(1 for s in hits.get(b, {}) if s.species == a.species)
                lines.append("%s\t%s\t%s\t%s\t%d\t%d\n" % (a.proteins[0][0], b.proteins[0][0], score,
                                                           evalue(score), same + 1, back + 1))
            matrix_files[species_index[a.species]].write("".join(lines))
    for f_out in matrix_files:
        f_out.close()

    # Protein clusters (all proteins of a family, isoforms included), a blank line between clusters.
    with open(os.path.join(out, "clusters.tsv"), "w", newline="\n") as f_out:
        f_out.write("Cluster\tProtein\n")
        for number, f in enumerate(sorted(by_family), start=1):
            for g in by_family[f]:
                for protein, _, _ in g.proteins:
                    f_out.write("CL%05d\t%s\n" % (number, protein))
            f_out.write("\n")

    # Orthogroups with the coordinates of every member.
    with open(os.path.join(out, "orthogroups.tsv"), "w", newline="\n") as f_out:
        f_out.write("Species\tGene\tContig\tStart\tEnd\tStrand\n")
        for f in sorted(by_family):
            for g in by_family[f]:
                f_out.write("%s\t%s\t%s\t%d\t%d\t%d\n" % (g.species, g.name, g.contig, g.start, g.end, g.strand))
            f_out.write("\n")


if __name__ == "__main__":
    main()
