// A real SMTP server on loopback for the tests of mail: testsupport/smtp_sink.py
// run by Debian's python3 with python3-aiosmtpd. It listens on a free port
// of 127.0.0.1, keeps every mail it accepts as files (see the script for
// their layout) and refuses senders and recipients whose address starts
// with "refused". Every wait on it is bounded.
#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

class SmtpSink {
public:
    SmtpSink() = default;
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;
    // Stops the server and waits for it.
    ~SmtpSink();

    // True when Debian's python3 has aiosmtpd (else tests skip with a message).
    static bool Available();

    // Starts the server, its mails kept in `folder`; waits at most 15 s for
    // its port. False with the reason in *error.
    bool Start(const std::string& folder, std::string* error);

    int Port() const { return port; }
    // "smtp://127.0.0.1:<port>".
    std::string Url() const;
    // The folder of the n-th accepted mail (from 1).
    std::string MailDir(int n) const;
    // The mails accepted so far.
    int MailCount() const;
    // Waits at most `timeoutMs` until `count` mails have arrived.
    bool WaitForMails(int count, int timeoutMs) const;

private:
    std::string folder;
    pid_t pid = -1;
    int input = -1;   // the server's standard input; closing it ends the server
    int port = 0;
};

}  // namespace testsupport
