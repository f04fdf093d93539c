// The mail destination: settings, the mail's files, and sending over SMTP.
#include "reportengine/mail_destination.h"

#include <curl/curl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "reportengine/engine.h"

namespace reportengine {
namespace {

constexpr char kMailKeyName[] = "HKEY_CURRENT_USER\\Software\\Keldane\\Quorvane\\Mail";
constexpr long kConnectSeconds = 30;
constexpr long kAnswerSeconds = 60;
constexpr size_t kReplyLimit = 300;

// A REG_SZ value of the key; empty when it is missing or unreadable.
std::string ReadValue(HKEY key, const char* name) {
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) return {};
    std::string value(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    value.resize(std::min<size_t>(size, value.size()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
}

// True when the hive file can be read by its group or by others.
bool ReadableByOthers(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::string NotSetUp(const char* value, const char* what) {
    return platform::Format("Mail is not set up: set the value \"%s\" (%s) of %s.", value, what, kMailKeyName);
}

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the SMTP conversation did, for the error text: the last command's
// verb (and the address of MAIL FROM and RCPT TO), the server's last reply
// line, and the first refusal (a 4xx or 5xx reply) with the command it
// answered. The arguments of other commands, and whatever goes out during a
// login, are never kept.
struct SmtpTrace {
    std::string verb;
    std::string address;
    std::string reply;
    std::string refusedVerb;
    std::string refusedAddress;
    std::string refusal;
};

std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text.substr(0, kReplyLimit)) out += (c < ' ' || c == 0x7F) ? ' ' : static_cast<char>(c);
    return platform::Trim(out);
}

int TraceSmtp(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* trace = static_cast<SmtpTrace*>(user);
    std::string text(data, size);
    if (type == CURLINFO_HEADER_IN) {
        for (const std::string& line : platform::SplitLines(text))
            if (!platform::Trim(line).empty()) trace->reply = Printable(line);
        if (trace->refusal.empty() && (trace->reply[0] == '4' || trace->reply[0] == '5')) {
            trace->refusal = trace->reply;
            trace->refusedVerb = trace->verb;
            trace->refusedAddress = trace->address;
        }
    } else if (type == CURLINFO_HEADER_OUT) {
        std::string verb = platform::UpperCase(text.substr(0, text.find_first_of(" \r\n")));
        static const char* const kVerbs[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL",
                                             "RCPT", "DATA", "QUIT",     "RSET", "NOOP"};
        if (std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const char* v) { return verb == v; }) ==
            std::end(kVerbs))
            return 0;  // a login's continuation line: never kept
        trace->verb = verb;
        trace->address.clear();
        if (verb == "MAIL" || verb == "RCPT") {
            size_t open = text.find('<');
            size_t close = text.find('>', open == std::string::npos ? 0 : open);
            if (open != std::string::npos && close != std::string::npos)
                trace->address = Printable(text.substr(open + 1, close - open - 1));
        }
    }
    return 0;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

std::string ErrorText(CURLcode rc, const SmtpTrace& trace, const char* curlText, const MailDelivery& delivery) {
    std::string server = ServerName(delivery.server.server);
    std::string detail = curlText[0] ? curlText : curl_easy_strerror(rc);
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return "Cannot connect to the mail server " + server + ": " + detail;
    case CURLE_LOGIN_DENIED:
        return "The mail server " + server + " refused the login of \"" + delivery.server.user + "\": " +
               (trace.reply.empty() ? detail : trace.reply);
    case CURLE_USE_SSL_FAILED:
        return "The mail server " + server +
               " offers no STARTTLS, and the login (User) is only sent over TLS; the mail is not sent.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
        return "No secure connection to the mail server " + server + ": " + detail;
    default: break;
    }
    if (trace.refusedVerb == "MAIL")
        return "The mail server " + server + " refused the sender " + trace.refusedAddress + ": " + trace.refusal;
    if (trace.refusedVerb == "RCPT")
        return "The mail server " + server + " refused the recipient " + trace.refusedAddress + ": " +
               trace.refusal;
    if (trace.refusedVerb == "DATA")
        return "The mail server " + server + " refused the mail: " + trace.refusal;
    if (!trace.refusal.empty())
        return "The mail server " + server + " refused the mail: " + detail + " (" + trace.refusal + ")";
    if (rc == CURLE_OPERATION_TIMEDOUT && trace.reply.empty())
        return "Cannot connect to the mail server " + server + ": " + detail;
    return "The mail was not sent to " + server + ": " + detail + (trace.reply.empty() ? "" : " (" + trace.reply + ")");
}

std::string MessageId(const std::string& from) {
    std::string address = EnvelopeAddress(from);
    size_t at = address.find('@');
    std::string domain = at == std::string::npos || at + 1 == address.size() ? "localhost" : address.substr(at + 1);
    std::random_device random;
    return platform::Format("<%lld.%d.%08x@%s>", static_cast<long long>(time(nullptr)), static_cast<int>(getpid()),
                            static_cast<unsigned>(random()), domain.c_str());
}

struct CurlList {
    curl_slist* list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    void Add(const std::string& item) { list = curl_slist_append(list, item.c_str()); }
};

}  // namespace

