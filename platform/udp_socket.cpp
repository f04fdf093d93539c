// UDP sockets and the readiness loop over POSIX sockets, poll and eventfd.
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/service_control.h"

namespace platform {

int WsaErrorFromErrno(int error) {
    switch (error) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    // EWOULDBLOCK has the same value as EAGAIN on Linux, so a case of its own would be a duplicate
    // label.
    case EAGAIN: return WSAEWOULDBLOCK;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return error;
    }
}

int CreateDatagramSocket(int* error) {
    // Setting both flags at creation leaves no moment in which another thread's fork and exec
    // could inherit the descriptor.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 && error) *error = WsaErrorFromErrno(errno);
    return fd;
}

bool BindAnyAddress(int socket, uint16_t port, int* error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the kernel pick a free port, which BoundPort then reports.
    address.sin_port = htons(port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (error) *error = WsaErrorFromErrno(errno);
    return false;
}

int SetReceiveBuffer(int socket, int bytes) {
    // SO_RCVBUFFORCE passes net.core.rmem_max for a process with
    // CAP_NET_ADMIN (a service run by the system has it); otherwise the
    // kernel caps SO_RCVBUF at rmem_max.
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    // The size is read back because the kernel may cap or adjust the request. An uncapped request
    // for 4194304 bytes reads back as 8388608.
    int granted = 0;
    socklen_t length = sizeof granted;
    if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0) return -1;
    return granted;
}

uint16_t BoundPort(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

long ReceiveDatagram(int socket, char* buffer, size_t size, SenderAddress* sender, int* error) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // With MSG_TRUNC a 1025-byte datagram returns 1025 even if `size` is 1024. A result of 0 is an
    // empty datagram, not an end of stream, so only negative values are errors.
    ssize_t n = ::recvfrom(socket, buffer, size, MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
        if (error) *error = WsaErrorFromErrno(errno);
        return -1;
    }
    if (sender) {
        std::memcpy(sender->octets, &from.sin_addr.s_addr, 4);
        sender->port = ntohs(from.sin_port);
    }
    return static_cast<long>(n);
}

// The headers point into `pieces` and `senders`, and the pieces point into `bytes`. None of these
// vectors may be resized once the constructor has linked them, or the kernel would write through
// dangling pointers.
struct DatagramBatch::Slots {
    size_t size = 0;
    std::vector<char> bytes;
    std::vector<iovec> pieces;
    std::vector<sockaddr_in> senders;
    std::vector<mmsghdr> headers;
};

DatagramBatch::DatagramBatch(size_t count, size_t size) : slots_(std::make_unique<Slots>()) {
    Slots& s = *slots_;
    s.size = size;
    // All vectors get their final size before any address is taken from them below.
    s.bytes.resize(count * size);
    s.pieces.resize(count);
    s.senders.resize(count);
    s.headers.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Slot i owns the bytes from i * size on: with a size of 1024, slot 2 starts at offset
        // 2048.
        s.pieces[i] = {s.bytes.data() + i * size, size};
        s.headers[i].msg_hdr.msg_iov = &s.pieces[i];
        s.headers[i].msg_hdr.msg_iovlen = 1;
        s.headers[i].msg_hdr.msg_name = &s.senders[i];
    }
}

// Defined here because unique_ptr can delete Slots only where the type is complete.
DatagramBatch::~DatagramBatch() = default;

int DatagramBatch::Receive(int socket, int* error) {
    Slots& s = *slots_;
    for (size_t i = 0; i < s.headers.size(); ++i) {
        // The kernel overwrites these fields on each receive. The name length is also an input,
        // the room available for the address, so it has to be restored before the next call.
        s.headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        s.headers[i].msg_hdr.msg_flags = 0;
        s.headers[i].msg_len = 0;
    }
    // MSG_TRUNC: each length is the datagram's full length, also when cut.
    int n = ::recvmmsg(socket, s.headers.data(), static_cast<unsigned>(s.headers.size()),
                       MSG_DONTWAIT | MSG_TRUNC, nullptr);
    // Zero datagrams are reported as an empty queue, so a caller sees either -1 or a count of at
    // least 1.
    if (n <= 0) {
        if (error) *error = WsaErrorFromErrno(n < 0 ? errno : EAGAIN);
        return -1;
    }
    return n;
}

// `i` must be below the count the last Receive returned; the next Receive reuses the same bytes.
char* DatagramBatch::Data(int i) { return slots_->bytes.data() + static_cast<size_t>(i) * slots_->size; }

// With a size of 1024, a cut datagram with a recorded length of 1024 gives 1025, while a recorded
// 1500 is passed on unchanged. Comparing the result with the size is thus enough to detect a cut.
long DatagramBatch::Length(int i) const {
    const mmsghdr& h = slots_->headers[static_cast<size_t>(i)];
    // A cut datagram whose full length the kernel did not give still
    // counts as longer than the buffer.
    if ((h.msg_hdr.msg_flags & MSG_TRUNC) && h.msg_len <= slots_->size)
        return static_cast<long>(slots_->size) + 1;
    return static_cast<long>(h.msg_len);
}

SenderAddress DatagramBatch::Sender(int i) const {
    SenderAddress sender;
    const sockaddr_in& from = slots_->senders[static_cast<size_t>(i)];
    std::memcpy(sender.octets, &from.sin_addr.s_addr, 4);
    sender.port = ntohs(from.sin_port);
    return sender;
}

void CloseSocket(int socket) {
    // The check lets callers pass on the -1 of a failed CreateDatagramSocket.
    if (socket >= 0) ::close(socket);
}

// A failure here is not reported until Watch, which returns false without a wake descriptor.
ReadinessLoop::ReadinessLoop() { wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

ReadinessLoop::~ReadinessLoop() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool ReadinessLoop::Watch(int fd, std::function<void()> onReadable) {
    if (wakeFd_ < 0 || fd < 0) return false;
    // The descriptor stays the caller's to close, and a second Watch replaces the first. Run reads
    // these members without a lock, so they must be set before Run starts on another thread.
    fd_ = fd;
    onReadable_ = std::move(onReadable);
    return true;
}

int ReadinessLoop::Run() {
    for (;;) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
        // Without a watched descriptor only the wake descriptor is polled. The timeout of -1 waits
        // indefinitely.
        int n = ::poll(fds, fd_ >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        // Quit wins over waiting data. The counter is never read back to zero, so a Quit before
        // Run also counts, and a later Run returns at once.
        if (fds[0].revents) return 0;
        // A closed descriptor would make each poll return immediately, so going on would spin.
        if (fds[1].revents & POLLNVAL) return 0;
        // poll reports the descriptor again while data remains, so the callback need not drain the
        // queue.
        if (fds[1].revents & POLLIN) {
            // A Quit that arrives during the suspension takes effect only after the callback below
            // has run.
            SuspensionPoint();
            onReadable_();
        } else if (fds[1].revents & POLLERR) {
            // A pending socket error without data: taking it clears it.
            int pending = 0;
            socklen_t length = sizeof pending;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &length);
        }
    }
}

void ReadinessLoop::Quit() {
    // An eventfd takes exactly eight bytes and adds them to its counter, so repeated calls do no
    // harm.
    uint64_t one = 1;
    ssize_t written = ::write(wakeFd_, &one, sizeof one);
    (void)written;
}

}  // namespace platform
