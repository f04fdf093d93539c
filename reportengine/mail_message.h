// The text rules of a report mail: the recipient lists, the checks that keep
// every value on its own header line and every recipient on its own
// envelope line, the header texts, and the attachment's name and type.
// Pure functions; mail_destination.h sends what they make.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace reportengine {

// What the mail destination record names.
struct MailMessage {
    std::string to;       // recipients, separated by ';' or ','
    std::string cc;       // copy recipients, the same way
    std::string subject;
    std::string text;     // the message text; may hold line breaks
};

// The items of a recipient list, split at ';' and ',', blanks and tabs
// around each item removed, empty items dropped ("a@x; b@y,,c@z" gives
// a@x, b@y and c@z).
std::vector<std::string> SplitRecipients(const std::string& list);

// The address an item names for the SMTP envelope: the text inside its
// angle brackets ("Alice <a@x>" gives "a@x"), else the whole item. Empty
// when there is no usable address: nothing, or blanks, control bytes or
// further angle brackets in the address.
std::string EnvelopeAddress(const std::string& item);

// True when `text` holds a CR, an LF or a NUL byte, any of which would end
// a header line or an SMTP command early.
bool HasLineBreak(const std::string& text);

// Checks a message and its sender before anything is sent: the sender and
// every item of To and CC have an envelope address, To and CC together
// name at least one recipient, and neither the sender, To, CC nor the
// subject holds a line break (such values are refused, never cut or
// mended). True when all holds, else false with the reason in *error.
bool CheckMailMessage(const MailMessage& message, const std::string& from, std::string* error);

// The Subject header's value: the text as it is when it is printable ASCII
// of at most 900 bytes; otherwise RFC 2047 encoded words of its bytes read
// as UTF-8 (a character never split between two words), folded onto lines
// of at most 78 characters.
std::string EncodeHeaderText(const std::string& text);

// A To or Cc header's value: the items joined by ", ", folded after a
// comma before a line would pass 78 characters.
std::string AddressHeader(const std::vector<std::string>& items);

// The Date header's value for the local time of `when`, with English day
// and month names whatever the locale: "Mon, 05 Nov 2001 18:30:00 +0100".
std::string MailDate(time_t when);

// The message text with CR LF line ends (a lone CR or LF becomes CR LF).
std::string MailBodyText(const std::string& text);

// The suffix of the file a format module writes (".pdf", ".html", ".xls",
// ...), empty for a module the engine does not know.
std::string ExportFileSuffix(const std::string& formatModule, uint32_t formatType);

// The attachment's file name: the report definition's base name (the path
// after its last '/', up to its first '.') and the suffix, every control
// byte, '"', '\' and '/' turned into '_'; "report" when the base is empty.
std::string AttachmentName(const std::string& reportPath, const std::string& suffix);

// The MIME type of an attachment, from its file name's suffix;
// "application/octet-stream" for a suffix not known here.
std::string AttachmentType(const std::string& fileName);

}  // namespace reportengine
