// Datagram sockets on loopback: cut datagrams are told apart, the sender is
// given, and the readiness loop ends on request and honours suspension.
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/service_control.h"

namespace platform {
namespace {

// Sends `bytes` from a fresh socket to 127.0.0.1:port; returns the sender's port.
uint16_t SendTo(uint16_t port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
    // The port is asked for after sending, because it is sendto that binds the fresh socket to a
    // free port.
    sockaddr_in self{};
    socklen_t length = sizeof self;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length);
    ::close(fd);
    return ntohs(self.sin_port);
}

// A socket on a port the kernel picked, closed at the end of the scope. The constructor uses
// EXPECT because gtest's fatal assertions cannot be used in constructors.
struct BoundSocket {
    BoundSocket() {
        int error = 0;
        fd = CreateDatagramSocket(&error);
        EXPECT_GE(fd, 0) << error;
        EXPECT_TRUE(BindAnyAddress(fd, 0, &error)) << error;
        port = BoundPort(fd);
    }
    ~BoundSocket() { CloseSocket(fd); }
    int fd = -1;
    uint16_t port = 0;
};

// Polls the non-blocking socket for up to 200 * 10 ms = 2 s. Any error other than an empty queue
// ends the wait at once. `error` must not be null, since it is read here.
long ReceiveWhenThere(int fd, char* buffer, size_t size, SenderAddress* sender, int* error) {
    for (int i = 0; i < 200; ++i) {
        long n = ReceiveDatagram(fd, buffer, size, sender, error);
        if (n >= 0 || *error != WSAEWOULDBLOCK) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

TEST(UdpSocketTest, ReceiveGivesFullLengthAndSender) {
    BoundSocket s;
    // The lengths are an empty datagram, an exact fit, one byte too many, and the largest UDP
    // payload over IPv4: 65535 - 20 (IP header) - 8 (UDP header) = 65507.
    struct Row { size_t length; } rows[] = {{0}, {1024}, {1025}, {65507}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        uint16_t from = SendTo(s.port, std::string(row.length, 'x'));
        char buffer[1024];
        SenderAddress sender;
        int error = 0;
        long n = ReceiveWhenThere(s.fd, buffer, sizeof buffer, &sender, &error);
        EXPECT_EQ(n, static_cast<long>(row.length));
        EXPECT_EQ(sender.octets[0], 127);
        EXPECT_EQ(sender.octets[3], 1);
        EXPECT_EQ(sender.port, from);
    }
}

TEST(UdpSocketTest, EmptyQueueAndBusyPortGiveSocketNumbers) {
    BoundSocket s;
    char buffer[16];
    int error = 0;
    // A null sender is accepted when the caller does not need the address.
    EXPECT_EQ(ReceiveDatagram(s.fd, buffer, sizeof buffer, nullptr, &error), -1);
    EXPECT_EQ(error, WSAEWOULDBLOCK);

    int other = CreateDatagramSocket(&error);
    // The first socket still holds the port and neither one sets SO_REUSEADDR, so the second bind
    // is refused.
    EXPECT_FALSE(BindAnyAddress(other, s.port, &error));
    EXPECT_EQ(error, WSAEADDRINUSE);
    CloseSocket(other);
    EXPECT_EQ(WsaErrorFromErrno(EFAULT), WSAEFAULT);
    EXPECT_EQ(WsaErrorFromErrno(EDOM), EDOM);  // no socket number: kept
}

TEST(DatagramBatchTest, ReceivesWhatWaitsUpToItsCountInOrder) {
    BoundSocket s;
    // Room for three, while four datagrams are sent below, so one must stay behind for the next
    // call.
    DatagramBatch batch(3, 1024);
    int error = 0;
    EXPECT_EQ(batch.Receive(s.fd, &error), -1);
    EXPECT_EQ(error, WSAEWOULDBLOCK);
    const std::string sent[] = {"", std::string(1024, 'a'), std::string(1025, 'b'), "fourth"};
    // Ends up as the port of the last datagram sent, which is compared once "fourth" has been
    // received.
    uint16_t from = 0;
    for (const std::string& bytes : sent) from = SendTo(s.port, bytes);
    int n = -1;
    // A failed receive leaves n at -1 and tries again after 10 ms; the first success ends the
    // loop.
    for (int i = 0; i < 200 && n < 3; ++i) {
        n = batch.Receive(s.fd, &error);
        if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        else ASSERT_EQ(n, 3);  // all four wait once the first is there
    }
    ASSERT_EQ(n, 3);
    EXPECT_EQ(batch.Length(0), 0);
    EXPECT_EQ(batch.Length(1), 1024);
    EXPECT_EQ(std::string(batch.Data(1), 1024), sent[1]);
    EXPECT_EQ(batch.Length(2), 1025);  // cut: the first 1024 bytes are there
    EXPECT_EQ(std::string(batch.Data(2), 1024), std::string(1024, 'b'));
    EXPECT_EQ(batch.Sender(2).octets[0], 127);
    EXPECT_EQ(batch.Sender(2).octets[3], 1);
    // The remaining datagram lands in slot 0, which held the empty one before. Its length must now
    // be 6, so nothing of the earlier batch may linger.
    ASSERT_EQ(batch.Receive(s.fd, &error), 1);
    EXPECT_EQ(std::string(batch.Data(0), static_cast<size_t>(batch.Length(0))), "fourth");
    EXPECT_EQ(batch.Sender(0).port, from);
    EXPECT_EQ(batch.Receive(s.fd, &error), -1);
    EXPECT_EQ(error, WSAEWOULDBLOCK);
}

TEST(UdpSocketTest, ReceiveBufferGrowsBeyondDefault) {
    BoundSocket s;
    // The kernel raises a request for 0 bytes to its minimum. The larger request therefore gives
    // more even where the system limit caps it below 4 MiB.
    int before = SetReceiveBuffer(s.fd, 0);
    int granted = SetReceiveBuffer(s.fd, 4 * 1024 * 1024);
    EXPECT_GT(granted, before);
}

TEST(ReadinessLoopTest, CallsBackPerDatagramAndQuitsFromCallback) {
    BoundSocket s;
    ReadinessLoop loop;
    int seen = 0;
    ASSERT_TRUE(loop.Watch(s.fd, [&] {
        char buffer[64];
        int error = 0;
        // A failed receive is not counted, because the && stops before the increment.
        if (ReceiveDatagram(s.fd, buffer, sizeof buffer, nullptr, &error) >= 0 && ++seen == 3)
            loop.Quit();
    }));
    // All three are queued before Run starts, so no second thread is needed. Each callback takes
    // one, and the loop has to come back for the others.
    for (int i = 0; i < 3; ++i) SendTo(s.port, "m");
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(seen, 3);
}

TEST(ReadinessLoopTest, SuspendedWorkerHandlesNothingUntilResumed) {
    BoundSocket s;
    ReadinessLoop loop;
    // Atomic because the worker counts while the test thread reads.
    std::atomic<int> seen{0};
    ManualEvent ended;
    ASSERT_TRUE(loop.Watch(s.fd, [&] {
        char buffer[64];
        int error = 0;
        if (ReceiveDatagram(s.fd, buffer, sizeof buffer, nullptr, &error) >= 0) ++seen;
    }));
    SuspendableThread worker;
    // Suspending before the start ensures that no callback slips through first.
    worker.Suspend();
    ASSERT_TRUE(worker.Start([&] {
        loop.Run();
        ended.Set();
    }));
    for (int i = 0; i < 5; ++i) SendTo(s.port, "m");
    // Gives a worker that ignored the suspension time to show itself by counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(seen, 0);
    worker.Resume();
    // Waits up to 300 * 10 ms = 3 s, but ends as soon as all five have been counted. They stayed
    // in the socket's queue during the suspension.
    for (int i = 0; i < 300 && seen < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(seen, 5);
    // By now the worker finds no more data and waits in poll, so this also checks that Quit wakes
    // it from another thread.
    loop.Quit();
    // Run must have returned before `loop` and the socket, which the worker uses by reference, go
    // out of scope.
    ended.Wait();
}

}  // namespace
}  // namespace platform