bool ReadMailServerSettings(MailServerSettings* settings, std::string* error) {
    *settings = MailServerSettings{};
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMailSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        settings->server = ReadValue(key, "Server");
        settings->from = ReadValue(key, "From");
        settings->user = ReadValue(key, "User");
        settings->password = ReadValue(key, "Password");
        RegCloseKey(key);
    }
    if (settings->server.empty()) {
        *error = NotSetUp("Server", "smtp://host:port or smtps://host:port");
        return false;
    }
    if (HasLineBreak(settings->server) || ServerName(settings->server).empty()) {
        *error = platform::Format("The value \"Server\" of %s is no mail server URL: "
                                  "write smtp://host:port or smtps://host:port.", kMailKeyName);
        return false;
    }
    if (settings->from.empty()) {
        *error = NotSetUp("From", "the sender's address");
        return false;
    }
    if (HasLineBreak(settings->user)) {
        *error = platform::Format("The value \"User\" of %s holds a line break.", kMailKeyName);
        return false;
    }
    if (!settings->password.empty()) {
        std::string hive = platform::HivePath(HKEY_CURRENT_USER);
        if (ReadableByOthers(hive)) {
            settings->password.clear();
            *error = "The mail password (\"Password\") lies in " + hive +
                     ", which other users can read: make the file private (chmod 600 " + hive + ").";
            return false;
        }
    }
    return true;
}

std::string ServerName(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string name;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && host[0] &&
        (platform::EqualsNoCase(scheme, "smtp") || platform::EqualsNoCase(scheme, "smtps"))) {
        name = platform::FoldCase(std::string(scheme)) + "://" + host + ":" + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return name;
}

bool PrepareMailDelivery(const ExportRecord& record, const std::string& reportPath, MailDelivery* delivery,
                         int16_t* code, std::string* error) {
    InitialiseCurlOnce();
    auto* options = static_cast<const MailOptions*>(ResolveAddress(record.destinationOptions));
    if (!options || options->structSize != sizeof(MailOptions)) {
        *code = kErrorArgument;
        *error = "The mail destination options are missing.";
        return false;
    }
    *delivery = MailDelivery{};
    delivery->message.to = AddressedText(options->toList);
    delivery->message.cc = AddressedText(options->ccList);
    delivery->message.subject = AddressedText(options->subject);
    delivery->message.text = AddressedText(options->message);

    std::string format(record.formatDll, strnlen(record.formatDll, sizeof record.formatDll));
    std::string suffix = ExportFileSuffix(format, record.formatType);
    if (suffix == ".html") {
        // An HTML export attaches its index file under the name the HTML
        // record gives, with its charts beside it.
        auto* html = static_cast<const HtmlOptions*>(ResolveAddress(record.formatOptions));
        std::string index = html ? AddressedText(html->fileName) : std::string();
        delivery->fileName = AttachmentName(index.empty() ? "index" : index, suffix);
    } else {
        delivery->fileName = AttachmentName(reportPath, suffix);
    }

    if (!ReadMailServerSettings(&delivery->server, error)) {
        *code = kErrorMailSettings;
        return false;
    }
    if (!CheckMailMessage(delivery->message, delivery->server.from, error)) {
        *code = kErrorArgument;
        return false;
    }
    return true;
}

