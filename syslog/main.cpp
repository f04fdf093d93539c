// QVNSyslog: the syslog receiver. Reads the command line and runs the entry.
#include "syslog/shell.h"

int main(int argc, char** argv) {
    return qvnsyslog::SyslogEntry(qvnsyslog::CommandLineText(argc, argv));
}
