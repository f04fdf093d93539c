// Export formats, export file names and the export records.
#include "perfgraph/export_names.h"

#include <cstring>

#include "perfgraph/file_names.h"
#include "platform/registry.h"
#include "platform/text.h"

using reportengine::RecordAddress;

// Turns a job's export format number into a file path and into the records the report engine
// reads. The table is indexed by that number, so the order of its rows is part of the meaning of a
// job's settings; rows sharing a module are told apart by their format type. ExportFileName takes
// its suffix from a row, and FillExportRecord takes the module, type and options from the same
// row. The path starts at a web directory the caller passes in, and the record holds addresses
// into the caller's buffers, which must therefore outlive its use.
const ExportFormat kExportFormats[kExportFormatCount] = {
    {"None", "", 0, FormatOptions::kNone, ""},
    {"HTML", "u2fhtml.dll", 0, FormatOptions::kHtml, "/index.html"},
    {"Acrobat Format (PDF)", "crxf_pdf.dll", 0, FormatOptions::kPdfRtf, ".pdf"},
    {"Seagate Crystal Reports Format", "u2fcr.dll", 0, FormatOptions::kNone, ".rpt"},
    {"Data Interchange Format", "u2fdif.dll", 0, FormatOptions::kSeparatedValues, ".dif"},
    {"Word for Windows Format", "u2fwordw.dll", 0, FormatOptions::kNone, ".doc"},
    {"Record Style Format (column of values)", "u2frec.dll", 0, FormatOptions::kSeparatedValues, ".rec"},
    {"Rich Text Format", "crxf_rtf.dll", 0, FormatOptions::kPdfRtf, ".rtf"},
    {"Comma Separated Values Format (CSV)", "u2fsepv.dll", 0, FormatOptions::kSeparatedValues, ".csv"},
    {"Tab Separated Values Format", "u2fsepv.dll", 1, FormatOptions::kSeparatedValues, ".csv"},
    {"Text Format (ASCII)", "u2ftext.dll", 0, FormatOptions::kNone, ".txt"},
    {"Paginated Text Format (ASCII)", "u2ftext.dll", 2, FormatOptions::kPaginatedText, ".txt"},
    {"Lotus 1-2-3 (WKS)", "u2fwks.dll", 0, FormatOptions::kNone, ".wks"},
    {"Lotus 1-2-3 (WK1)", "u2fwks.dll", 1, FormatOptions::kNone, ".wk1"},
    {"Lotus 1-2-3 (WK3)", "u2fwks.dll", 2, FormatOptions::kNone, ".wk3"},
    {"Excel 2.1", "u2fxls.dll", 0, FormatOptions::kNone, ".xls"},
    {"Excel 3.0", "u2fxls.dll", 1, FormatOptions::kNone, ".xls"},
    {"Excel 4.0", "u2fxls.dll", 2, FormatOptions::kNone, ".xls"},
    {"Excel 5.0", "u2fxls.dll", 3, FormatOptions::kNone, ".xls"},
};

std::string ReadWebDir() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kDefaultWebDir;
    char buffer[256] = {};
    // Holding back one byte keeps the buffer's last zero in place, because a registry string may
    // be stored without its terminator.
    DWORD size = sizeof buffer - 1;
    LONG rc = RegQueryValueExA(key, kWebDirValue, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    // Closed before the result is tested, so the key is released on both paths.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return kDefaultWebDir;
    // The returned size may count the terminator, so the text ends at the first zero byte: "Web"
    // stored in 4 bytes gives 3 characters. A value that is present but empty gives an empty
    // string, not the default.
    return std::string(buffer, strnlen(buffer, std::min<size_t>(size, 255)));
}

std::string ReportsDirectory(const std::string& webDir) { return webDir + "/Reports"; }

std::string SafeExportName(const std::string& name) {
    if (IsPlainFileName(name)) return name;
    std::string safe;
    for (char c : name) {
        if (c == '\0') continue;
        safe += (c == '/' || c == '\\') ? '_' : c;
    }
    // Checked again after the replacement because dropping zero bytes can produce a dot name: a
    // dot, a zero byte and a dot become "..", and then "__".
    if (safe.empty() || safe == "." || safe == "..") {
        for (char& c : safe) c = '_';
        if (safe.empty()) safe = "_";
    }
    return safe;
}

