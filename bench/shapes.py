#!/usr/bin/env python3
"""Benchmark of the search shapes that walk long lists: OVER on a long contig,
the backcheck with a rival for every partner, and large families in mode Q.

    python3 bench/shapes.py PROGRAM OUT_DIR [ROUNDS]

Generates each data set once into OUT_DIR/data/, times every run ROUNDS times
(interleaved, fastest kept), subtracts the reading run of its data set (the
same configuration stopped at once by GOTO NO) and writes OUT_DIR/shapes.txt:
each figure as a ratio beside its target.
"""
import os
import subprocess
import sys
import time

HEADING = "Protein\tGene\tContig\tStart\tEnd\tStrand\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as out:
        out.write(text)


def gene_rows(species, contig, count, spacing=1000, length=800, first=0):
    """Genes named so that name order is position order, spaced along one contig."""
    rows = []
    for k in range(count):
        start = 1000 + (first + k) * spacing
        name = "%s%s%07d" % (species, contig, first + k)
        rows.append(("P" + name, name, contig, start, start + length, 1))
    return rows


def info(rows):
    return HEADING + "".join("%s\t%s\t%s\t%d\t%d\t%d\n" % row for row in rows)


def config(mode, data, fields, species, predicate):
    return ("[mode]\n%s\n[data]\n%s\n[fields]\n%s\n[species]\n%s\n[predicate]\n%s" %
            (mode, "\n".join(data), "\n".join(fields), "\n".join(species), "\n".join(predicate) + "\n"))


FIELDS6 = ["Protein", "Gene", "Contig", "Start", "End", "Strand"]


def over_shape(folder, genes):
    """One contig of A and one of B, gene i of A the homolog of gene i of B."""
    if not os.path.exists(os.path.join(folder, "done")):
        a = gene_rows("A", "a", genes)
        b = gene_rows("B", "b", genes)
        write(os.path.join(folder, "info/A.tsv"), info(a))
        write(os.path.join(folder, "info/B.tsv"), info(b))
        write(os.path.join(folder, "orthologs/A.tsv"), "".join("%s\t%s\n" % (x[1], y[1]) for x, y in zip(a, b)))
        for empty in ("orthologs/B.tsv", "paralogs/A.tsv", "paralogs/B.tsv"):
            write(os.path.join(folder, empty), "")
        write(os.path.join(folder, "done"), "")
    data = ["Orthologs\torthologs/*.tsv", "Paralogs\tparalogs/*.tsv", "Info\tinfo/*.tsv"]
    forms = {
        "in": ["SET\tWIT=2\tRANGE=2500", "IN\tB\t-NO", "GOTO\tNO"],
        "over": ["SET\tWIT=2\tRANGE=2500", "OVER\tB\t-NO", "NEXT"],
        "hold13": ["SET\tWIT=1\tRANGE=2500", "IN\tB\t-NO", "OVER,2,,,,,,,3\tB\t-NO", "NEXT"],
    }
    return {name: config("H", data, FIELDS6, ["A", "B"], predicate) for name, predicate in forms.items()}


def backcheck_shape(folder, genes):
    """A and B as above, linked through a similarity matrix; every B gene also
    scores better with a rival A gene on a contig of its own, far from the
    other rivals, so that the backcheck examines a competitor for every partner."""
    if not os.path.exists(os.path.join(folder, "done")):
        a = gene_rows("A", "a", genes)
        rivals = gene_rows("A", "r", genes, spacing=100000)
        b = gene_rows("B", "b", genes)
        write(os.path.join(folder, "info/A.tsv"), info(a + rivals))
        write(os.path.join(folder, "info/B.tsv"), info(b))
        lines = []
        for x, y, rival in zip(a, b, rivals):
            lines.append("%s\t%s\t100.0\t1e-50\n" % (x[0], y[0]))
            lines.append("%s\t%s\t300.0\t1e-80\n" % (rival[0], y[0]))
        write(os.path.join(folder, "matrix/A.tsv"), "".join(lines))
        write(os.path.join(folder, "matrix/B.tsv"), "")
        write(os.path.join(folder, "done"), "")
    data = ["Info\tinfo/*.tsv", "A_matrix\tmatrix/*.tsv"]
    forms = {
        "in": ["SET\tWIT=1\tRANGE=5K\tLAMBDA=1.2", "IN\tB\t-NO", "GOTO\tNO"],
        "inbk": ["SET\tWIT=1\tRANGE=5K\tLAMBDA=1.2", "INBK\tB\t-NO", "GOTO\tNO"],
    }
    return {name: config("A", data, FIELDS6, ["A", "B"], predicate) for name, predicate in forms.items()}


