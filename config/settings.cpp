/*
 * Defines the constant texts, the keyword table, the defaults of a new Operator and the one
 * Settings record with its helpers. The Settings constructor starts the predicate with operator 0,
 * a SET leading to operator 1, which the predicate compiler uses as the running defaults while it
 * compiles. apply_set and copy_search_parameters move search values between operators.
 * reset_settings rebuilds the record in place inside the union that holds it.
 */
#include "config/settings.h"

#include <iostream>
#include <new>

const char* const program_version = "6.31";
const char* const default_config_file = "config.ini";
const char* const default_result_file = "result.txt";
const char* const set_separators = "=:";
const char* const progress_erase = "\b\b\b\b\b\b\b\b\b";
const char* const count_field_name = "#";
const char* const label_no = "NO";
const char* const label_yes = "YES";

// The order must match the Opcode enum, because find_keyword returns the index of a keyword as its
// opcode.
const char* const keywords[keyword_count] = {
    "NOP",   "SET",    "ADD",   "IN",    "LIN",   "LLIN",  "RIN",     "RRIN",
    "INBK",  "LINBK",  "LLINBK", "RINBK", "RRINBK", "IN2",  "IN2BK",   "OVER",
    "OVERBK", "NEXT",  "BOR",   "EOR",   "EOS",   "GOTO",  "WIT",     "WITNESS",
    "RANGE", "BBH",    "ORTH",  "RANK",  "SCORE", "EVAL",  "LAMB",    "LAMBDA",
    "HOLD1", "HOLD2",  "HEAD",  "HEADING", "BAND", "EAND"};

int32_t current_operator = 0;
int32_t default_range = 0;

// range reads default_range at the moment the operator is built, so a change to it applies only to
// operators made afterwards; field_order starts all 0, which means no output positions.
Operator::Operator()
    : opcode(OP_NOP),
      target(no_target),
      yes(target_yes),
      no(target_no),
      witness(2),
      range(default_range),
      rank(10.0f),
      score(0.001f),
      lambda(0.0f),
      e_value(0.00001),
      field_order{},
      hold1(1),
      hold2(1),
      bbh_flags(0) {}

void assign_operator(Operator& destination, const Operator& source) { destination = source; }

Settings::Settings() {
    Operator first;
    first.opcode = OP_SET;
    first.yes = 1;
    first.no = 1;
    predicate.push_back(first);
}

namespace {
// A union does not destroy its member.
union SettingsHolder {
    Settings value;
    SettingsHolder() : value() {}
    ~SettingsHolder() {}
};
SettingsHolder settings_holder;
}  // namespace

Settings& settings = settings_holder.value;

void copy_search_parameters(Operator& destination, const Operator& source) {
    destination.range = source.range;
    destination.bbh_flags = source.bbh_flags;
    destination.rank = source.rank;
    destination.score = source.score;
    destination.e_value = source.e_value;
    destination.hold1 = source.hold1;
    destination.hold2 = source.hold2;
}

void apply_set(const Operator& set) {
    Operator& first = settings.predicate[0];
    first.witness = set.witness;
    copy_search_parameters(first, set);
    settings.lambda = set.lambda;
}

// Destroying and rebuilding in place keeps the settings reference bound to the same storage.
void reset_settings() {
    settings.~Settings();
    new (&settings) Settings();
    current_operator = 0;
}

void error_line(const std::string& text) {
    std::string line = text;
    line += '\n';
    std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cerr.flush();
}
