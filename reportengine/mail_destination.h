// The mail destination of an export ("uxdmapi.dll"): the user's mail server
// settings in the registry, the report mail an export record describes, a
// private folder for the export files of one mail, and sending the mail
// over SMTP with libcurl, the export files attached.
//
// The settings are the values of HKEY_CURRENT_USER\Software\Keldane\Quorvane\Mail:
//   Server    smtp://host:port (STARTTLS when the server offers it) or
//             smtps://host:port (TLS from the start)
//   From      the sender, "a@example.com" or "Name <a@example.com>"
//   User      the login, when the server wants one (optional)
//   Password  its password (optional); a secret: it is never put into a
//             message, and it is only used from a user hive that no one but
//             its owner can read, and only sent over TLS.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "reportengine/engine_records.h"
#include "reportengine/mail_message.h"

namespace reportengine {

constexpr char kMailDestinationModule[] = "uxdmapi.dll";
constexpr char kMailSettingsKey[] = "Software\\Keldane\\Quorvane\\Mail";

struct MailServerSettings {
    std::string server;     // "Server"
    std::string from;       // "From"
    std::string user;       // "User", empty: no login
    std::string password;   // "Password"
};

// Reads the mail server settings of the user hive. False with a text that
// says what to set when "Server" or "From" is missing, "Server" is no smtp
// or smtps URL, a value holds a line break, or a "Password" lies in a
// hive file that others than its owner can read.
bool ReadMailServerSettings(MailServerSettings* settings, std::string* error);

// "scheme://host:port" of a server URL, without any login it may carry, to
// name the server in messages; empty when the URL is no smtp or smtps URL
// with a host.
std::string ServerName(const std::string& url);

// One report mail ready to send.
struct MailDelivery {
    MailServerSettings server;
    MailMessage message;
    std::string fileName;   // the export's main file: "qvnstatdaily.pdf", "index.html"
};

// Fills `delivery` from an export record whose destination is the mail
// (recipients, subject and text from its MailOptions), the report's path
// (the attachment is named after it) and the user's mail settings. False
// with *code and *error: kErrorArgument for a missing or unusable record or
// message (a line break in To, CC or Subject is refused here, before
// anything runs), kErrorMailSettings when the settings are missing or
// unusable. Call it on one thread at a time (it initialises libcurl once).
bool PrepareMailDelivery(const ExportRecord& record, const std::string& reportPath, MailDelivery* delivery,
                         int16_t* code, std::string* error);

// A private folder in $TMPDIR for the export files of one mail: the files
// are written there, attached, and removed with the folder when the object
// goes, so a mail leaves no export file behind, whole or half-written.
class MailStaging {
public:
    MailStaging() = default;
    MailStaging(const MailStaging&) = delete;
    MailStaging& operator=(const MailStaging&) = delete;
    ~MailStaging();

    // Makes the folder; false with the reason in *error.
    bool Create(std::string* error);
    // The folder, empty before Create.
    const std::string& Path() const { return path; }
    // The files in it: `mainFile` first, the others (an HTML export's
    // charts) in name order.
    std::vector<std::string> Files(const std::string& mainFile) const;

private:
    std::string path;
};

// Sends the mail with the files attached and waits for the server's
// answer (bounded: 30 s to connect, 60 s for any answer or stalled
// transfer). False with the reason in *error, the server's refusal
// included: no connection, the sender, a recipient, the login or the
// message refused. The password never appears in it. A set `cancel` stops
// the sending; the result is then false.
bool SendReportMail(const MailDelivery& delivery, const std::vector<std::string>& files,
                    const std::atomic<bool>& cancel, std::string* error);

}  // namespace reportengine
