// QVNSyslog: the syslog receiver. Reads the command line and runs the entry.
#include <cstdio>
#include <memory>

#include "guikit/message_box_sink.h"
#include "platform/runtime_folder.h"
#include "platform/standard_options.h"
#include "platform/text.h"
#include "syslog/shell.h"

int main(int argc, char** argv) {
    switch (platform::FindStandardOption(argc, argv)) {
    case platform::StandardOption::help:
        // On the terminal, not in the help box that "-help" shows.
        std::fputs(qvnsyslog::kHelpText, stdout);
        return 0;
    case platform::StandardOption::version:
        std::fputs(platform::VersionText("QVNSyslog").c_str(), stdout);
        return 0;
    case platform::StandardOption::none: break;
    }
    // Qt is used only with a display; sudo and su drop XDG_RUNTIME_DIR.
    std::unique_ptr<platform::PrivateRuntimeFolder> runtime;
    if (guikit::DisplayAvailable()) runtime = std::make_unique<platform::PrivateRuntimeFolder>();
    return qvnsyslog::SyslogEntry(platform::CommandLineText(argc, argv));
}
