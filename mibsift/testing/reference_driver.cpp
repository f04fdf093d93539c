// Reference extractor for the differential tests (mibsift_test only): the
// slow, plainly correct implementation the program must agree with byte for
// byte. What follows describes it as it describes the program.
// The mibsift driver.
#include "mibsift/testing/reference_driver.h"

#include <cstring>

#include "mibsift/testing/reference_data_files.h"
#include "mibsift/testing/reference_mib_parser.h"
#include "platform/files.h"
#include "platform/text.h"

namespace mibsift::reference {

namespace {

constexpr size_t kArgumentSize = 1024;  // arguments are cut to 1023 characters
// Sum of the bits 1, 2 and 4 of the usage text: rejects, adds and aliases are printed, while lines
// (16) stay off.
constexpr uint32_t kDefaultOutputLevel = 7;

// Bare names, so all three are found relative to the current directory. The last two each serve
// two purposes: mib.txt holds the tree and the definition lines, and defs.txt fills two module
// lists.
constexpr const char* kTrapsFile = "traps.txt";
constexpr const char* kMibFile = "mib.txt";
constexpr const char* kDefsFile = "defs.txt";

struct BuiltIn {
    const char* module;
    const char* file;
};
constexpr BuiltIn kBuiltInModules[] = {
    {"RFC1155-SMI", "rfc1155.mib"},
    {"RFC-1212", "rfc1212.mib"},
    {"RFC-1215", "rfc1215.mib"},
};

void PrintUsage(RunState& run, const char* program) {
    run.Print("%s [-p[n]] filename [filename [...]]\n", program);
    run.Print("Extracts QVN data from MIB files (version 2-%s)\n", kVersionDate);
    run.Print("  filename = simple name, path and name and/or filemask\n");
    run.Print("  -p[n] controls output levels.  default n=%u\n", kDefaultOutputLevel);
    run.Print("    1 = rejects\n");
    run.Print("    2 = adds\n");
    run.Print("    4 = aliases\n");
    run.Print("   16 = lines\n");
    run.Print("  -i = ignore IMPORT errors on following files (default)\n");
    run.Print("  -a = abort on IMPORT errors on following files\n");
    run.Print("EXAMPLE: %s -p1 rfc\\*.mib cisco\\*.my ascend\\*.mib ms\\*.mib\n", program);
}

// The path of a listed entry: the mask's directory part and the name.
std::string EntryPath(const std::string& mask, const std::string& name) {
    size_t slash = mask.rfind('/');
    return slash == std::string::npos ? name : mask.substr(0, slash + 1) + name;
}

}  // namespace

void AddBuiltInModules(ModuleList& modules) {
    for (const BuiltIn& builtIn : kBuiltInModules) modules.Add(builtIn.module, builtIn.file);
}

void PreScanMask(MibRun& mib, const std::string& mask) {
    mib.state.Print("# pre processing %s\n", mask.c_str());
    for (const platform::DirEntry& entry : platform::ListMatching(mask))
        ScanMibFile(mib, EntryPath(mask, entry.name));
}

void ProcessMask(MibRun& mib, const std::string& mask) {
    RunState& run = mib.state;
    std::vector<platform::DirEntry> entries = platform::ListMatching(mask);
    if (entries.empty()) {
        run.Print("  ERROR failed to find file %s\n", mask.c_str());
        // This count also decides the exit code, so a mistyped mask makes the whole run return 1
        // although later masks are still handled.
        ++run.filesWithErrors;
        return;
    }
    for (const platform::DirEntry& entry : entries) {
        // The Ref takes over the creator's one reference, so the tree is released at the end of
        // each round and no names carry over to the next file through it.
        Ref<OidTree> fileTree(CreateOidTree(run));
        // Must follow the tree's creation: its constructor inserts the roots and counts them, and
        // they would otherwise be included in this file's figures.
        run.ResetCounters();
        ParseMibFile(mib, EntryPath(mask, entry.name), *fileTree);
    }
}

int RunMibSift(MibRun& mib, const std::vector<std::string>& args) {
    RunState& run = mib.state;
    const char* program = args.empty() ? "mibsift" : args[0].c_str();
    // Returns before any data file is loaded or written, so asking for the usage leaves them as
    // they were.
    if (args.size() < 2 || args[1].find("/?") != std::string::npos) {
        PrintUsage(run, program);
        return 1;
    }

    mib.traps = Ref<TrapList>(new TrapList(run));
    LoadTraps(*mib.traps, kTrapsFile);
    mib.globalTree = Ref<OidTree>(CreateOidTree(run));
    AddBuiltInModules(mib.processedModules);
    // defs.txt is read twice on purpose: here to learn which file defines a module, and below to
    // mark the same modules as already processed.
    LoadModuleList(mib.moduleFiles, run, kDefsFile);
    LoadDefLines(mib.processedModules, run, kMibFile);
    LoadModuleList(mib.processedModules, run, kDefsFile);
    LoadTree(*mib.globalTree, kMibFile);
    // Silences the messages that depend on the level until a -p option raises it. Loading ran
    // before this, at the level the run state came with.
    run.outputLevel = 0;

    // Arguments take effect from left to right, so an option holds for the masks after it: in "-p1
    // a.mib -p b.mib" the first file is read at level 1 and the second at 7.
    for (size_t i = 1; i < args.size(); ++i) {
        std::string argument = args[i].substr(0, kArgumentSize - 1);
        run.ResetCounters();
        if (platform::EqualsNoCase(argument, "-i")) {
            run.abortOnImportErrors = false;
        } else if (platform::EqualsNoCase(argument, "-a")) {
            run.abortOnImportErrors = true;
        } else if (platform::EqualsNoCase(argument, "-p")) {
            run.outputLevel = kDefaultOutputLevel;
        } else if (argument.size() > 2 && platform::CompareNoCaseN(argument.c_str(), "-p", 2) == 0) {
            // The number starts after the two characters of "-p": "-p16" gives 16. The bare "-p"
            // was taken by the branch above, so at least one character is left here.
            run.outputLevel = static_cast<uint32_t>(platform::AtoL(argument.c_str() + 2));
            run.Print("gbprint=%u\n", run.outputLevel);
        } else {
            // Masks may be typed with "\" or "/" between folders.
            std::string mask = platform::ToSlashes(argument);
            // The whole mask is scanned before its first file is parsed, so that an import can be
            // traced to a file that comes later in the listing.
            PreScanMask(mib, mask);
            ProcessMask(mib, mask);
        }
    }

    // The tree has to be written before AppendDefLines, because both use mib.txt and the second
    // adds its lines to what is there.
    WriteTree(*mib.globalTree, kMibFile);
    WriteModuleList(mib.processedModules, kDefsFile);
    AppendDefLines(mib.processedModules, kMibFile);
    if (mib.traps) WriteTraps(*mib.traps, kTrapsFile);

    run.Print("## %u files processed", run.filesProcessed);
    if (run.filesWithErrors > 0) {
        run.Print(" %u files with ERRORS\n", run.filesWithErrors);
    } else {
        run.Print("\n");
    }
    return run.filesWithErrors > 0 ? 1 : 0;
}

}  // namespace mibsift::reference