MailStaging::~MailStaging() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool MailStaging::Create(std::string* error) {
    std::string templ = platform::TempDirectory() + "qvnmailXXXXXX";
    if (!mkdtemp(templ.data())) {
        *error = "Cannot create a folder for the mail's files in " + platform::TempDirectory() + ": " +
                 std::strerror(errno);
        return false;
    }
    path = templ;
    return true;
}

std::vector<std::string> MailStaging::Files(const std::string& mainFile) const {
    std::vector<std::string> others;
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::string name = entry.path().filename().string();
        (name == mainFile ? files : others).push_back(path + "/" + name);
    }
    std::sort(others.begin(), others.end());
    files.insert(files.end(), others.begin(), others.end());
    return files;
}

bool SendReportMail(const MailDelivery& delivery, const std::vector<std::string>& files,
                    const std::atomic<bool>& cancel, std::string* error) {
    InitialiseCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        *error = "The mail cannot be sent: libcurl did not start.";
        return false;
    }
    CURL* c = curl.get();
    const MailServerSettings& server = delivery.server;
    const MailMessage& message = delivery.message;
    bool login = !server.user.empty();

    CurlList recipients;
    std::vector<std::string> toItems = SplitRecipients(message.to);
    std::vector<std::string> ccItems = SplitRecipients(message.cc);
    for (const auto* items : {&toItems, &ccItems})
        for (const std::string& item : *items) recipients.Add("<" + EnvelopeAddress(item) + ">");
    std::string mailFrom = "<" + EnvelopeAddress(server.from) + ">";

    CurlList headers;
    headers.Add("Date: " + MailDate(time(nullptr)));
    headers.Add("From: " + server.from);
    if (!toItems.empty()) headers.Add("To: " + AddressHeader(toItems));
    if (!ccItems.empty()) headers.Add("Cc: " + AddressHeader(ccItems));
    headers.Add("Subject: " + EncodeHeaderText(message.subject));
    headers.Add("Message-ID: " + MessageId(server.from));

    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(c), curl_mime_free);
    std::string body = MailBodyText(message.text);
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_data(part, body.data(), body.size());
    curl_mime_type(part, "text/plain; charset=UTF-8");
    curl_mime_encoder(part, "quoted-printable");
    for (const std::string& file : files) {
        part = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(part, file.c_str()) != CURLE_OK) {
            *error = "Cannot attach the export file " + file + ".";
            return false;
        }
        std::string name = file.substr(file.find_last_of('/') + 1);
        curl_mime_type(part, AttachmentType(name).c_str());
        curl_mime_encoder(part, "base64");
    }

    char curlText[CURL_ERROR_SIZE] = {};
    SmtpTrace trace;
    curl_easy_setopt(c, CURLOPT_URL, server.server.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A login goes over TLS only; a mail without one takes STARTTLS when
    // the server offers it (smtps:// is TLS from the start either way).
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, server.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlText);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kAnswerSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kAnswerSeconds);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &cancel);
    // The trace replaces curl's own verbose output: only the verbs and
    // the server's replies are kept, never what a login sends.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, TraceSmtp);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &trace);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return true;
    *error = rc == CURLE_ABORTED_BY_CALLBACK && cancel ? "The report was cancelled."
                                                       : ErrorText(rc, trace, curlText, delivery);
    return false;
}

}  // namespace reportengine
