// The result file: the heading line and one block of lines per selection,
// each written in one write (the stream alone, the shared MPI file pointer
// in a job of several processes). The file never ends inside a block: after
// a lost write it is cut back to the blocks written whole.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/out_of_memory.h"
#include "config/settings.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"

std::string result_name;
std::string rank_suffix;
bool job_in_main_loop = false;

namespace {
// Block texts reused from block to block.
std::string block_text;
std::vector<std::string> block_lines;
std::vector<int32_t> line_columns;

// The species whose layout an ADD target names: a taxon stands for its
// first member. -1 when the target names no species.
int32_t target_species(int32_t target) {
    if (target >= 0) return target < static_cast<int32_t>(settings.species.size()) ? target : -1;
    size_t taxon = static_cast<size_t>(-static_cast<int64_t>(target));
    if (taxon >= settings.taxa.size() || settings.taxa[taxon].members.empty()) return -1;
    return settings.taxa[taxon].members[0];
}

const Operator& path_operator(size_t p) {
    return settings.predicate[static_cast<size_t>(settings.longest_path[p])];
}

// Visits the fields an ADD outputs, in output-position order and within a
// position in field order. Positions outside 1 to 32 are not output.
template <typename Visit>
void for_each_output_field(const Operator& op, Visit visit) {
    int32_t fields[max_fields];
    int32_t count = 0;
    for (int32_t j = 0; j < max_fields; ++j)
        if (op.field_order[j] >= 1 && op.field_order[j] <= max_fields) fields[count++] = j;
    std::stable_sort(fields, fields + count,
                     [&op](int32_t a, int32_t b) { return op.field_order[a] < op.field_order[b]; });
    for (int32_t k = 0; k < count; ++k) visit(fields[k]);
}

int32_t output_field_count(const Operator& op) {
    int32_t count = 0;
    for (int32_t j = 0; j < max_fields; ++j)
        if (op.field_order[j] >= 1 && op.field_order[j] <= max_fields) ++count;
    return count;
}

// The column of field j in the layout of a species; -1 when its files lack it.
int32_t field_column_of(int32_t species, int32_t j) {
    if (species < 0) return -1;
    const std::vector<int32_t>& columns = settings.species[static_cast<size_t>(species)].field_column;
    return j < static_cast<int32_t>(columns.size()) ? columns[static_cast<size_t>(j)] : -1;
}

void append_column(std::string& line, int32_t& columns, std::string_view text) {
    if (columns > 0) line += '\t';
    line += text;
    ++columns;
}

void append_gene_columns(std::string& line, int32_t& columns, const Operator& op, const Gene* gene) {
    for_each_output_field(op, [&](int32_t j) {
        int32_t column = field_column_of(gene->species, j);
        std::string_view text;
        if (column >= 0 && column < static_cast<int32_t>(gene->fields.size()))
            text = gene->fields[static_cast<size_t>(column)];
        append_column(line, columns, text);
    });
}

void append_empty_columns(std::string& line, int32_t& columns, const Operator& op) {
    for (int32_t k = output_field_count(op); k > 0; --k) append_column(line, columns, {});
}

void append_number(std::string& text, int32_t number) {
    char digits[16];
    auto written = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, written.ptr);
}

void append_line_end(std::string& line) {
    if (settings.process_count > 1) line += rank_suffix;
    line += '\n';
}

// A lost write ends a process alone at once with exit code 3. A process of a
// job only notes it: it writes no more and goes to the end of the run, where
// the job learns of it (write_heading, write_block_text).
void lose_write() {
    if (settings.process_count > 1) {
        settings.run_failures |= failure_lost_write;
        return;
    }
    error_line("Can't write " + result_name);
    // Closing tries once more what the failed write left buffered; the cut
    // then takes back whatever part of the block reached the file.
    settings.result_file.close();
    cut_result_file(settings.result_bytes);
    std::exit(3);
}

// One write of a whole text.
void write_whole(const std::string& text) {
    bool written;
    if (settings.process_count > 1) {
        written = mpi_write_shared(text);
    } else {
        settings.result_file.write(text.data(), static_cast<std::streamsize>(text.size()));
        settings.result_file.flush();
        written = static_cast<bool>(settings.result_file);
    }
    if (written) settings.result_bytes += static_cast<int64_t>(text.size());
    else lose_write();
}

