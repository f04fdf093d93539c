// QVNSyslog: the syslog receiver. Reads the command line and runs the entry.
#include <cstdio>
#include <memory>

#include "guikit/message_box_sink.h"
#include "platform/runtime_folder.h"
#include "platform/standard_options.h"
#include "platform/text.h"
#include "syslog/shell.h"

int main(int argc, char** argv) {
    // --help answers on the terminal, not in the help box that "-help" shows.
    if (platform::AnswerStandardOption(argc, argv, "QVNSyslog", qvnsyslog::kHelpText)) return 0;
    // Qt is used only with a display; sudo and su drop XDG_RUNTIME_DIR.
    std::unique_ptr<platform::PrivateRuntimeFolder> runtime;
    if (guikit::DisplayAvailable()) runtime = std::make_unique<platform::PrivateRuntimeFolder>();
    return qvnsyslog::SyslogEntry(platform::CommandLineText(argc, argv));
}
