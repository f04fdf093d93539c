// What one refresh of the receiver's window costs: the view already holds
// its 10,000 lines and takes a batch of new ones at the top (and paints),
// for batches from one line to more than the view keeps. Run with a display
// (Xvfb) or QT_QPA_PLATFORM=offscreen; prints milliseconds per refresh.
//
//   syslog_view_refresh [rounds]
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "syslog/receiver_window.h"

namespace {

std::vector<std::string> Lines(int first, int count) {
    std::vector<std::string> lines;
    char text[160];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(text, sizeof text,
                      "20010307\t090502\t10.0.0.7 - <13>1 2001-03-07T09:05:02Z edge-rt2 app - - - seq=%010d "
                      "padding padding padding ",
                      i);
        lines.push_back(text);
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    qvnsyslog::ReceiverMainWindow window;
    window.show();
    qvnsyslog::TextView view(window.View());
    int next = 0;
    auto show = [&](int count) {
        std::vector<std::string> texts = Lines(next, count);
        next += count;
        view.ShowAtTop(std::vector<std::string_view>(texts.begin(), texts.end()));
        QApplication::processEvents();
    };
    show(static_cast<int>(qvnsyslog::kViewLineLimit));
    for (int batch : {1, 100, 1000, 5000, 9999, 10000, 20000}) {
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < rounds; ++r) show(batch);
        std::printf("batch %6d lines: %8.2f ms per refresh\n", batch,
                    static_cast<double>(timer.nsecsElapsed()) / 1e6 / rounds);
    }
    return 0;
}
