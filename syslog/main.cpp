// QVNSyslog: the syslog receiver. Reads the command line and runs the entry.
#include "platform/text.h"
#include "syslog/shell.h"

int main(int argc, char** argv) {
    return qvnsyslog::SyslogEntry(platform::CommandLineText(argc, argv));
}
