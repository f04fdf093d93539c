// Recipient lists, header texts and attachment names of a report mail.
#include "reportengine/mail_message.h"

#include <QByteArray>

#include "platform/text.h"

namespace reportengine {
namespace {

constexpr size_t kLineLimit = 78;         // recommended header line length
constexpr size_t kPlainSubjectLimit = 900;// longer subjects are folded as encoded words
constexpr size_t kEncodedChunk = 42;      // bytes per encoded word: 56 base64 characters

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::vector<std::string> SplitRecipients(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(";,", start);
        if (end == std::string::npos) end = list.size();
        std::string item = platform::Trim(list.substr(start, end - start));
        if (!item.empty()) items.push_back(item);
        start = end + 1;
    }
    return items;
}

std::string EnvelopeAddress(const std::string& item) {
    std::string address = item;
    size_t open = item.find('<');
    if (open != std::string::npos) {
        size_t close = item.find('>', open);
        if (close == std::string::npos || item.find_first_of("<>", close + 1) != std::string::npos) return {};
        address = item.substr(open + 1, close - open - 1);
    }
    if (address.empty()) return {};
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F || c == '<' || c == '>') return {};
    return address;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

bool CheckMailMessage(const MailMessage& message, const std::string& from, std::string* error) {
    struct Field {
        const char* name;
        const std::string& value;
    } fields[] = {{"sender (From)", from}, {"To", message.to}, {"CC", message.cc}, {"Subject", message.subject}};
    for (const Field& field : fields) {
        if (HasLineBreak(field.value)) {
            *error = platform::Format("The mail's %s holds a line break, which would start a new header line; "
                                      "the mail is not sent.", field.name);
            return false;
        }
    }
    if (EnvelopeAddress(from).empty()) {
        *error = "The mail's sender (From) names no usable address: \"" + from + "\".";
        return false;
    }
    size_t recipients = 0;
    for (const std::string* list : {&message.to, &message.cc}) {
        for (const std::string& item : SplitRecipients(*list)) {
            if (EnvelopeAddress(item).empty()) {
                *error = "The mail recipient \"" + item + "\" names no usable address.";
                return false;
            }
            ++recipients;
        }
    }
    if (recipients == 0) {
        *error = "The mail has no recipient: fill in To.";
        return false;
    }
    return true;
}

std::string EncodeHeaderText(const std::string& text) {
    bool plain = text.size() <= kPlainSubjectLimit;
    for (unsigned char c : text)
        if (c < ' ' || c >= 0x7F) plain = false;
    if (plain) return text;
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(start + kEncodedChunk, text.size());
        // Never end a word inside a UTF-8 character.
        while (end < text.size() && end > start + 1 && IsUtf8Continuation(static_cast<unsigned char>(text[end])))
            --end;
        QByteArray chunk = QByteArray(text.data() + start, static_cast<qsizetype>(end - start)).toBase64();
        if (!result.empty()) result += "\r\n ";
        result += "=?UTF-8?B?" + chunk.toStdString() + "?=";
        start = end;
    }
    return result;
}

std::string AddressHeader(const std::vector<std::string>& items) {
    std::string result;
    size_t lineLength = 4;  // "To: "
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            result += ",";
            if (lineLength + 2 + items[i].size() > kLineLimit) {
                result += "\r\n ";
                lineLength = 1;
            } else {
                result += " ";
                lineLength += 2;
            }
        }
        result += items[i];
        lineLength += items[i].size();
    }
    return result;
}

std::string MailDate(time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm local = {};
    localtime_r(&when, &local);
    long offset = local.tm_gmtoff / 60;  // minutes east of UTC
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    return platform::Format("%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                            local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour,
                            local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
}

std::string MailBodyText(const std::string& text) {
    std::string body;
    body.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            body += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            body += "\r\n";
        } else {
            body += c;
        }
    }
    return body;
}

std::string ExportFileSuffix(const std::string& formatModule, uint32_t formatType) {
    struct Row {
        const char* module;
        uint32_t type;
        const char* suffix;
    } static const kRows[] = {
        {"u2fhtml.dll", 0, ".html"}, {"crxf_pdf.dll", 0, ".pdf"},  {"u2fcr.dll", 0, ".rpt"},
        {"u2fdif.dll", 0, ".dif"},   {"u2fwordw.dll", 0, ".doc"},  {"u2frec.dll", 0, ".rec"},
        {"crxf_rtf.dll", 0, ".rtf"}, {"u2fsepv.dll", 0, ".csv"},   {"u2fsepv.dll", 1, ".csv"},
        {"u2ftext.dll", 0, ".txt"},  {"u2ftext.dll", 2, ".txt"},   {"u2fwks.dll", 0, ".wks"},
        {"u2fwks.dll", 1, ".wk1"},   {"u2fwks.dll", 2, ".wk3"},    {"u2fxls.dll", 0, ".xls"},
        {"u2fxls.dll", 1, ".xls"},   {"u2fxls.dll", 2, ".xls"},    {"u2fxls.dll", 3, ".xls"},
    };
    for (const Row& row : kRows)
        if (row.type == formatType && platform::EqualsNoCase(formatModule, row.module)) return row.suffix;
    return {};
}

std::string AttachmentName(const std::string& reportPath, const std::string& suffix) {
    size_t slash = reportPath.find_last_of('/');
    std::string base = slash == std::string::npos ? reportPath : reportPath.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    if (base.empty()) base = "report";
    std::string name = base + suffix;
    for (char& c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < ' ' || u == 0x7F || c == '"' || c == '\\' || c == '/') c = '_';
    }
    return name;
}

std::string AttachmentType(const std::string& fileName) {
    struct Row {
        const char* suffix;
        const char* type;
    } static const kRows[] = {
        {".html", "text/html"},       {".svg", "image/svg+xml"},      {".pdf", "application/pdf"},
        {".csv", "text/csv"},         {".txt", "text/plain"},          {".rtf", "application/rtf"},
        {".doc", "application/msword"}, {".xls", "application/vnd.ms-excel"},
    };
    size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos) {
        std::string suffix = fileName.substr(dot);
        for (const Row& row : kRows)
            if (platform::EqualsNoCase(suffix, row.suffix)) return row.type;
    }
    return "application/octet-stream";
}

}  // namespace reportengine
