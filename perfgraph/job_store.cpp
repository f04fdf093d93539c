// Saving, loading, deleting and listing jobs in the job file.
#include "perfgraph/job_store.h"

#include <algorithm>
#include <vector>

#include "perfgraph/arguments.h"
#include "perfgraph/selection_formula.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace {

constexpr const char kArgsKey[] = "ARGS";
constexpr const char kQueryKey[] = "QUERY";
constexpr const char kDescriptionKey[] = "DESCRIPTION";
constexpr const char kMailToKey[] = "MAPI_To";
constexpr const char kMailCcKey[] = "MAPI_CC";
constexpr const char kMailSubjectKey[] = "MAPI_Subject";

// Read in place of a missing key; a value containing it counts as missing.
constexpr const char kNotFound[] = "Not Found";

constexpr const char kSaveCaption[] = "Fail to Save Job!";
constexpr const char kLoadCaption[] = "Fail to Load Job!";
constexpr const char kDeleteCaption[] = "Fail to Delete Job!";

// Largest buffer a read grows to: far beyond any job file a person keeps,
// small enough that a misbehaving read cannot exhaust memory.
constexpr size_t kLargestRead = size_t{1} << 24;

void ShowMessage(const std::string& text, const char* caption) {
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONINFORMATION);
}

bool IsMissing(const std::string& value) { return value.find(kNotFound) != std::string::npos; }

// A value cut to `capacity` characters, or kNotFound when the key is missing.
std::string ReadValue(const std::string& section, const char* key, size_t capacity,
                      const std::string& file) {
    std::vector<char> buffer(capacity + 1);
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key, kNotFound, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), file.c_str());
    return std::string(buffer.data(), n);
}

// The whole value, however long, or kNotFound when the key is missing. A
// result that fills the buffer may have been cut, so it is read again
// into a larger one.
std::string ReadWholeValue(const std::string& section, const char* key, const std::string& file) {
    std::vector<char> buffer(1024);
    for (;;) {
        const DWORD n = GetPrivateProfileStringA(section.c_str(), key, kNotFound, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), file.c_str());
        if (n + 1 < buffer.size() || buffer.size() >= kLargestRead) {
            return std::string(buffer.data(), std::min<size_t>(n, buffer.size() - 1));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Writes one key, or deletes it when `value` is null; a failed write is
// reported with `failure` and the save goes on.
void WriteKey(const std::string& section, const char* key, const char* value,
              const std::string& file, const std::string& failure) {
    if (!WritePrivateProfileStringA(section.c_str(), key, value, file.c_str()) && value) {
        ShowMessage(failure, kSaveCaption);
    }
}

}  // namespace

bool IsStorableJobName(const std::string& name) {
    if (platform::Trim(name).empty()) return false;
    for (unsigned char c : name)
        if (c == ']' || c < 0x20 || c == 0x7f) return false;
    return true;
}

bool SaveJob(JobSettings& job, const ProgramSettings& program, const std::string& name) {
    if (!IsStorableJobName(name)) {
        ShowMessage(kBadJobNameText, kSaveCaption);
        return false;
    }
    const std::string& file = program.jobFilePath;
    const char* jobName = name.c_str();

    const std::string args = FormatArguments(job);
    WriteKey(name, kArgsKey, args.c_str(), file,
             platform::Format("Failed to save: %s to %s", jobName, file.c_str()));

    BuildSelectionClauses(job);
    job.selectionFormula = CombineClauses(job);
    WriteKey(name, kQueryKey, job.selectionFormula.empty() ? nullptr : job.selectionFormula.c_str(),
             file, platform::Format("Failed to save: QUERY to %s", jobName));

    WriteKey(name, kDescriptionKey, job.description.empty() ? nullptr : job.description.c_str(),
             file, platform::Format("Failed to save: DESCRIPTION to %s", jobName));

    if (job.mailDestination) {
        if (!job.mailTo.empty()) {
            WriteKey(name, kMailToKey, job.mailTo.c_str(), file,
                     platform::Format("Failed to save: MAPI_To to %s", jobName));
        }
        WriteKey(name, kMailCcKey, job.mailCc.c_str(), file,
                 platform::Format("Failed to save: MAPI_CC to %s", jobName));
        WriteKey(name, kMailSubjectKey, job.mailSubject.c_str(), file,
                 platform::Format("Failed to save: MAPI_Subject to %s", jobName));
    } else {
        WriteKey(name, kMailToKey, nullptr, file, {});
        WriteKey(name, kMailCcKey, nullptr, file, {});
        WriteKey(name, kMailSubjectKey, nullptr, file, {});
    }
    return true;
}

bool LoadJob(JobSettings& job, const ProgramSettings& program, const std::string& name) {
    const std::string& file = program.jobFilePath;
    const char* jobName = name.c_str();

    // ARGS and QUERY are read whole: a cut could change the job (a "-x18"
    // read back as "-x1", a lost "-u").
    const std::string args = ReadWholeValue(name, kArgsKey, file);
    if (args.empty()) {
        ShowMessage(platform::Format("Failed to Load: %s from %s", jobName, file.c_str()),
                    kLoadCaption);
        return false;
    }
    if (IsMissing(args)) return false;
    ParseArguments(job, args);

    std::string query = ReadWholeValue(name, kQueryKey, file);
    if (query.empty()) {
        ShowMessage(platform::Format("Failed to Load: QUERY from %s", jobName), kLoadCaption);
    }
    job.selectionFormula = IsMissing(query) ? std::string() : query;

    job.mailDestination = false;
    job.mailTo = ReadValue(name, kMailToKey, kMailTextCapacity, file);
    if (IsMissing(job.mailTo)) {
        job.mailTo.clear();
    } else {
        job.mailDestination = true;
    }
    job.mailCc = ReadValue(name, kMailCcKey, kMailTextCapacity, file);
    if (IsMissing(job.mailCc)) job.mailCc.clear();
    job.mailSubject = ReadValue(name, kMailSubjectKey, kMailTextCapacity, file);
    if (IsMissing(job.mailSubject)) job.mailSubject.clear();

    ParseSelectionFormula(job, job.selectionFormula);

    job.description = ReadValue(name, kDescriptionKey, kDescriptionCapacity, file);
    if (job.description.empty()) {
        ShowMessage(platform::Format("Failed to Load: DESCRIPTION from %s", jobName), kLoadCaption);
    }
    if (IsMissing(job.description)) job.description.clear();
    return true;
}

bool DeleteJob(const ProgramSettings& program, const std::string& name) {
    const std::string file = JobFilePath(program.installDir);
    if (WritePrivateProfileStringA(name.c_str(), nullptr, nullptr, file.c_str())) return true;
    ShowMessage(platform::Format("Failed to delete: %s to %s", name.c_str(), file.c_str()),
                kDeleteCaption);
    return false;
}

std::vector<std::string> ListJobs(const ProgramSettings& program) {
    // A list that does not fit comes back cut with the length size - 2;
    // read it again into a larger buffer until it fits.
    std::vector<char> buffer(1024);
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()),
                                           program.jobFilePath.c_str());
        if (n + 2 < buffer.size() || buffer.size() >= kLargestRead) break;
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::string> names;
    const char* entry = buffer.data();
    const char* end = buffer.data() + std::min<size_t>(n, buffer.size() - 1);
    while (entry < end && *entry) {
        names.emplace_back(entry);
        entry += names.back().size() + 1;
    }
    return names;
}