std::string ExportFileName(const std::string& webDir, const std::string& name, int format, bool stamp,
                           const std::string& runStamp) {
    // Keeps the table index in range and turns away 0, whose row has no suffix; callers get an
    // empty string.
    if (format < 1 || format >= kExportFormatCount) return {};
    std::string base = SafeExportName(name);
    // The stamp is added after the name has been cleaned and goes in as given, so runStamp must
    // not contain separators.
    if (stamp) base += " " + runStamp;
    // For HTML the suffix begins with a slash, so the name becomes a folder: "Daily" gives
    // "W/Reports/Daily/index.html".
    return ReportsDirectory(webDir) + "/" + base + kExportFormats[format].fileSuffix;
}

void FillExportRecord(const JobSettings& job, const std::string& fileName, ExportBuffers& b) {
    // Starting from a fresh record drops what an earlier export left and sets the size word again.
    // Option records not chosen this time may keep old contents, but the record no longer points
    // to them.
    b.record = reportengine::ExportRecord{};
    // Copied first because the addresses below must point into b, not into the caller's string.
    // Changing, moving or copying b afterwards can leave the record pointing at the wrong text.
    b.fileName = fileName;
    // 0 and unknown numbers both fall back to row 0, with its empty module and no options; 25, for
    // instance, never reaches the table as an index.
    bool known = job.exportFormat >= 1 && job.exportFormat < kExportFormatCount;
    const ExportFormat& format = kExportFormats[known ? job.exportFormat : 0];
    platform::CopyCut(b.record.formatDll, sizeof b.record.formatDll, format.formatModule);
    b.record.formatType = format.formatType;
    switch (format.options) {
    case FormatOptions::kNone: b.record.formatOptions = 0; break;
    case FormatOptions::kHtml:
        b.html = reportengine::HtmlOptions{};
        b.html.fileName = RecordAddress(b.fileName.c_str());
        b.record.formatOptions = RecordAddress(&b.html);
        break;
    case FormatOptions::kPdfRtf:
        b.pdfRtf = reportengine::PdfRtfOptions{};
        b.record.formatOptions = RecordAddress(&b.pdfRtf);
        break;
    case FormatOptions::kSeparatedValues:
        b.separatedValues = reportengine::SeparatedValuesOptions{};
        b.record.formatOptions = RecordAddress(&b.separatedValues);
        break;
    case FormatOptions::kPaginatedText:
        b.paginatedText = reportengine::PaginatedTextOptions{};
        b.paginatedText.linesPerPage = 66;
        b.record.formatOptions = RecordAddress(&b.paginatedText);
        break;
    }
    b.record.destinationType = 0;
    if (job.mailDestination) {
        platform::CopyCut(b.record.destinationDll, sizeof b.record.destinationDll, kMailModule);
        b.mailTo = job.mailTo;
        b.mailCc = job.mailCc;
        b.mailSubject = job.mailSubject;
        // The description is the message when there is one; otherwise the text is built from the
        // job name.
        b.mailMessage = !job.description.empty()
                            ? job.description
                            : platform::Format(kMailMessageFormat, job.jobName.c_str());
        b.mail = reportengine::MailOptions{};
        // The addresses are taken only after all four strings have their final values, since
        // assigning to a string can move its characters.
        b.mail.toList = RecordAddress(b.mailTo.c_str());
        b.mail.ccList = RecordAddress(b.mailCc.c_str());
        b.mail.subject = RecordAddress(b.mailSubject.c_str());
        b.mail.message = RecordAddress(b.mailMessage.c_str());
        b.record.destinationOptions = RecordAddress(&b.mail);
    } else {
        platform::CopyCut(b.record.destinationDll, sizeof b.record.destinationDll, kDiskModule);
        b.disk = reportengine::DiskOptions{};
        // An HTML export already carries its path in b.html, so the disk record gets the fixed
        // text instead; other formats put the path here.
        b.disk.fileName = RecordAddress(format.options == FormatOptions::kHtml ? b.notRequired.c_str()
                                                                               : b.fileName.c_str());
        b.record.destinationOptions = RecordAddress(&b.disk);
    }
}
