// Fuzz target of the receiver's line making: the input is a sender address
// (four bytes), a time (four bytes, seconds since 1970) and a datagram.
// The line is made as the receiver makes it (AppendReceivedLine after the
// stamp of the time, the datagram cut as a receive cuts it) and must have
// no line break, start with its stamp and the sender's dotted address,
// carry the datagram's text up to its first zero byte with line breaks as
// spaces, end in one space, and be no longer than those parts allow.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/udp_socket.h"
#include "syslog/listener.h"

namespace {

void Fail(const char* what, const std::string& line) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, line.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    platform::SenderAddress sender;
    std::memcpy(sender.octets, data, 4);
    uint32_t seconds = 0;
    for (int i = 0; i < 4; ++i) seconds = seconds << 8 | data[4 + i];
    const char* datagram = reinterpret_cast<const char*>(data + 8);
    size_t length = size - 8;
    // A receive takes at most kReceiveLimit bytes; a longer datagram is
    // logged cut to one byte less.
    if (length > qvnsyslog::kReceiveLimit) length = qvnsyslog::kReceiveLimit - 1;

    const time_t when = static_cast<time_t>(seconds);
    struct tm local;
    if (!gmtime_r(&when, &local)) std::abort();
    const std::string stamp = qvnsyslog::LineStamp(local);
    if (stamp.size() != 16 || stamp[8] != '\t' || stamp[15] != '\t') Fail("stamp", stamp);

    std::string line;
    qvnsyslog::AppendReceivedLine(line, stamp, sender, datagram, length);

    char address[16];
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", sender.octets[0], sender.octets[1],
                  sender.octets[2], sender.octets[3]);
    const std::string head = stamp + address + " - ";
    std::string text(datagram, strnlen(datagram, length));
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (line != head + text + " ") Fail("line", line);
    if (line.find_first_of("\r\n") != std::string::npos) Fail("line break in the line", line);
    // Stamp, the longest address, " - ", the longest text and the space.
    if (line.size() > 16 + 15 + 3 + qvnsyslog::kReceiveLimit + 1) Fail("line too long", line);

    // The local line form, and the whole-line helper used by tests and tools.
    if (qvnsyslog::FormatReceivedLine(local, sender, std::string(datagram, length)) != head + text + " ")
        Fail("FormatReceivedLine", line);
    return 0;
}
