// The text rules of a report mail: recipient lists and envelope addresses,
// the refusal of line breaks in header values, the header texts and the
// attachment's name.
#include "reportengine/mail_message.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

using Items = std::vector<std::string>;

// Items made only of blanks vanish, so " ; , " gives no recipient, and neither ";;" nor a trailing
// comma adds an empty one. Blanks are taken off only at the ends of an item: the one inside "Alice
// <a@x>" stays.
TEST(SplitRecipientsTest, SemicolonsAndCommasSeparate) {
    struct Case {
        const char* list;
        Items expected;
    } cases[] = {
        {"", {}},
        {" ; , ", {}},
        {"a@x", {"a@x"}},
        {"a@x; b@y,c@z", {"a@x", "b@y", "c@z"}},
        {"\tAlice <a@x> ;;Bob <b@y>,", {"Alice <a@x>", "Bob <b@y>"}},
    };
    // EXPECT_EQ carries on after a failure and reports the same line for each case, so the list is
    // printed to tell which one failed.
    for (const Case& c : cases) EXPECT_EQ(SplitRecipients(c.list), c.expected) << c.list;
}

// Half-open, doubled or stray brackets give an empty string instead of a best guess. "postmaster"
// has no '@' and still passes, so the function checks for usable characters and brackets, not for
// a full mailbox syntax.
TEST(EnvelopeAddressTest, AddressOfAnItem) {
    struct Case {
        const char* item;
        const char* expected;  // "" when refused
    } cases[] = {
        {"a@x", "a@x"},
        {"Alice <a@x>", "a@x"},
        {"<a@x>", "a@x"},
        {"postmaster", "postmaster"},
        {"", ""},
        {"<>", ""},
        {"a b@x", ""},
        {"Alice <a@x", ""},
        {"Alice <a@x> <b@y>", ""},
        {"a@x>", ""},
        {"a@x\tb", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EnvelopeAddress(c.item), c.expected) << c.item;
}

TEST(CheckMailMessageTest, AcceptedMessages) {
    std::string error;
    // The message text may hold line breaks, since it is not a header value, and the sender may
    // carry a display name as long as an address can be read from it.
    EXPECT_TRUE(CheckMailMessage({"a@x; Bob <b@y>", "", "Weekly", "line one\r\nline two\n"}, "PerfGraph <p@x>",
                                 &error))
        << error;
    // Copies alone are recipients too.
    EXPECT_TRUE(CheckMailMessage({"", "c@z", "", ""}, "p@x", &error)) << error;
}

// The reasons are compared word for word, which also fixes the order of the checks. "a@x\r\nBcc:
// evil@y" has no usable address either, yet the line break must be the reason given, so that check
// has to come before the address check.
TEST(CheckMailMessageTest, LineBreaksAndBadAddressesAreRefused) {
    struct Case {
        MailMessage message;
        const char* from;
        const char* error;
    } cases[] = {
        {{"a@x\r\nBcc: evil@y", "", "S", ""}, "p@x",
         "The mail's To holds a line break, which would start a new header line; the mail is not sent."},
        {{"a@x", "c@z\nRCPT TO:<evil@y>", "S", ""}, "p@x",
         "The mail's CC holds a line break, which would start a new header line; the mail is not sent."},
        {{"a@x", "", "Report\r\nBcc: evil@y", ""}, "p@x",
         "The mail's Subject holds a line break, which would start a new header line; the mail is not sent."},
        {{"a@x", "", "Report\rX-Evil: 1", ""}, "p@x",
         "The mail's Subject holds a line break, which would start a new header line; the mail is not sent."},
        {{"a@x", "", "S", ""}, "p@x\nBcc: evil@y",
         "The mail's sender (From) holds a line break, which would start a new header line; the mail is not "
         "sent."},
        {{"a@x", "", "S", ""}, "Perf Graph", "The mail's sender (From) names no usable address: \"Perf Graph\"."},
        {{"a@x, b y@z", "", "S", ""}, "p@x", "The mail recipient \"b y@z\" names no usable address."},
        {{" ; ", "", "S", ""}, "p@x", "The mail has no recipient: fill in To."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A fresh string for each case keeps the reason of an earlier case from passing for this
        // one.
        std::string error;
        EXPECT_FALSE(CheckMailMessage(c.message, c.from, &error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // The length 3 is needed: built from the plain literal, the string would end at the NUL and be
    // the valid subject "S", and the message would be accepted.
    EXPECT_FALSE(CheckMailMessage({"a@x", "", std::string("S\0T", 3), ""}, "p@x", &error));
}

// Decodes the encoded words of a header value, checking each is whole.
std::string DecodeWords(const std::string& value) {
    std::string decoded;
    // Only what stands inside encoded words is collected. The line folds between words are
    // skipped, as RFC 2047 has a reader do, and a value without encoded words gives an empty
    // string.
    size_t at = 0;
    while (at < value.size()) {
        size_t start = value.find("=?UTF-8?B?", at);
        if (start == std::string::npos) break;
        // 10 is the length of "=?UTF-8?B?", so the search for the end starts in the Base64 text,
        // whose alphabet has no '?'.
        size_t end = value.find("?=", start + 10);
        EXPECT_NE(end, std::string::npos);
        EXPECT_LE(end + 2 - start, 75u) << "an encoded word is longer than 75 characters";
        // Each word is decoded on its own, not joined with its neighbours first. A character split
        // between two words would then show up as a replacement character in both.
        QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(value.substr(start + 10, end - start - 10)));
        // Every word holds whole UTF-8 characters.
        EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
        decoded += bytes.toStdString();
        at = end + 2;
    }
    return decoded;
}

TEST(EncodeHeaderTextTest, PlainTextStaysEncodedTextIsFoldedWholeCharacters) {
    EXPECT_EQ(EncodeHeaderText("Weekly report 20011105"), "Weekly report 20011105");
    EXPECT_EQ(EncodeHeaderText(""), "");

    std::string accents = "Rapport hebdomadaire \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
    std::string encoded = EncodeHeaderText(accents);
    // With 0 as its last position, rfind can only match at the very start, so this reads as
    // "begins with".
    EXPECT_EQ(encoded.rfind("=?UTF-8?B?", 0), 0u) << encoded;
    EXPECT_EQ(DecodeWords(encoded), accents);

    // Long text of three-byte characters: many words, folded, never split
    // inside a character, no line over 78 characters.
    std::string euros;
    // 200 characters of three bytes are 600 bytes. A word of 75 characters has 63 left for Base64,
    // of which 60 are usable in groups of four; that is 45 bytes or 15 characters, so at least 14
    // words are needed.
    for (int i = 0; i < 200; ++i) euros += "\xE2\x82\xAC";
    encoded = EncodeHeaderText(euros);
    EXPECT_EQ(DecodeWords(encoded), euros);
    size_t lineStart = 0;
    // The last line has no CR LF, so its end is the end of the text. Adding 2 then puts lineStart
    // past the size and ends the loop.
    while (lineStart <= encoded.size()) {
        size_t lineEnd = encoded.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = encoded.size();
        EXPECT_LE(lineEnd - lineStart + (lineStart == 0 ? 9 : 0), 78u);  // "Subject: " on the first line
        lineStart = lineEnd + 2;
    }

    // A plain subject too long for one line is folded as encoded words.
    std::string longPlain(1000, 'x');
    // 1000 bytes are over the 900 that may stay plain. Had the text come back unencoded,
    // DecodeWords would find no word and return an empty string, so equality also proves that it
    // was encoded.
    EXPECT_EQ(DecodeWords(EncodeHeaderText(longPlain)), longPlain);
}

TEST(AddressHeaderTest, JoinedAndFolded) {
    EXPECT_EQ(AddressHeader({"a@x"}), "a@x");
    EXPECT_EQ(AddressHeader({"a@x", "Bob <b@y>"}), "a@x, Bob <b@y>");
    // Eight addresses of 24 characters with seven ", " between them make 206 characters, so the
    // header cannot fit on one line.
    Items many(8, "someone.long@example.com");
    std::string header = AddressHeader(many);
    EXPECT_NE(header.find(",\r\n someone"), std::string::npos) << header;
    // The position of the first CR LF is the length of the first line, its comma included.
    EXPECT_LT(header.find("\r\n"), 78u);
}

TEST(MailDateTest, LocalTimeWithOffsetAndEnglishNames) {
    testsupport::SetTimeZone("Europe/Berlin");
    // The instant is 17:30 UTC, one hour behind Berlin in winter. The next one, 16:00 UTC in July,
    // shows that the offset follows summer time at the given date.
    EXPECT_EQ(MailDate(1004981400), "Mon, 05 Nov 2001 18:30:00 +0100");
    EXPECT_EQ(MailDate(994348800), "Thu, 05 Jul 2001 18:00:00 +0200");
    testsupport::SetTimeZone("America/St_Johns");
    // A negative offset with a half hour: the sign belongs to the whole offset, and the minutes
    // must not be lost or rounded.
    EXPECT_EQ(MailDate(1004981400), "Mon, 05 Nov 2001 14:00:00 -0330");
    // Ends on UTC, so that the zone of this test is not left set for the tests after it.
    testsupport::SetTimeZone("UTC");
}

TEST(MailBodyTextTest, LineEndsBecomeCrLf) {
    // The CR LF already there must stay a single line end; replacing each CR and each LF by itself
    // would double it. The next check shows that no line end is added to a text without one.
    EXPECT_EQ(MailBodyText("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(MailBodyText("one line"), "one line");
}

// Each case goes through ExportFileSuffix and AttachmentName together. The module's name matches
// in either letter case, and an unknown module leaves the name without a suffix. In the odd name
// both quotes and the line feed each become one '_', while the blank stays.
TEST(AttachmentNameTest, ReportNameAndFormatSuffix) {
    struct Case {
        const char* reportPath;
        const char* module;
        uint32_t type;
        const char* expected;
    } cases[] = {
        {"/opt/qvn/qvnstatdaily.rpt", "crxf_pdf.dll", 0, "qvnstatdaily.pdf"},
        {"qvnstatall.rpt", "U2FSEPV.DLL", 1, "qvnstatall.csv"},
        {"/x/qvnstatdow.rpt", "u2fwks.dll", 2, "qvnstatdow.wk3"},
        {"/x/qvnstatdow.rpt", "u2fxls.dll", 3, "qvnstatdow.xls"},
        {"/x/my \"odd\"\nname.rpt", "u2ftext.dll", 2, "my _odd__name.txt"},
        {"/x/.rpt", "crxf_rtf.dll", 0, "report.rtf"},
        {"/x/qvnstatdow.rpt", "u2fnope.dll", 0, "qvnstatdow"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttachmentName(c.reportPath, ExportFileSuffix(c.module, c.type)), c.expected) << c.reportPath;
    EXPECT_EQ(AttachmentType("index.html"), "text/html");
    // The suffix is matched without regard to case.
    EXPECT_EQ(AttachmentType("chart1.SVG"), "image/svg+xml");
    // A suffix that ExportFileSuffix can produce need not have a MIME type of its own.
    EXPECT_EQ(AttachmentType("qvnstatdow.wk3"), "application/octet-stream");
}

}  // namespace
}  // namespace reportengine
