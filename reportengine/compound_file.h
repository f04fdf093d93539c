// OLE2 compound files (the container of Excel 5.0 workbooks and Word 97
// documents): named streams in one root storage, laid out by libgsf, the
// GNOME structured-file library, which also places short streams in the
// mini stream the way readers expect.
#pragma once

#include <string>
#include <vector>

namespace reportengine {

struct CompoundStream {
    std::string name;    // "Book", "WordDocument", "1Table", ...
    std::string bytes;
};

// The whole file holding `streams` in its root storage. False with a
// message in *error when the container could not be made.
bool CompoundFileBytes(const std::vector<CompoundStream>& streams, std::string* file, std::string* error);

}  // namespace reportengine