void build_one_line_block(const std::vector<Group>& result_groups) {
    int32_t columns = 0;
    for (size_t p = 0; p < settings.longest_path.size(); ++p) {
        const Operator& op = path_operator(p);
        if (p > 0 && target_species(op.target) == 0) continue;
        const Gene* gene = p < result_groups.size() ? result_groups[p].genes[0] : nullptr;
        if (gene != nullptr) append_gene_columns(block_text, columns, op, gene);
        else append_empty_columns(block_text, columns, op);
    }
    append_line_end(block_text);
}

void build_standard_block(const Gene* gene, const std::vector<Group>& result_groups) {
    // A group has three gene slots: lines beyond them would never hold a gene.
    int32_t n = 0;
    for (const Group& group : result_groups)
        if (group.gene_count > n) n = group.gene_count;
    if (n > 3) n = 3;
    if (block_lines.size() < static_cast<size_t>(n)) block_lines.resize(static_cast<size_t>(n));
    line_columns.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i) block_lines[static_cast<size_t>(i)].clear();

    // Every line, and so the closing line, gets every path entry's columns.
    int32_t closing_columns = 0;
    for (size_t p = 0; p < settings.longest_path.size(); ++p) {
        const Operator& op = path_operator(p);
        closing_columns += output_field_count(op);
        const Group* group = p < result_groups.size() ? &result_groups[p] : nullptr;
        for (int32_t i = 0; i < n; ++i) {
            std::string& line = block_lines[static_cast<size_t>(i)];
            int32_t& columns = line_columns[static_cast<size_t>(i)];
            const Gene* slot_gene = group != nullptr ? group->genes[i] : nullptr;
            if (slot_gene != nullptr) append_gene_columns(line, columns, op, slot_gene);
            else append_empty_columns(line, columns, op);
        }
    }

    for (int32_t i = 0; i < n; ++i) {
        block_text += block_lines[static_cast<size_t>(i)];
        if (settings.output_id_columns) {
            block_text += '\t';
            block_text += gene->name;
            block_text += '\t';
            append_number(block_text, i);
        }
        append_line_end(block_text);
    }
    if (settings.output_closing_line) {
        if (settings.output_id_columns) {
            for (int32_t k = 1; k < closing_columns; ++k) block_text += '\t';
            block_text += '\t';
            block_text += gene->name;
            block_text += '\t';
            append_number(block_text, n);
        }
        append_line_end(block_text);
    }
}
}  // namespace

void cut_result_file(int64_t bytes) {
    // A device or a pipe cannot be cut: it keeps what it took.
    [[maybe_unused]] int failed = truncate64(result_name.c_str(), static_cast<off64_t>(bytes));
}

void write_heading() {
    note_phase("writing the result file");
    if (settings.process_rank == 0) {
        std::string line;
        if (!settings.heading.empty()) {
            line = settings.heading;
        } else {
            int32_t columns = 0;
            for (size_t p = 0; p < settings.longest_path.size(); ++p) {
                const Operator& op = path_operator(p);
                int32_t t = target_species(op.target);
                if (settings.output_x_only && t == 0 && p > 0) continue;
                for_each_output_field(op, [&](int32_t j) {
                    int32_t column = field_column_of(t, j);
                    std::string_view text;
                    if (column >= 0) {
                        const std::vector<std::string>& names =
                            settings.species[static_cast<size_t>(t)].column_names;
                        if (column < static_cast<int32_t>(names.size())) text = names[static_cast<size_t>(column)];
                    }
                    append_column(line, columns, text);
                });
            }
        }
        // The one-line form carries no ID columns, so its heading names none.
        if (settings.output_id_columns && !settings.output_x_only) line += "\tID\t#";
        if (settings.process_count > 1) line += "\tMPI";
        line += '\n';
        write_whole(line);
    }
    if (settings.process_count > 1) {
        mpi_barrier();
        job_in_main_loop = true;
        if (settings.run_failures != 0) end_failed_process();
    }
}

const std::string& result_block(Gene* gene, const std::vector<Group>& result_groups) {
    note_phase("writing the result file");
    block_text.clear();
    if (settings.output_x_only) build_one_line_block(result_groups);
    else build_standard_block(gene, result_groups);
    return block_text;
}

void write_block_text(const std::string& text) {
    write_whole(text);
    if (settings.run_failures != 0) end_failed_process();
}

void write_result_block(Gene* gene, const std::vector<Group>& result_groups) {
    write_block_text(result_block(gene, result_groups));
}
