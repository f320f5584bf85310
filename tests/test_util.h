// Helpers shared by the tests: temporary folders, files, and running the
// programs with their console output captured.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_util {

// What the progress counter writes: nine backspaces take its figure back, nine
// blanks wipe it.
inline const std::string erase = "\b\b\b\b\b\b\b\b\b";
inline const std::string blanks = "         ";

// A fresh folder below the system's temporary folder, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        path = made;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

inline void write_file(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

inline std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

struct RunResult {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // error stream
};

// Runs a shell command in the folder, capturing both streams.
inline RunResult run_in(const std::string& folder, const std::string& command) {
    TempDir capture;
    std::string out_file = capture.file("stdout"), err_file = capture.file("stderr");
    std::string full = "cd '" + folder + "' && " + command + " >'" + out_file + "' 2>'" + err_file + "' </dev/null";
    int status = std::system(full.c_str());
    RunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_file);
    result.err = read_file(err_file);
    return result;
}

// The programs under test, as shell words.
inline std::string lite() { return VANTREL_LITE; }
inline std::string mpi_program() { return VANTREL_MPI_PROGRAM; }
inline std::string synteny_program() { return VANTREL_SYNTENY; }
inline std::string synteny_command() { return std::string(VANTREL_QEMU) + " " + VANTREL_SYNTENY; }
inline std::string mpirun(int processes) {
    return "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_btl_vader_single_copy_mechanism=none " +
           std::string(VANTREL_MPIRUN) + " --oversubscribe -np " + std::to_string(processes) + " " +
           VANTREL_MPI_PROGRAM;
}
inline bool have_mpi() { return std::string(VANTREL_MPI_PROGRAM).size() > 0 && std::string(VANTREL_MPIRUN).size() > 0; }
inline bool have_synteny() { return std::string(VANTREL_SYNTENY).size() > 0 && std::string(VANTREL_QEMU).size() > 0; }

// True under CI (the variable CI set and not empty).
inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

// Whether a test of the MPI or the 32-bit program can run here. A program
// that this build leaves out skips its tests; a program that is built while
// mpirun or qemu-i386 is missing fails them under CI, so that CI cannot pass
// without running them.
struct Availability {
    std::string why_not;        // empty: the test can run
    bool launcher_missing = false;
    bool must_fail() const { return launcher_missing && in_ci(); }
};
inline Availability program_availability(const char* program, const char* name, const char* launcher,
                                          const char* launcher_name) {
    if (std::string(program).empty()) return {std::string(name) + " is not part of this build", false};
    if (std::string(launcher).empty()) return {std::string(launcher_name) + " not found", true};
    return {};
}
inline Availability mpi_availability() {
    return program_availability(VANTREL_MPI_PROGRAM, "vantrelmpi", VANTREL_MPIRUN, "mpirun");
}
inline Availability synteny_availability() {
    return program_availability(VANTREL_SYNTENY, "synteny", VANTREL_QEMU, "qemu-i386");
}

inline std::string source_file(const std::string& relative) {
    return std::string(VANTREL_SOURCE_DIR) + "/" + relative;
}

// The example folder, where the example jobs run: file names on their command
// lines must not begin with '/', so every other path is given relative to it.
inline std::string examples_dir() { return source_file("examples"); }
inline std::string relative(const std::string& path) {
    return std::filesystem::relative(path, examples_dir()).string();
}

}  // namespace test_util

// At the start of a test that needs the MPI program with mpirun, or the 32-bit
// program with qemu-i386: skips it, or under CI fails it, where that cannot run.
#define REQUIRE_PROGRAM(availability)                                        \
    do {                                                                     \
        const test_util::Availability available = (availability);            \
        if (!available.why_not.empty()) {                                    \
            if (available.must_fail()) FAIL() << available.why_not;          \
            GTEST_SKIP() << available.why_not;                               \
        }                                                                    \
    } while (0)
#define REQUIRE_MPI() REQUIRE_PROGRAM(test_util::mpi_availability())
#define REQUIRE_SYNTENY() REQUIRE_PROGRAM(test_util::synteny_availability())
