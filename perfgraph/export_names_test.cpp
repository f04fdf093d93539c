// Export file names and the export records handed to the engine.
#include "perfgraph/export_names.h"

#include <gtest/gtest.h>

#include <cstring>

using reportengine::AddressedText;
using reportengine::DiskOptions;
using reportengine::HtmlOptions;
using reportengine::MailOptions;
using reportengine::PaginatedTextOptions;
using reportengine::ResolveAddress;

namespace {

TEST(ExportNamesTest, FileNames) {
    struct Case {
        const char* name;
        int format;
        bool stamp;
        const char* expected;
    } cases[] = {
        {"Weekly", 18, true, "W/Reports/Weekly 20011105 1830.xls"},
        {"Weekly", 18, false, "W/Reports/Weekly.xls"},
        {"Daily", 1, false, "W/Reports/Daily/index.html"},
        {"Daily", 1, true, "W/Reports/Daily 20011105 1830/index.html"},
        {"qvnstatdaily", 2, false, "W/Reports/qvnstatdaily.pdf"},
        {"Daily", 9, false, "W/Reports/Daily.csv"},   // tab-separated values keep .csv
        {"Daily", 11, false, "W/Reports/Daily.txt"},
        {"My Job", 8, false, "W/Reports/My Job.csv"},
        // Names that would leave the Reports folder become one component.
        {"../../etc/passwd", 2, false, "W/Reports/.._.._etc_passwd.pdf"},
        {"..", 1, false, "W/Reports/__/index.html"},
        {"a\\b", 10, false, "W/Reports/a_b.txt"},
        {"", 2, false, "W/Reports/_.pdf"},
        {"Daily", 0, false, ""},
        {"Daily", 19, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.format));
        EXPECT_EQ(ExportFileName("W", c.name, c.format, c.stamp, "20011105 1830"), c.expected);
    }
}

TEST(ExportNamesTest, RecordsForDiskMailAndFormats) {
    JobSettings job;
    job.jobName = "Weekly";
    job.exportFormat = 18;
    ExportBuffers b;
    FillExportRecord(job, "W/Reports/Weekly 20011105 1830.xls", b);
    EXPECT_STREQ(b.record.formatDll, "u2fxls.dll");
    EXPECT_EQ(uint32_t{b.record.formatType}, 3u);  // packed fields are read by value
    EXPECT_EQ(uint32_t{b.record.formatOptions}, 0u);
    EXPECT_STREQ(b.record.destinationDll, "u2ddisk.dll");
    auto* disk = static_cast<const DiskOptions*>(ResolveAddress(b.record.destinationOptions));
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(int{disk->structSize}, 6);
    EXPECT_EQ(AddressedText(disk->fileName), "W/Reports/Weekly 20011105 1830.xls");

    // HTML: the index file in the HTML record, "Not Required" on the disk.
    job.jobName = "Daily";
    job.exportFormat = 1;
    FillExportRecord(job, "W/Reports/Daily/index.html", b);
    EXPECT_STREQ(b.record.formatDll, "u2fhtml.dll");
    auto* html = static_cast<const HtmlOptions*>(ResolveAddress(b.record.formatOptions));
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(AddressedText(html->fileName), "W/Reports/Daily/index.html");
    disk = static_cast<const DiskOptions*>(ResolveAddress(b.record.destinationOptions));
    EXPECT_EQ(AddressedText(disk->fileName), "Not Required");

    // Mail: the message names the job when there is no description; the
    // HTML file name stays.
    job.mailDestination = true;
    job.mailTo = "ops@example.net";
    FillExportRecord(job, "W/Reports/Daily/index.html", b);
    EXPECT_STREQ(b.record.destinationDll, "uxdmapi.dll");
    auto* mail = static_cast<const MailOptions*>(ResolveAddress(b.record.destinationOptions));
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(int{mail->structSize}, 24);
    EXPECT_EQ(AddressedText(mail->toList), "ops@example.net");
    EXPECT_EQ(AddressedText(mail->message), "Quorvane Performance Graph Report: Daily");
    html = static_cast<const HtmlOptions*>(ResolveAddress(b.record.formatOptions));
    EXPECT_EQ(AddressedText(html->fileName), "W/Reports/Daily/index.html");
    job.description = "Last week";
    FillExportRecord(job, "x", b);
    EXPECT_EQ(AddressedText(mail->message), "Last week");

    // Paginated text: 66 lines a page. A format past the list: no module.
    job.mailDestination = false;
    job.exportFormat = 11;
    FillExportRecord(job, "x.txt", b);
    auto* pages = static_cast<const PaginatedTextOptions*>(ResolveAddress(b.record.formatOptions));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(int{pages->linesPerPage}, 66);
    EXPECT_EQ(uint32_t{b.record.formatType}, 2u);
    job.exportFormat = 25;
    FillExportRecord(job, "", b);
    EXPECT_STREQ(b.record.formatDll, "");
}

TEST(ExportNamesTest, RecordBytes) {
    // The record's fixed layout: size word, module name at 2, type at 66,
    // destination module at 74.
    JobSettings job;
    job.exportFormat = 9;
    ExportBuffers b;
    FillExportRecord(job, "x.csv", b);
    unsigned char bytes[150];
    std::memcpy(bytes, &b.record, sizeof bytes);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 150);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 2), "u2fsepv.dll");
    EXPECT_EQ(bytes[66], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 74), "u2ddisk.dll");
}

}  // namespace
