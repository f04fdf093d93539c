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
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 && error) *error = WsaErrorFromErrno(errno);
    return fd;
}

bool BindAnyAddress(int socket, uint16_t port, int* error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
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

void CloseSocket(int socket) {
    if (socket >= 0) ::close(socket);
}

ReadinessLoop::ReadinessLoop() { wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

ReadinessLoop::~ReadinessLoop() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool ReadinessLoop::Watch(int fd, std::function<void()> onReadable) {
    if (wakeFd_ < 0 || fd < 0) return false;
    fd_ = fd;
    onReadable_ = std::move(onReadable);
    return true;
}

int ReadinessLoop::Run() {
    for (;;) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
        int n = ::poll(fds, fd_ >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (fds[0].revents) return 0;
        if (fds[1].revents & POLLNVAL) return 0;
        if (fds[1].revents & POLLIN) {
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
    uint64_t one = 1;
    ssize_t written = ::write(wakeFd_, &one, sizeof one);
    (void)written;
}

}  // namespace platform
