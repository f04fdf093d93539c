// The export formats of a report job and where their files go: the format
// list (index = JobSettings::exportFormat), the export file names under the
// web directory's "Reports" folder, and the records handed to the report
// engine for one export.
#pragma once

#include <cstdint>
#include <string>

#include "perfgraph/job_settings.h"
#include "reportengine/engine_records.h"

// The format options record an export format takes.
enum class FormatOptions { kNone, kHtml, kPdfRtf, kSeparatedValues, kPaginatedText };

struct ExportFormat {
    const char* listText;       // text of the Export Format list
    const char* formatModule;   // the engine's format module, empty for "None"
    uint32_t formatType;
    FormatOptions options;
    const char* fileSuffix;     // "/index.html" for HTML, else ".pdf", ".csv", ...
};

// Index 0 ("None") shows the report; 1..18 export.
constexpr int kExportFormatCount = 19;
extern const ExportFormat kExportFormats[kExportFormatCount];

// Destination modules.
constexpr const char kDiskModule[] = "u2ddisk.dll";
constexpr const char kMailModule[] = "uxdmapi.dll";
// The disk destination's file name for an HTML export (the index file's
// name travels in the HTML record).
constexpr const char kNotRequired[] = "Not Required";
constexpr const char kMailMessageFormat[] = "Quorvane Performance Graph Report: %s";

// The registry value naming the web directory, and its stand-in.
constexpr const char kSettingsKey[] = "SOFTWARE\\Keldane\\Quorvane\\Settings";
constexpr const char kWebDirValue[] = "WebDir";
constexpr const char kDefaultWebDir[] = "Web";

// "WebDir" of HKEY_LOCAL_MACHINE\SOFTWARE\Keldane\Quorvane\Settings (at most
// 255 characters), "Web" when the key or the value is missing.
std::string ReadWebDir();

// "<webDir>/Reports".
std::string ReportsDirectory(const std::string& webDir);

// A job or report name made safe to be one path component in the Reports
// folder: '/' and '\' become '_', and a name that is empty, "." or ".."
// has its dots turned into '_' too. A plain file name is kept as it is.
std::string SafeExportName(const std::string& name);

// The export file of `format` (1..18) for the name: "<webDir>/Reports/<name><suffix>",
// with " <runStamp>" after the name when `stamp` is set. Empty for a format
// without an export file (0, or above 18).
std::string ExportFileName(const std::string& webDir, const std::string& name, int format,
                           bool stamp, const std::string& runStamp);

// Everything the engine reads during one JobSetExport: the record and the
// option records and texts it points to. Keep it alive (one process-wide
// instance) while the engine may read it.
struct ExportBuffers {
    reportengine::ExportRecord record;
    reportengine::HtmlOptions html;
    reportengine::PdfRtfOptions pdfRtf;
    reportengine::SeparatedValuesOptions separatedValues;
    reportengine::PaginatedTextOptions paginatedText;
    reportengine::DiskOptions disk;
    reportengine::MailOptions mail;
    std::string fileName;
    std::string notRequired = kNotRequired;
    std::string mailTo, mailCc, mailSubject, mailMessage;
};

// Fills `buffers` for an export of job.exportFormat to `fileName`: the
// format module, type and options of the format list, and the mail
// destination (job.mailDestination) or the disk destination. An unknown
// format leaves the format module empty, which the engine refuses.
void FillExportRecord(const JobSettings& job, const std::string& fileName, ExportBuffers& buffers);
