// The [predicate] compiler: operation lines become Operator records, labels
// become operator indices.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>

#include "config/config_reader.h"
#include "config/settings.h"

// Case-sensitive linear search. The table is in Opcode order, so the index found is the opcode; -1
// means the word is no keyword.
int32_t find_keyword(const std::string& word) {
    for (int32_t k = 0; k < keyword_count; ++k)
        if (word == keywords[k]) return k;
    return -1;
}

// Turns a comma list into tab-separated columns. "A,B,C" becomes A, tab, B, tab, C, and each
// element after the first is passed through replace_text_param. A heading without a comma is left
// as it is and never reaches replace_text_param. Empty elements stay, so "A,,B" gives two tabs.
void expand_heading(std::string& heading) {
    if (heading.find(',') == std::string::npos) return;
    std::string result;
    size_t start = 0;
    bool first = true;
    for (;;) {
        size_t comma = heading.find(',', start);
        size_t length = comma == std::string::npos ? std::string::npos : comma - start;
        std::string element = heading.substr(start, length);
        if (!first) {
            result += '\t';
            replace_text_param(element);
        }
        result += element;
        first = false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    heading = std::move(result);
}

namespace {

constexpr int max_parameters = 9;

// What reading a value gave.
enum class Value { none, set, failed };

// Compiler state for one [predicate] section. The first SET has index 0 and is held in first_set.
// Every later operator is appended to settings.predicate at index count. Indices and positions
// match as long as predicate holds only its operator 0, the running defaults, when compiling
// starts.
struct Compiler {
    // Maps a label name to its value. A defined label holds an operator index. A label that has
    // only been referenced holds a negative placeholder, counting down from -3. NO and YES are
    // preset to the stop targets.
    std::map<std::string, int32_t> labels;
    int32_t count = 0;  // operators so far; the index of the next one
    Operator first_set;
    // Index of the open BOR, BAND or OVER operator, or -1 when none is open. open_block keeps
    // open_or and open_and from being open at the same time.
    int32_t open_or = -1;
    int32_t open_and = -1;
    int32_t open_over = -1;
    // Target of the latest OVER, taken by an ADD that names no species; it is 0 before any OVER.
    int32_t last_over_target = 0;
    int32_t line_number = 0;

    Compiler() {
        labels[label_no] = target_no;
        labels[label_yes] = target_yes;
    }
};

std::string in_line(int32_t line_number) { return "' in line " + std::to_string(line_number); }

void fail(const std::string& message) { config_error(message); }

// Clamps to the int32 range and truncates toward zero, with NaN giving 0. Example: 3e9 gives
// INT32_MAX and -7.9 gives -7.
int32_t to_int32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Skips spaces only. A tab is not skipped, so "\t5" reads as no number.
const char* skip_blanks(const char* text) {
    while (*text == ' ') ++text;
    return text;
}

// Guards strtod and strtof. It accepts an optional sign followed by a digit, or by a point and a
// digit. So ".5" and "-2" start numbers, while ".", "e5" and words such as "inf", which strtod
// would accept, do not.
bool begins_number(const char* text) {
    if (*text == '+' || *text == '-') ++text;
    return (*text >= '0' && *text <= '9') || (*text == '.' && text[1] >= '0' && text[1] <= '9');
}

bool begins_integer(const char* text) {
    if (*text == '+' || *text == '-') ++text;
    return *text >= '0' && *text <= '9';
}

// A %name value from number_params; failed (reported) when the name is unknown.
Value parameter_number(const std::string& text, int32_t line_number, double& number) {
    auto found = settings.number_params.find(text);
    if (found == settings.number_params.end()) {
        fail("Unknown parameter '" + text + in_line(line_number));
        return Value::failed;
    }
    number = found->second;
    return Value::set;
}

// A text beginning with '%' is a number_params name when from_params is
// set, else it is reported as unknown.
Value percent_value(const std::string& text, bool from_params, int32_t line_number, double& number) {
    if (from_params) return parameter_number(text, line_number, number);
    fail("Unknown parameter '" + text + in_line(line_number));
    return Value::failed;
}

// A '%' text for an integer field: the number_params value, cut to an integer.
Value percent_integer(const std::string& text, bool from_params, int32_t line_number, int32_t& field) {
    double number = 0.0;
    Value got = percent_value(text, from_params, line_number, number);
    if (got == Value::set) field = to_int32(std::trunc(number));
    return got;
}

// Reads a leading integer and ignores what follows it: "12abc" gives 12, and "5000000000" gives
// INT32_MAX through to_int32. Text without a leading digit gives none and leaves the field
// unchanged.
Value read_integer(const std::string& text, bool from_params, int32_t line_number, int32_t& field) {
    if (!text.empty() && text[0] == '%') return percent_integer(text, from_params, line_number, field);
    const char* start = skip_blanks(text.c_str());
    if (!begins_integer(start)) return Value::none;
    long long number = std::strtoll(start, nullptr, 10);
    field = to_int32(static_cast<double>(number));
    return Value::set;
}

// A range: a number, times 1000 or 1000000 when K or M follows it. The
// parameter list reads a decimal number, the SET option and the word an integer.
Value read_range(const std::string& text, bool decimal, bool from_params, int32_t line_number,
                 int32_t& field) {
    if (!text.empty() && text[0] == '%') return percent_integer(text, from_params, line_number, field);
    const char* start = skip_blanks(text.c_str());
    char* after = nullptr;
    double number = 0.0;
    if (decimal) {
        if (!begins_number(start)) return Value::none;
        number = std::strtod(start, &after);
    } else {
        if (!begins_integer(start)) return Value::none;
        number = static_cast<double>(std::strtoll(start, &after, 10));
    }
    // Only the first non-space character after the number is checked as a unit. In decimal mode
    // "1.5K" gives 1500. In integer mode "1.5K" stops at the point, finds '.' where the unit would
    // be, and gives 1. "2 M" gives 2000000 and "2Kb" gives 2000.
    const char* unit = skip_blanks(after);
    if (*unit == 'K' || *unit == 'k') number *= 1000.0;
    else if (*unit == 'M' || *unit == 'm') number *= 1000000.0;
    field = to_int32(std::trunc(number));
    return Value::set;
}

Value read_float(const std::string& text, bool from_params, int32_t line_number, float& field) {
    if (!text.empty() && text[0] == '%') {
        double number = 0.0;
        Value got = percent_value(text, from_params, line_number, number);
        if (got == Value::set) field = static_cast<float>(number);
        return got;
    }
    const char* start = skip_blanks(text.c_str());
    if (!begins_number(start)) return Value::none;
    field = std::strtof(start, nullptr);
    return Value::set;
}

Value read_double(const std::string& text, bool from_params, int32_t line_number, double& field) {
    if (!text.empty() && text[0] == '%') return percent_value(text, from_params, line_number, field);
    const char* start = skip_blanks(text.c_str());
    if (!begins_number(start)) return Value::none;
    field = std::strtod(start, nullptr);
    return Value::set;
}

// Gives a slot whose forward and reverse bits are both set its both bit, and
// takes the one-way bits from a slot with its both bit.
int32_t normalise_bbh(int32_t flags) {
    // Slot s uses bit s for both, bit 3+s for forward and bit 6+s for reverse, which matches
    // slot_flag_mask (0x49 for slot 0). Example: 0x48, the forward and reverse bits of slot 0,
    // becomes 0x01; 0x09 also becomes 0x01.
    for (int slot = 0; slot < 3; ++slot) {
        const int32_t both = 1 << slot, forward = 1 << (3 + slot), reverse = 1 << (6 + slot);
        if ((flags & forward) && (flags & reverse)) flags |= both;
        if (flags & both) flags &= ~(forward | reverse);
    }
    return flags;
}

// max_e_value only grows. It holds the largest E-value of any SET, parameter list or EVAL option
// compiled so far.
void raise_max_e_value(double e_value) {
    if (e_value > settings.max_e_value) settings.max_e_value = e_value;
}

// The comma-separated parameters after the keyword.
bool read_parameter_list(const std::string& list, int32_t line_number, Operator& op) {
    size_t start = 0;
    // Position p picks the field: 1 witness, 2 range (decimal, K or M), 3 BBH flags (normalised),
    // 4 rank, 5 score, 6 E-value, 7 lambda, 8 HOLD1, 9 HOLD2. An empty element keeps the default,
    // so "IN,,5K" sets only the range. Text that is no number is ignored, elements past the ninth
    // are never read, and only an unknown %name stops compiling.
    for (int p = 1; p <= max_parameters; ++p) {
        size_t comma = list.find(',', start);
        std::string text = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        Value got = Value::none;
        if (!text.empty()) {
            switch (p) {
            case 1: got = read_integer(text, true, line_number, op.witness); break;
            case 2: got = read_range(text, true, true, line_number, op.range); break;
            case 3:
                got = read_integer(text, true, line_number, op.bbh_flags);
                if (got == Value::set) op.bbh_flags = normalise_bbh(op.bbh_flags);
                break;
            case 4: got = read_float(text, true, line_number, op.rank); break;
            case 5: got = read_float(text, true, line_number, op.score); break;
            case 6:
                got = read_double(text, true, line_number, op.e_value);
                if (got == Value::set) raise_max_e_value(op.e_value);
                break;
            case 7: got = read_float(text, true, line_number, op.lambda); break;
            case 8: got = read_integer(text, true, line_number, op.hold1); break;
            case 9: got = read_integer(text, true, line_number, op.hold2); break;
            }
        }
        if (got == Value::failed) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// The in-override is applied first. When it names LIN to RRIN, IN becomes that opcode and INBK
// becomes its BK form, 5 opcodes further on (OP_INBK - OP_IN). Example: override RIN (6) turns
// INBK (8) into 11, RINBK. The default OP_IN lies outside LIN to RRIN, so by default nothing
// changes.
void apply_overrides(int32_t& opcode) {
    const int32_t in = settings.in_override;
    if (in >= OP_LIN && in <= OP_RRIN) {
        if (opcode == OP_IN) opcode = in;
        else if (opcode == OP_INBK) opcode = in + (OP_INBK - OP_IN);
    }
    // Runs after the in-override, so with override 1 an IN already turned into RIN becomes RINBK.
    // With -1 every BK form goes back to its plain form.
    if (settings.backcheck_override == 1) {
        if (opcode >= OP_IN && opcode <= OP_RRIN) opcode += OP_INBK - OP_IN;
        else if (opcode == OP_IN2) opcode = OP_IN2BK;
        else if (opcode == OP_OVER) opcode = OP_OVERBK;
    } else if (settings.backcheck_override == -1) {
        if (opcode >= OP_INBK && opcode <= OP_RRINBK) opcode -= OP_INBK - OP_IN;
        else if (opcode == OP_IN2BK) opcode = OP_IN2;
        else if (opcode == OP_OVERBK) opcode = OP_OVER;
    }
}

// Stores a compiled operator: the first SET apart, every later one appended.
void append_operator(Compiler& c, const Operator& op) {
    // The first SET is kept aside because predicate[0] holds the running defaults during
    // compiling; compile_predicate moves it into slot 0 at the end. Before the increment, count is
    // this operator's index; after it, count is the index of the next operator.
    if (c.count == 0) c.first_set = op;
    else settings.predicate.push_back(op);
    ++c.count;
}

// The value of a label token; false when the token names no label.
bool label_value(Compiler& c, std::string token, bool& reversed, int32_t& value) {
    // A leading '-' swaps Yes and No. An unknown name gets the placeholder -(labels+1). With NO
    // and YES preset, the first placeholder is -3 and the next -4, so none can clash with
    // target_no (-1) or target_yes (-2). "-YES" gives reversed with target_yes.
    reversed = false;
    if (token.empty() || is_comment(token)) return false;
    if (token[0] == '-') {
        reversed = true;
        token.erase(0, 1);
    }
    auto found = c.labels.find(token);
    if (found != c.labels.end()) {
        value = found->second;
    } else {
        value = -static_cast<int32_t>(c.labels.size() + 1);
        c.labels.emplace(token, value);
    }
    return true;
}

// Yes and No of a search or block end by its label token.
void set_label_targets(Compiler& c, Operator& op, const std::string& token, bool is_over) {
    // next is the index after this operator, since count still holds this operator's own index.
    // Without a label both branches go on, except the No of an OVER, which stays 0 until its NEXT
    // fills it. With "label", Yes goes to the label and No goes on; with "-label", No goes to the
    // label and Yes goes on.
    const int32_t next = c.count + 1;
    bool reversed = false;
    int32_t value = 0;
    if (!label_value(c, token, reversed, value)) {
        op.yes = next;
        op.no = is_over ? 0 : next;
        // Without a label these block ends also change witness, to 0 for EOR and -1 for EOS and
        // EAND, replacing the 1 and 0 that compile_operation gave them.
        if (op.opcode == OP_EOR) op.witness = 0;
        else if (op.opcode == OP_EOS || op.opcode == OP_EAND) op.witness = -1;
    } else if (reversed) {
        op.yes = next;
        op.no = value;
    } else {
        op.yes = value;
        op.no = next;
    }
}

// A label takes the index of the next operator to be appended: ":loop" after operators 0 to 2
// gives 3. For a name seen before, every yes or no in operators 1 onward that equals the old
// value, such as a placeholder, is rewritten to the new index.
void define_label(Compiler& c, const std::string& name) {
    auto found = c.labels.find(name);
    if (found == c.labels.end()) {
        c.labels.emplace(name, c.count);
        return;
    }
    const int32_t old_value = found->second;
    found->second = c.count;
    for (size_t k = 1; k < settings.predicate.size(); ++k) {
        Operator& op = settings.predicate[k];
        if (op.yes == old_value) op.yes = c.count;
        if (op.no == old_value) op.no = c.count;
    }
}

// Whether the item is the name or the alias of [fields] entry j.
bool names_field(int32_t j, const std::string& item) {
    const size_t f = static_cast<size_t>(j);
    return f < settings.field_names.size() &&
           (settings.field_names[f] == item || settings.field_aliases[f] == item);
}

// The first [fields] entry whose name or alias equals the item, or -1.
int32_t field_named(const std::string& item) {
    // The first match wins, so a name shared by several entries picks the lowest of them.
    for (int32_t j = 0; j < settings.field_count; ++j)
        if (names_field(j, item)) return j;
    return -1;
}

// The output positions of an ADD's field list.
bool set_field_order(Operator& op, const std::string& list, int32_t line_number) {
    // field_order[j] is the 1-based output position of field j, and 0 leaves it out. An empty or
    // comment list outputs every field in [fields] order.
    const int32_t fields = settings.field_count < max_fields ? settings.field_count : max_fields;
    if (list.empty() || is_comment(list)) {
        for (int32_t j = 0; j < fields; ++j) op.field_order[j] = j + 1;
        return true;
    }
    // Example with fields a, b, c, d. "c,a" gives c position 1 and a position 2, with b and d 0.
    // "-b" gives a 1, c 2 and d 3. Unknown names are reported by process rank 0 only and are then
    // skipped.
    const bool leave_out = list[0] == '-';
    bool left_out[max_fields] = {};
    int32_t position = 0;
    size_t start = leave_out ? 1 : 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        replace_text_param(item);
        if (!item.empty() && leave_out) {
            // An item leaves out every entry it names.
            for (int32_t j = 0; j < fields; ++j)
                if (names_field(j, item)) left_out[j] = true;
        } else if (!item.empty()) {
            int32_t j = field_named(item);
            if (j < 0) {
                if (settings.process_rank == 0)
                    std::cout << "Predicate error: unknown field '" << item << "' ignored in line "
                              << line_number << std::endl;
            } else if (position == max_fields) {
                fail("Predicate error: too many output fields in line " + std::to_string(line_number));
                return false;
            } else {
                op.field_order[j] = ++position;
            }
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (leave_out)
        for (int32_t j = 0; j < fields; ++j)
            if (!left_out[j]) op.field_order[j] = ++position;
    return true;
}

// Applies only when the ADD outputs the count field. A target of 0 or above marks that one
// species, and is skipped if it lies beyond the species list. A negative target marks every member
// species of taxon -target.
void mark_count_wanted(const Operator& op) {
    const int32_t f = settings.count_field;
    if (f < 0 || f >= max_fields || op.field_order[f] == 0) return;
    if (op.target >= 0) {
        if (static_cast<size_t>(op.target) < settings.species.size())
            settings.species[static_cast<size_t>(op.target)].count_wanted = true;
        return;
    }
    for (int32_t member : settings.taxa[static_cast<size_t>(-op.target)].members)
        settings.species[static_cast<size_t>(member)].count_wanted = true;
}

// Copies a field that a value has set into the running defaults.
template <typename T>
Value also_default(Value got, const T& field, T& default_field) {
    if (got == Value::set) default_field = field;
    return got;
}

// Sets the field that a parameter word names (WIT to HOLD2) from the value, in
// the operator and in the running defaults; a lambda goes to the operator and
// the settings instead. With from_params a value beginning with '%' comes from
// number_params, else it is an unknown parameter. RANGE takes a K or M multiplier.
Value set_parameter(int32_t word, const std::string& value, bool from_params, int32_t n, Operator& op) {
    // defaults is operator 0, so a value set here also becomes the default for operators compiled
    // later. A lambda has its default in settings.lambda instead.
    Operator& defaults = settings.predicate[0];
    switch (word) {
    case OP_WIT: case OP_WITNESS:
        return also_default(read_integer(value, from_params, n, op.witness), op.witness, defaults.witness);
    case OP_RANGE:
        return also_default(read_range(value, false, from_params, n, op.range), op.range, defaults.range);
    case OP_BBH: case OP_ORTH:
        return also_default(read_integer(value, from_params, n, op.bbh_flags), op.bbh_flags,
                            defaults.bbh_flags);
    case OP_RANK:
        return also_default(read_float(value, from_params, n, op.rank), op.rank, defaults.rank);
    case OP_SCORE:
        return also_default(read_float(value, from_params, n, op.score), op.score, defaults.score);
    case OP_EVAL:
        return also_default(read_double(value, from_params, n, op.e_value), op.e_value, defaults.e_value);
    case OP_LAMB: case OP_LAMBDA:
        return also_default(read_float(value, from_params, n, op.lambda), op.lambda, settings.lambda);
    case OP_HOLD1:
        return also_default(read_integer(value, from_params, n, op.hold1), op.hold1, defaults.hold1);
    case OP_HOLD2:
        return also_default(read_integer(value, from_params, n, op.hold2), op.hold2, defaults.hold2);
    }
    return Value::none;
}

// The options of a SET line, NAME=value or NAME:value.
bool read_set_options(Compiler& c, Operator& op, const std::string& line, size_t& position) {
    // Each option token is split at its first '=' or ':', so "RANGE=5K" gives name RANGE and value
    // "5K". RANGE is read as an integer here, so "1.5K" gives 1. The list ends at an empty or
    // comment token. Besides HEAD and HEADING, only the words from WIT to HOLD2 in Opcode order
    // are accepted, except ORTH.
    for (;;) {
        std::string option = next_token(line, position, false);
        if (option.empty() || is_comment(option)) return true;
        size_t separator = option.find_first_of(set_separators);
        if (separator == std::string::npos) {
            fail("No value of SET option '" + option + in_line(c.line_number));
            return false;
        }
        const std::string name = option.substr(0, separator);
        const std::string value = option.substr(separator + 1);
        const int32_t word = find_keyword(name);
        if (word == OP_HEAD || word == OP_HEADING) {
            settings.heading = value;
            expand_heading(settings.heading);
            continue;
        }
        // ORTH is a word of its own only, no SET option.
        if (word < OP_WIT || word > OP_HOLD2 || word == OP_ORTH) {
            fail("Unknown SET option '" + option + in_line(c.line_number));
            return false;
        }
        Value got = set_parameter(word, value, true, c.line_number, op);
        if (got == Value::failed) return false;
        if (got == Value::set && word == OP_EVAL) raise_max_e_value(op.e_value);
    }
}

// A parameter word: a SET operator with one field from token 2.
bool compile_parameter_word(Compiler& c, Operator& op, const std::string& value) {
    // set_parameter must run while op.opcode is still the parameter word. Afterwards the operator
    // becomes a plain SET that passes on to the next operator. Here a "%name" value is reported as
    // unknown.
    if (set_parameter(op.opcode, value, false, c.line_number, op) == Value::failed) return false;
    op.opcode = OP_SET;
    op.yes = op.no = c.count + 1;
    append_operator(c, op);
    return true;
}

// Opens an OR or AND block (own: its open operator, other: that of the other
// kind) at the operator appended next; blocks neither nest nor overlap.
bool open_block(Compiler& c, int32_t& own, int32_t other, const std::string& name,
                const std::string& other_name) {
    const std::string line = std::to_string(c.line_number);
    if (own >= 0) {
        fail("Predicate error: nested " + name + " not allowed in line " + line);
        return false;
    }
    if (other >= 0) {
        fail("Predicate error: overlapped " + name + "/" + other_name + " not allowed in line " + line);
        return false;
    }
    // The BOR or BAND gets this index when it is appended next.
    own = c.count;
    return true;
}

// Closes the open OR or AND block; opening is the word that opens it.
bool close_block(Compiler& c, int32_t& own, const std::string& closing, const std::string& opening) {
    if (own < 0) {
        fail("Predicate error: " + closing + " without " + opening + " encountered in line " +
             std::to_string(c.line_number));
        return false;
    }
    own = -1;
    return true;
}

// Covers IN through OVERBK in Opcode order: the IN family and its BK forms, IN2, IN2BK, OVER and
// OVERBK.
bool is_search(int32_t opcode) { return opcode >= OP_IN && opcode <= OP_OVERBK; }

// One operation line whose first token is in first.
bool compile_operation(Compiler& c, const std::string& line, size_t& position, const std::string& first) {
    const int32_t n = c.line_number;
    // The first token may carry a parameter list after a comma, as in "IN,3,2K". The keyword is
    // the part before the comma, or the whole token when it has none.
    const size_t comma = first.find(',');
    const std::string keyword = first.substr(0, comma);
    int32_t opcode = find_keyword(keyword);
    if (opcode < 0) {
        fail("Unknown operation '" + first + in_line(n));
        return false;
    }
    // count 0 means nothing has been appended yet. A label line or a HEAD line does not count, but
    // HEAD fails here too.
    if (c.count == 0 && opcode != OP_SET) {
        fail("The predicate must begin with SET.");
        return false;
    }
    const Operator& defaults = settings.predicate[0];
    Operator op;
    op.opcode = opcode;
    op.target = no_target;
    // The new operator starts with witness 1 for EOR, 0 for EOS and EAND, and the default witness
    // otherwise. Its other search values come from operator 0 and its lambda from the settings.
    // The parameter list is read next, then the overrides are applied.
    op.witness = opcode == OP_EOR ? 1 : (opcode == OP_EOS || opcode == OP_EAND) ? 0 : defaults.witness;
    copy_search_parameters(op, defaults);
    op.lambda = settings.lambda;
    if (comma != std::string::npos && !read_parameter_list(first.substr(comma + 1), n, op)) return false;
    apply_overrides(op.opcode);

    const int32_t next = c.count + 1;
    switch (op.opcode) {
    case OP_SET:
        // Its fields become the running defaults before its options are read.
        apply_set(op);
        raise_max_e_value(op.e_value);
        if (!read_set_options(c, op, line, position)) return false;
        op.yes = op.no = next;
        append_operator(c, op);
        return true;
    case OP_WIT: case OP_WITNESS: case OP_RANGE: case OP_BBH: case OP_ORTH: case OP_RANK:
    case OP_SCORE: case OP_EVAL: case OP_LAMB: case OP_LAMBDA: case OP_HOLD1: case OP_HOLD2:
        return compile_parameter_word(c, op, next_token(line, position, false));
    // Sets the heading only; no operator is appended.
    case OP_HEAD: case OP_HEADING:
        settings.heading = next_token(line, position, false);
        expand_heading(settings.heading);
        return true;
    case OP_ADD: {
        op.target = find_species(next_token(line, position, false));
        // find_species gave no species, so the ADD takes the target of the latest OVER.
        if (op.target == no_target) op.target = c.last_over_target;
        if (!set_field_order(op, next_token(line, position, false), n)) return false;
        mark_count_wanted(op);
        op.yes = op.no = next;
        append_operator(c, op);
        return true;
    }
    case OP_NEXT:
        if (c.open_over < 0) {
            fail("Predicate error: NEXT without OVER in line " + std::to_string(n));
            return false;
        }
        // NEXT leads back to its OVER. An OVER compiled without a label still has No 0, and it now
        // leads to the operator after the NEXT.
        op.yes = op.no = c.open_over;
        {
            Operator& over = settings.predicate[static_cast<size_t>(c.open_over)];
            if (over.no == 0) over.no = next;
        }
        c.open_over = -1;
        append_operator(c, op);
        return true;
    case OP_BOR: case OP_BAND: {
        const bool is_or = op.opcode == OP_BOR;
        int32_t& own = is_or ? c.open_or : c.open_and;
        const int32_t other = is_or ? c.open_and : c.open_or;
        if (!open_block(c, own, other, is_or ? "OR" : "AND", is_or ? "AND" : "OR")) return false;
        op.yes = op.no = next;
        append_operator(c, op);
        return true;
    }
    case OP_EOR: case OP_EOS: case OP_EAND: {
        // EOR and EOS close an OR block and EAND closes an AND block. Closing when no block is
        // open fails.
        const bool is_or = op.opcode != OP_EAND;
        int32_t& own = is_or ? c.open_or : c.open_and;
        if (!close_block(c, own, is_or ? "EOR/EOS" : "EAND", is_or ? "BOR" : "BAND")) return false;
        set_label_targets(c, op, next_token(line, position, false), false);
        append_operator(c, op);
        return true;
    }
    case OP_NOP: case OP_GOTO: {
        bool reversed = false;
        int32_t value = 0;
        // NOP or GOTO without a label appends nothing. With a label both branches go to it, and a
        // '-' is ignored.
        if (!label_value(c, next_token(line, position, false), reversed, value)) return true;
        op.yes = op.no = value;
        append_operator(c, op);
        return true;
    }
    default:
        break;
    }
    if (!is_search(op.opcode)) return true;
    // The IN family, IN2 and OVER with their BK forms.
    op.target = find_species(next_token(line, position, false));
    if (op.target == no_target) {
        fail("Predicate error: invalid or missing species in line " + std::to_string(n));
        return false;
    }
    const bool is_over = op.opcode == OP_OVER || op.opcode == OP_OVERBK;
    // Only one OVER may be open at a time. Its index is recorded so that NEXT can close the loop.
    if (is_over) {
        if (c.open_over >= 0) {
            fail("Predicate error: nested OVER/NEXT not allowed in line" + std::to_string(n));
            return false;
        }
        c.open_over = c.count;
        c.last_over_target = op.target;
    }
    set_label_targets(c, op, next_token(line, position, false), is_over);
    append_operator(c, op);
    return true;
}

// Resolves the end of the predicate to YES and checks that every target is an operator.
bool resolve_targets(const Compiler& c) {
    // n is the number of operators, and operators 1 to n-1 are checked. Target n, from a label
    // defined after the last operator or the next of the last one, becomes target_yes. Any other
    // target outside 1 to n-1 fails, such as the placeholder of an undefined label or the No 0 of
    // an OVER without NEXT. Example: with 5 operators, 5 becomes YES and -3 fails.
    const int32_t n = c.count;
    for (int32_t k = 1; k < n && static_cast<size_t>(k) < settings.predicate.size(); ++k) {
        Operator& op = settings.predicate[static_cast<size_t>(k)];
        int32_t* targets[2] = {&op.yes, &op.no};
        for (int t = 0; t < 2; ++t) {
            int32_t& target = *targets[t];
            if (target == n) target = target_yes;
            else if (target == target_no || target == target_yes) continue;
            else if (target < 1 || target > n - 1) {
                fail(std::string("Predicate error: unresolved ") + (t == 0 ? "Yes" : "No") +
                     "-label in operator #" + std::to_string(k));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// present becomes true once any content line is read. A line whose first token starts with ':'
// defines a label and the rest of that line is ignored. Compiling stops at the first error.
bool compile_predicate(ConfigLines& lines, bool& present) {
    Compiler c;
    while (lines.next_content()) {
        present = true;
        remove_final_cr(lines.line);
        c.line_number = lines.line_number;
        size_t position = 0;
        std::string first = next_token(lines.line, position, false);
        if (!first.empty() && first[0] == ':') {
            define_label(c, first.substr(1));
            continue;
        }
        if (!compile_operation(c, lines.line, position, first)) return false;
    }
    if (lines.failed) return false;
    if (!resolve_targets(c)) return false;
    // With no operator, slot 0 goes back to a default Operator. Otherwise the first SET, options
    // included, replaces the running defaults.
    if (c.count == 0) assign_operator(settings.predicate[0], Operator());
    else assign_operator(settings.predicate[0], c.first_set);
    return true;
}
