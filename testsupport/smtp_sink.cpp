// Starting, watching and stopping the tests' SMTP server.
#include "testsupport/smtp_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testsupport/test_environment.h"

namespace testsupport {
namespace {

// Available and Start use the same interpreter, so a module found by the one is there for the
// other.
constexpr char kPython[] = "/usr/bin/python3";

// Waits at most `timeoutMs` for the child to end; true when it did.
bool WaitForExit(pid_t pid, int timeoutMs) {
    // waitpid has no time limit of its own, so it is polled every 20 ms without blocking. A
    // negative result, such as no such child, also counts as ended; a positive one has reaped the
    // child.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

bool SmtpSink::Available() {
    if (access(kPython, X_OK) != 0) return false;
    return Run({kPython, "-c", "import aiosmtpd.smtp"}).exitCode == 0;
}

bool SmtpSink::Start(const std::string& mailFolder, std::string* error) {
    folder = mailFolder;
    std::filesystem::create_directories(folder);
    int inPipe[2], outPipe[2];
    // Close-on-exec keeps the original pipe ends out of the server. If it inherited the write end
    // of its own input, it would not see that input close, and the destructor relies on that.
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC)) {
        *error = "pipe failed";
        return false;
    }
    std::string script = SourceDir() + "/testsupport/smtp_sink.py";
    pid = fork();
    if (pid < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The copies made by dup2 do not carry close-on-exec, so they survive execl as standard
        // input and output.
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        execl(kPython, kPython, script.c_str(), folder.c_str(), "120", static_cast<char*>(nullptr));
        // Reached when execl fails. _exit skips the exit handlers and stream buffers copied from
        // the test process.
        _exit(127);
    }
    // With the parent's copy of the output's write end closed, read returns 0 as soon as a failing
    // server exits, instead of the loop waiting out its 15 seconds.
    close(inPipe[0]);
    close(outPipe[1]);
    input = inPipe[1];
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (out.find('\n') == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        pollfd fd = {outPipe[0], POLLIN, 0};
        if (left <= 0 || poll(&fd, 1, left) <= 0) break;
        char buffer[256];
        ssize_t n = read(outPipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(outPipe[0]);
    if (out.rfind("PORT ", 0) != 0) {
        *error = "the SMTP server did not start: \"" + out + "\"";
        return false;
    }
    // "PORT 2525\n" gives 2525: the number starts at offset 5 and stoi stops at the newline.
    port = std::stoi(out.substr(5));
    return true;
}

SmtpSink::~SmtpSink() {
    // No child was started. The check also matters for kill, which takes -1 as all processes it
    // may signal.
    if (pid <= 0) return;
    if (input >= 0) close(input);  // the server ends when its input closes
    if (!WaitForExit(pid, 5000)) {
        kill(pid, SIGKILL);
        WaitForExit(pid, 5000);
    }
}

std::string SmtpSink::Url() const { return "smtp://127.0.0.1:" + std::to_string(port); }

std::string SmtpSink::MailDir(int n) const { return folder + "/mail-" + std::to_string(n); }

// Counts folders from mail-1 up to the first gap: with mail-1, mail-2 and mail-4 the result is 2.
int SmtpSink::MailCount() const {
    int n = 0;
    while (std::filesystem::is_directory(MailDir(n + 1))) ++n;
    return n;
}

bool SmtpSink::WaitForMails(int count, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The count is checked before the deadline, so mails already there succeed even with a timeout
    // of 0.
    while (MailCount() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace testsupport
