// Program start: the help request with its usage text, and the command line.
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "config/settings.h"
#include "data/reader_common.h"
#include "driver/driver.h"
#include "driver/mpi_layer.h"

double start_time = 0.0;

namespace {
// Captured during static initialization, so process_clock_seconds measures from program start-up.
const auto process_start = std::chrono::steady_clock::now();

// A decimal integer as the options read it: leading white space, an optional
// sign, digits up to the first other character. False when no digit can be
// read or the number does not fit in 32 bits.
bool read_option_integer(const char* text, int32_t& value) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    // The position after the number is discarded, so trailing characters are ignored; for example,
    // -C1x reads 1.
    size_t position = 0;
    return read_integer(text, position, value);
}

// The number of a parameter's value text: a decimal or exponent number,
// optionally followed by K (times 1000) or M (times 1000000); 0.0 when the
// text does not begin with a number.
double parameter_number(const std::string& text) {
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    // A number must start with a digit or with a dot followed by a digit, so ".5" reads 0.5 while
    // "." or "abc" give 0.0. The sign is taken by hand because from_chars does not accept a
    // leading '+'.
    bool starts_number = p < end && ((*p >= '0' && *p <= '9') ||
                                     (*p == '.' && p + 1 < end && p[1] >= '0' && p[1] <= '9'));
    if (!starts_number) return 0.0;
    double number = 0.0;
    auto parsed = std::from_chars(p, end, number, std::chars_format::general);
    // On overflow from_chars leaves number unchanged but still moves ptr past the digits, so
    // strtod supplies the value, such as HUGE_VAL for "1e999".
    if (parsed.ec == std::errc::result_out_of_range) {
        number = std::strtod(std::string(p, end).c_str(), nullptr);
    }
    p = parsed.ptr;
    if (negative) number = -number;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    // Only the first character after optional blanks is tested; for example, "2.5K" gives 2500, "3
    // m" gives 3000000, and "2Kb" gives 2000.
    if (p < end) {
        if (*p == 'K' || *p == 'k') number *= 1000.0;
        else if (*p == 'M' || *p == 'm') number *= 1000000.0;
    }
    return number;
}

// A %name=value parameter; false (after the message) when it has no '='.
bool add_parameter(const std::string& argument) {
    // Splits at the first '=', so the value may contain '=' too. The key keeps everything before
    // it, including the leading '%' or "-%".
    size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        error_line("Invalid command line parameter: " + argument);
        return false;
    }
    std::string key = argument.substr(0, equals);
    std::string value = argument.substr(equals + 1);
    // emplace leaves an existing key untouched, so the first value of a repeated key wins; for
    // example, %a=1 %a=2 keeps 1.
    settings.number_params.emplace(key, parameter_number(value));
    settings.text_params.emplace(key, value);
    return true;
}

void invalid_option(const std::string& shown) {
    if (settings.process_rank == 0) error_line("Invalid command line option: " + shown);
}

// One option argument; returns 0 or the exit code.
int apply_option(const std::string& argument) {
    // A lone "-" or "/" has no option letter.
    if (argument.size() < 2) {
        invalid_option("-");
        return 1;
    }
    char letter = argument[1];
    // The text after the letter; for "-C1" this is "1".
    const char* value = argument.c_str() + 2;
    int32_t n = 0;
    switch (letter) {
    case 'B': case 'b':
        settings.backcheck_override = 1;
        break;
    case 'C': case 'c':
        // Without a readable number, repeat_mode keeps its earlier value.
        if (read_option_integer(value, n)) settings.repeat_mode = n;
        break;
    case 'G': case 'g':
        if (read_option_integer(value, n) && n >= 0) settings.progress_step = n;
        break;
    case 'I': case 'i':
        // Any other value, or none, selects 0; for example, -I5 gives 0.
        settings.rank_mode = (read_option_integer(value, n) && (n == 1 || n == 2)) ? n : 0;
        break;
    case 'L': case 'l':
        // -LL selects LLIN, while -L followed by anything else selects LIN.
        settings.in_override = (*value == 'L' || *value == 'l') ? OP_LLIN : OP_LIN;
        break;
    case 'N': case 'n':
        // The process leaves the MPI job and from then on acts as the only process, rank 0.
        mpi_leave_job();
        settings.process_count = 1;
        settings.process_rank = 0;
        break;
    case 'Q': case 'q':
        if (read_option_integer(value, n)) settings.console_level = n;
        // Negative levels are clamped; for example, -Q-3 gives 0.
        if (settings.console_level < 0) settings.console_level = 0;
        break;
    case 'R': case 'r':
        settings.in_override = (*value == 'R' || *value == 'r') ? OP_RRIN : OP_RIN;
        break;
    case 'X': case 'x':
        settings.output_x_only = true;
        settings.output_fixed_by_command_line = true;
        settings.output_closing_line = false;
        settings.output_id_columns = false;
        break;
    case '-': {
        // For an argument such as "--B" or "/-X", the third character picks the negated option.
        char third = *value;
        if (third == 'B' || third == 'b') {
            settings.backcheck_override = -1;
        } else if (third == 'X' || third == 'x') {
            settings.output_x_only = false;
            settings.output_fixed_by_command_line = true;
            settings.output_closing_line = true;
            settings.output_id_columns = true;
        } else {
            // The message shows only the first three characters of the argument.
            invalid_option(third == '\0' ? std::string("--") : std::string("--") + third);
            return 1;
        }
        break;
    }
    case '%':
        if (!add_parameter(argument)) return 1;
        break;
    default:
        invalid_option(std::string("-") + letter);
        return 1;
    }
    return 0;
}
}  // namespace

