/*
 * Writes the lines of the evaluation trace on the error stream, each ended with std::endl so it is
 * flushed at once. The line writers print group and gene counts and call write_slots for the
 * genes. The operator header also uses write_next, target_name and write_field_list, which the
 * predicate listing shares. Nothing here keeps state between calls, except that formatting flags
 * set on std::cerr stay set for later output.
 */
#include "engine/trace.h"

#include <iomanip>
#include <iostream>

void write_slots(std::ostream& out, const Group& group) {
    // Only the first three slots are ever shown, so a group with gene_count 5 prints slots 0 to 2.
    int32_t shown = group.gene_count > 3 ? 3 : group.gene_count;
    for (int32_t slot = 0; slot < shown; ++slot) {
        if (group.genes[slot] != nullptr)
            out << ' ' << group.genes[slot]->name;
        else
            out << " 0";
    }
}

void trace_x_line(const Gene& gene) { std::cerr << "\nX=" << gene.name << std::endl; }

void write_next(std::ostream& out, int32_t next) {
    // setw lasts for one insertion only, so the label or the number gets the four-wide
    // right-aligned column.
    out << std::right << std::setw(4);
    if (next == target_yes)
        out << label_yes;
    else if (next == target_no)
        out << label_no;
    else
        out << next;
}

const char* target_name(int32_t target) {
    if (target == no_target) return "";
    // Both the declared species count and the vector size bound the index. A target of 0 resolves
    // to a species whenever one exists.
    if (target >= 0 && target < settings.species_count &&
        static_cast<std::size_t>(target) < settings.species.size())
        return settings.species[static_cast<std::size_t>(target)].name.c_str();
    // A zero or negative target names a taxon by its negation, so -2 reads taxa[2]. Widening to
    // int64 before negating keeps INT32_MIN from overflowing.
    if (target <= 0 &&
        static_cast<int64_t>(-static_cast<int64_t>(target)) < static_cast<int64_t>(settings.taxa.size()))
        return settings.taxa[static_cast<std::size_t>(-static_cast<int64_t>(target))].name.c_str();
    return "????????";
}

void write_field_list(std::ostream& out, const Operator& op) {
    out << "   Fields:";
    // field_order[j] is the 1-based output position of field j. With field_order {2,1,0,...},
    // position 1 finds field 1 and position 2 finds field 0. The first position that no field
    // claims ends the list.
    for (int32_t position = 1; position <= max_fields; ++position) {
        int32_t field = -1;
        for (int32_t j = 0; j < max_fields; ++j) {
            if (op.field_order[j] == position) {
                field = j;
                break;
            }
        }
        if (field < 0) break;
        out << (position == 1 ? " " : ",");
        // A field index past the known names still gets its separator, with no name after it.
        if (static_cast<std::size_t>(field) < settings.field_names.size())
            out << settings.field_names[static_cast<std::size_t>(field)];
    }
}

void trace_operator_header(int32_t index, const Operator& op, int32_t over_step) {
    std::ostream& out = std::cerr;
    out << '#' << index << ' ';
    if (op.opcode >= 0 && op.opcode < keyword_count) out << keywords[op.opcode];
    if (op.opcode == OP_OVER || op.opcode == OP_OVERBK) out << '_' << over_step;
    out << " \t" << std::left << std::setw(16) << target_name(op.target);
    write_next(out, op.yes);
    // Four blanks stand in for the No column, so the columns after it stay aligned when both
    // targets match.
    if (op.no == op.yes)
        out << "    ";
    else
        write_next(out, op.no);
    // This range check relies on the enumerators from OP_IN to OP_OVERBK being contiguous.
    if (op.opcode == OP_SET || (op.opcode >= OP_IN && op.opcode <= OP_OVERBK)) {
        // std::fixed and std::scientific switch the notation for the values that follow. Whichever
        // is set last, together with std::left, remains on std::cerr afterwards.
        out << "  " << std::setw(2) << op.witness << ' ' << op.range << std::setw(3) << op.bbh_flags
            << std::fixed << std::setprecision(3) << op.rank << std::setw(6) << op.score << std::scientific
            << std::setprecision(1) << std::setw(9) << op.e_value << ' ' << std::fixed << std::setprecision(3)
            << op.lambda << std::setw(3) << op.hold1 << std::setw(3) << op.hold2;
    }
    if (op.opcode == OP_ADD) write_field_list(out, op);
    out << std::endl;
}

void trace_group0_line() {
    std::cerr << "Group0[" << group0.gene_count << ']';
    write_slots(std::cerr, group0);
    std::cerr << std::endl;
}

void trace_span_line(int32_t group_number, const Group& group, int32_t limit, bool exceeded) {
    std::cerr << "Span: " << group_number << '[' << group.gene_count << ',' << limit << ']';
    write_slots(std::cerr, group);
    std::cerr << " - " << (exceeded ? "exceeded" : "ok") << std::endl;
}

void trace_synteny_line(int32_t source_number, const Group& source, const Group& destination, int32_t range,
                        bool found) {
    std::cerr << "Synteny: " << source_number << '[' << source.gene_count << ']';
    write_slots(std::cerr, source);
    // The destination is numbered one above the source, so source 0 pairs with 1 and source 2 with
    // 3.
    std::cerr << ' ' << source_number + 1 << '[' << destination.gene_count << ',' << range << ']';
    write_slots(std::cerr, destination);
    std::cerr << " - " << (found ? "yes" : "no") << std::endl;
}

void trace_found_line(int32_t source_number, const Group& source, int32_t limit, const Group& destination,
                      int32_t range, int32_t search_case) {
    std::cerr << (source_number == 0 ? "+++ Synteny #" : "+++ Synteny2 #") << search_case
              << " found: " << source_number << '[' << source.gene_count << ',' << limit << ']';
    write_slots(std::cerr, source);
    std::cerr << ' ' << source_number + 1 << '[' << destination.gene_count << ',' << range << ']';
    write_slots(std::cerr, destination);
    std::cerr << std::endl;
}

void trace_not_found_line(int32_t source_number) {
    std::cerr << (source_number == 0 ? "--- No synteny found." : "--- No synteny2 found.") << std::endl;
}

void trace_count_line(const char* label, int32_t count) { std::cerr << label << count << std::endl; }

void trace_group_appended(std::size_t group_count, int32_t group_number) {
    std::cerr << "Groups[" << group_count << "]=Group" << group_number << std::endl;
}

// std::boolalpha prints the result as the word true or false rather than 1 or 0.
void trace_verdict(bool result) { std::cerr << "Predicate is " << std::boolalpha << result << std::endl; }
