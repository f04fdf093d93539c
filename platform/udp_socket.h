// UDP datagram sockets for the syslog receiver, and the small readiness loop
// that carries their notifications when there is no window: one socket
// watched, one callback per readable moment, quit from any thread.
// Receive errors are given with the Windows Sockets numbers the receiver's
// log lines show (10040 for a datagram longer than the buffer, 10014 for a
// bad buffer); an errno without such a number is given as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;

// The Windows Sockets number for an errno, or the errno itself when none
// corresponds.
int WsaErrorFromErrno(int error);

// Sender of a datagram: IPv4 address in network order (first octet first)
// and port in host order.
struct SenderAddress {
    uint8_t octets[4] = {0, 0, 0, 0};
    uint16_t port = 0;
};

// An IPv4 datagram socket (close-on-exec, non-blocking). Returns the
// descriptor, or -1 with *error set (Windows Sockets number).
int CreateDatagramSocket(int* error);

// Binds to every local IPv4 address and `port`. False with *error set.
bool BindAnyAddress(int socket, uint16_t port, int* error);

// Asks for a receive queue of `bytes` (beyond net.core.rmem_max when the
// process may, else up to it). Returns the queue size the kernel granted,
// in the kernel's own accounting (twice the payload it plans for), or -1.
int SetReceiveBuffer(int socket, int bytes);

// The port the socket is bound to (host order), 0 when unknown.
uint16_t BoundPort(int socket);

// Receives one datagram into `buffer` (at most `size` bytes, never
// terminated). Returns the datagram's full length, which is larger than
// `size` when it was cut (the caller then has its first `size` bytes), or
// -1 with *error set (Windows Sockets number). Never blocks.
long ReceiveDatagram(int socket, char* buffer, size_t size, SenderAddress* sender, int* error);

// Room for up to `count` datagrams of at most `size` bytes each, received
// together with one call (recvmmsg), so that a busy receiver pays one system
// call per batch instead of one per datagram.
class DatagramBatch {
public:
    DatagramBatch(size_t count, size_t size);
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // Receives what waits on `socket`, up to the batch's count; never blocks.
    // Returns how many datagrams came (at least 1), or -1 with *error set
    // (Windows Sockets number) when not even one could be received, e.g.
    // WSAEWOULDBLOCK on an empty queue.
    int Receive(int socket, int* error);
    // The i-th datagram of the last Receive: its first bytes (at most the
    // batch's size, not terminated), its full length (larger than the size
    // when it was cut) and its sender.
    char* Data(int i);
    long Length(int i) const;
    SenderAddress Sender(int i) const;

private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};

void CloseSocket(int socket);

// Waits for one descriptor to become readable and calls back, until Quit.
// Before each callback the calling thread passes a suspension point
// (service_control.h), so a suspended receiver handles nothing until it is
// resumed; what arrives meanwhile waits in the socket's queue.
class ReadinessLoop {
public:
    ReadinessLoop();
    ~ReadinessLoop();
    ReadinessLoop(const ReadinessLoop&) = delete;
    ReadinessLoop& operator=(const ReadinessLoop&) = delete;

    // Watches `fd`; the callback runs once per wake-up while it is readable.
    // False when the loop could not be set up.
    bool Watch(int fd, std::function<void()> onReadable);
    // Runs until Quit (or the watched descriptor is closed); returns 0.
    int Run();
    // Ends Run after the callback in progress; safe from any thread and
    // from the callback itself.
    void Quit();

private:
    int wakeFd_ = -1;
    int fd_ = -1;
    std::function<void()> onReadable_;
};

}  // namespace platform
