// Whether a name can be joined to a directory without leaving it.
#include "perfgraph/file_names.h"

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}