def family_shape(folder, members):
    """One orthogroup of the given number of members, half of them in A and
    half in B, each half along one contig."""
    if not os.path.exists(os.path.join(folder, "done")):
        rows = gene_rows("A", "a", members // 2) + gene_rows("B", "b", members - members // 2)
        text = "Species\tGene\tContig\tStart\tEnd\tStrand\n"
        text += "".join("%s\t%s\t%s\t%d\t%d\t%d\n" % (row[1][0], row[1], row[2], row[3], row[4], row[5])
                        for row in rows)
        write(os.path.join(folder, "orthogroups.tsv"), text)
        write(os.path.join(folder, "done"), "")
    data = ["Q_orthogroups\torthogroups.tsv"]
    fields = ["Species", "Gene", "Contig", "Start", "End", "Strand"]
    forms = {
        "hold13": ["SET\tWIT=1\tRANGE=2500", "IN\tB\t-NO", "HOLD1\t3", "OVER\tB\t-NO", "NEXT"],
    }
    return {name: config("Q", data, fields, ["A", "B"], predicate) for name, predicate in forms.items()}


def reading_form(text):
    """The same configuration with the predicate stopped at once."""
    head, predicate = text.split("[predicate]\n")
    lines = predicate.splitlines()
    return head + "[predicate]\n" + lines[0] + "\nGOTO\tNO\n"


def timed(program, folder, name):
    start = time.perf_counter()
    done = subprocess.run([program, "-G0", name + ".ini", name + ".txt"], cwd=folder,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s %s ended with exit code %d" % (folder, name, done.returncode))
    return elapsed


def main():
    program = os.path.abspath(sys.argv[1])
    out = os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    shapes = []  # (label, folder, {form: config})
    for genes in (5000, 20000):
        shapes.append(("over%d" % genes, over_shape(os.path.join(out, "data/over%d" % genes), genes)))
    for genes in (4000, 8000):
        shapes.append(("backcheck%d" % genes, backcheck_shape(os.path.join(out, "data/backcheck%d" % genes), genes)))
    for members in (1000, 2000):
        shapes.append(("family%d" % members, family_shape(os.path.join(out, "data/family%d" % members), members)))

    runs = []
    for label, forms in shapes:
        folder = os.path.join(out, "data", label)
        any_form = next(iter(forms.values()))
        write(os.path.join(folder, "reading.ini"), reading_form(any_form))
        runs.append((label, folder, "reading"))
        for name, text in forms.items():
            write(os.path.join(folder, name + ".ini"), text)
            runs.append((label, folder, name))
    best = {}
    for _ in range(rounds):
        for label, folder, name in runs:
            elapsed = timed(program, folder, name)
            key = (label, name)
            best[key] = min(best.get(key, elapsed), elapsed)

    def evaluation(label, name):
        return max(best[(label, name)] - best[(label, "reading")], 1e-3)

    lines = ["Search shapes: evaluation seconds (whole run minus reading run, fastest of %d rounds)" % rounds, ""]
    for label, folder, name in runs:
        if name != "reading":
            lines.append("%-14s %-8s %8.3f s" % (label, name, evaluation(label, name)))
    lines.append("")

    def ratio(text, value, target):
        lines.append("%-58s %7.2f  (target %s)" % (text, value, target))

    ratio("OVER witness 2 / its HOLD1-3 form, contig of 5,000 genes",
          evaluation("over5000", "over") / evaluation("over5000", "hold13"), "<= 4x")
    lines.append("%-58s %7.2f s (target < 2 s)" % ("OVER witness 2, contig of 20,000 genes",
                                                      evaluation("over20000", "over")))
    ratio("backcheck (INBK) / IN form, contig of 8,000 rivals",
          evaluation("backcheck8000", "inbk") / evaluation("backcheck8000", "in"), "<= 3x")
    ratio("backcheck, 8,000 rivals / 4,000 rivals",
          evaluation("backcheck8000", "inbk") / evaluation("backcheck4000", "inbk"), "about 2x: linear in n")
    ratio("OVER HOLD1-3, mode Q, family of 2,000 / family of 1,000",
          evaluation("family2000", "hold13") / evaluation("family1000", "hold13"), "<= 4.5x")
    report = "\n".join(lines) + "\n"
    write(os.path.join(out, "shapes.txt"), report)
    sys.stdout.write(report)


if __name__ == "__main__":
    main()