double process_clock_seconds() {
    auto elapsed = std::chrono::steady_clock::now() - process_start;
    // Counts in whole milliseconds; for example, 1234 ms gives 1.234.
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) /
           1000.0;
}

bool is_help_request(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) return false;
    const char* first = argv[1];
    if (first[0] == '?') return true;
    // Only the second character is tested, so "-?", "/h" and "-Help" all count as help requests.
    if (first[0] == '-' || first[0] == '/') return first[1] == '?' || first[1] == 'H' || first[1] == 'h';
    return false;
}

std::string program_name(const char* argument0) {
    std::string name = argument0 == nullptr ? "" : argument0;
    // Without a dot the name is returned whole, path included. With a dot, the extension and then
    // the directory part are removed; for example, "tools\\prog.exe" gives "prog".
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    name.erase(dot);
    size_t separator = name.find_last_of("\\/");
    if (separator != std::string::npos) name.erase(0, separator + 1);
    return name;
}

void print_usage(const char* argument0) {
    if (settings.process_rank != 0) return;
    std::string text = "\nSynteny and homology analysis utility (v";
    text += program_version;
    text += ")";
    // A run across several processes shows their count after "MPI*" in the banner.
    if (settings.process_count > 1) text += " MPI*" + std::to_string(settings.process_count);
    text += "\n\n Usage: " + program_name(argument0) + " [options] [%param=value...] [config] [outfile]\n";
    text += " Options (case-insensitive):\n";
    text += " -B  : use backcheck in all IN, IN2, OVER operations irrespective of config\n";
    text += "--B  : do not use backcheck in all IN, IN2, OVER operations irrespective of config\n";
    text += " -Cn : 0=break on first X' homolog found, 1=find all homologs [0]\n";
    text += " -Gn : step of gene number output [10]\n";
    text += " -In : 0=no ranks in matrices, 1=integer ranks, 2=float ranks [" +
            std::to_string(settings.rank_mode) + "]\n";
    text += " -L  : treat all operations IN as LIN irrespective of config\n";
    text += " -LL : treat all operations IN as LLIN irrespective of config\n";
    text += " -N  : do not use MPI parallelization\n";
    text += " -Qn : console output level 0=max, 1=no err prot, 2=no spp&predicate, 3=min [" +
            std::to_string(settings.console_level) + "]\n";
    text += " -R  : treat all operations IN as RIN irrespective of config\n";
    text += " -RR : treat all operations IN as RRIN irrespective of config\n";
    text += " -X  : irrespective of config, output only reference gene and its homolog(s) found\n";
    text += "--X  : irrespective of config, also output witnesses\n";
    // The text goes through a stream, not a format string, so "%%" is printed as two characters.
    text += "param  : any case-sensitive name (use prefix %% in batch files)\n";
    text += "value  : can be integer, float or string.\n";
    text += "config : (path)name of the configuration file, see User's Manual [config.ini]\n";
    text += "outfile: (path)name of the result file [result.txt]\n";
    std::cerr << text << std::flush;
}

int parse_command_line(int argc, char** argv, std::string& config_file_name,
                       std::string& result_file_name) {
    config_file_name.clear();
    result_file_name.clear();
    // Options and parameters may appear anywhere. The first other argument names the configuration
    // and the second the result file; any further ones are ignored. The first option that fails
    // stops the scan with its code.
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i] == nullptr ? "" : argv[i];
        if (!argument.empty() && (argument[0] == '-' || argument[0] == '/')) {
            int code = apply_option(argument);
            if (code != 0) return code;
        } else if (!argument.empty() && argument[0] == '%') {
            if (!add_parameter(argument)) return 1;
        } else if (config_file_name.empty()) {
            config_file_name = argument;
        } else if (result_file_name.empty()) {
            result_file_name = argument;
        }
    }
    // An empty argument assigns nothing lasting, so the next plain argument still fills the name,
    // and the default applies only when none did.
    if (config_file_name.empty()) config_file_name = default_config_file;
    if (result_file_name.empty()) result_file_name = default_result_file;
    return 0;
}
