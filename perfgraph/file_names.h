// The check that a name typed by a user or stored in a job (job name,
// report file, data file) is a plain file name, so that joining it to one
// of the program's directories cannot reach outside that directory.
#pragma once

#include <string>

// True when `name` is not empty, is not "." or "..", and holds no '/', no
// '\' (which users type as a separator too) and no zero byte.
bool IsPlainFileName(const std::string& name);
