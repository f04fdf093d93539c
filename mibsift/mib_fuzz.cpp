// Fuzz target of the MIB parser: the input is one MIB file. mibsift and the
// reference extractor (testing/reference_driver.h) each parse it from a
// folder of their own, with every message level on, starting without data
// files; their messages, exit codes and the data files they save (mib.txt,
// traps.txt, defs.txt) must agree byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mibsift/driver.h"
#include "mibsift/testing/reference_driver.h"

namespace {

namespace fs = std::filesystem;

fs::path home;  // holds m/FUZZ-MIB.my and the folders the two run in

struct Outcome {
    std::string messages, mib, traps, defs;
    int exitCode = 0;
};

std::string ReadText(const char* file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one extractor in home/`folder`, from no data files.
template <class Run>
Outcome RunIn(const char* folder, Run run) {
    const fs::path dir = home / folder;
    if (chdir(dir.c_str()) != 0) std::abort();
    for (const char* file : {"mib.txt", "traps.txt", "defs.txt"}) std::remove(file);
    Outcome outcome;
    const std::vector<std::string> args{"mibsift", "-p1543", "../m/FUZZ-MIB.my"};
    outcome.exitCode = run(args, outcome.messages);
    outcome.mib = ReadText("mib.txt");
    outcome.traps = ReadText("traps.txt");
    outcome.defs = ReadText("defs.txt");
    return outcome;
}

void Compare(const std::string& program, const std::string& reference, const char* what) {
    if (program == reference) return;
    std::fprintf(stderr, "mibsift and the reference differ in %s\n--- mibsift:\n%s\n--- reference:\n%s\n",
                 what, program.c_str(), reference.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string folder = (fs::temp_directory_path() / "mib_fuzz.XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    home = folder;
    for (const char* sub : {"m", "program", "reference"}) fs::create_directory(home / sub);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream mib(home / "m" / "FUZZ-MIB.my", std::ios::binary | std::ios::trunc);
        mib.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!mib) std::abort();
    }
    const fs::path start = fs::current_path();
    Outcome program = RunIn("program", [](const std::vector<std::string>& args, std::string& messages) {
        mibsift::MibRun mib;
        mib.state.capture = &messages;
        return mibsift::RunMibSift(mib, args);
    });
    Outcome reference = RunIn("reference", [](const std::vector<std::string>& args, std::string& messages) {
        mibsift::reference::MibRun mib;
        mib.state.capture = &messages;
        return mibsift::reference::RunMibSift(mib, args);
    });
    fs::current_path(start);
    Compare(program.messages, reference.messages, "messages");
    Compare(std::to_string(program.exitCode), std::to_string(reference.exitCode), "exit code");
    Compare(program.mib, reference.mib, "mib.txt");
    Compare(program.traps, reference.traps, "traps.txt");
    Compare(program.defs, reference.defs, "defs.txt");
    return 0;
}
