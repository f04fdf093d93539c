// Development tool: shows the receiver's window with a few received lines
// and saves a picture of it (for the documentation). Needs a display, e.g.
// xvfb-run -a window_shot docs/qvnsyslog-window.png. Uses the registry of
// QVN_REGISTRY, where it sets a free port and a log folder of its own.
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/udp_socket.h"
#include "syslog/receiver_window.h"
#include "syslog/settings.h"

namespace {

// Sends one datagram to this machine's loopback address. Port and address go into the structure in
// network byte order, hence htons and htonl.
void Send(int port, const std::string& text) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_shot <picture.png> <log folder>\n");
        return 2;
    }
    QApplication app(argc, argv);
    int error = 0;
    // Port 0 makes the system choose a free port. The probe is closed again before the window
    // opens its socket, because the window has to bind that same port.
    int probe = platform::CreateDatagramSocket(&error);
    platform::BindAnyAddress(probe, 0, &error);
    int port = platform::BoundPort(probe);
    platform::CloseSocket(probe);
    {
        // The port and folder must be in the registry before the socket is opened below.
        qvnsyslog::RegistryKey key;
        key.OpenOrCreate(qvnsyslog::kSettingsKey, HKEY_LOCAL_MACHINE);
        key.WriteValue(qvnsyslog::kSyslogPortValue, std::to_string(port).c_str(), REG_SZ);
        key.WriteValue(qvnsyslog::kLogPathValue, argv[2], REG_SZ);
    }
    qvnsyslog::ReceiverMainWindow window;
    window.resize(860, 300);
    window.show();
    if (!qvnsyslog::OpenSyslogSocket(window)) return 1;
    const char* messages[] = {
        "<189>core-sw1: %LINK-3-UPDOWN: Interface Gi0/7, changed state to up",
        "<13>Mar  7 09:05:02 edge-rt2 ospfd: neighbour 10.0.4.1 Full",
        "<12>1 2001-03-07T09:05:04Z ups-3 apcupsd - - - Battery at 97 percent",
        "<134>fw-dmz: accepted tcp 192.168.8.21:52114 -> 10.0.0.25:443",
        "<11>core-sw1: fan tray 2 speed high",
    };
    int sent = 0;
    QTimer sender;
    // The timer ticks every 100 ms: ticks one to five send a message each, the sixth stops the
    // timer, and the picture is taken 300 ms later, about 900 ms after the start. The lambdas
    // capture by reference, which works because main's variables live until app.exec returns.
    QObject::connect(&sender, &QTimer::timeout, [&] {
        // This 5 is the number of entries in `messages` and must change with them.
        if (sent < 5) {
            Send(port, messages[sent++]);
            return;
        }
        sender.stop();
        // The pause lets the last line be received and drawn; the view refreshes about every 33
        // ms.
        QTimer::singleShot(300, [&] {
            bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
            std::fprintf(stderr, saved ? "saved %s\n" : "cannot save %s\n", argv[1]);
            window.Close();
        });
    });
    sender.start(100);
    return app.exec();
}
