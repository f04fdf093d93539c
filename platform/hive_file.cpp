// Registry hives as .reg text files: parsing and formatting, and the
// locked, atomic read-change-write cycle of a hive file.
#include "platform/hive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

#include "platform/text.h"

namespace platform {
namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
// Accepted when reading only: Format() writes kHeader, so a hive with this header gets the newer
// one at its next rewrite.
const char kOldHeader[] = "REGEDIT4";
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
// Hex data lines are wrapped before they pass this column, as the registry
// editor does, with a '\' at the end and two blanks on the next line.
constexpr size_t kWrapColumn = 77;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }


// True when `path` is `ancestor` or lies below it (letter case ignored).
bool IsSelfOrBelow(const std::string& path, const std::string& ancestor) {
    if (path.size() == ancestor.size()) return EqualsNoCase(path, ancestor);
    // The backslash test keeps out siblings that share a prefix: below "HKLM\App", "HKLM\App\X"
    // matches but "HKLM\Apple" does not.
    return path.size() > ancestor.size() && path[ancestor.size()] == '\\' &&
           CompareNoCaseN(path.c_str(), ancestor.c_str(), ancestor.size()) == 0;
}

// UTF-16LE (after its byte-order mark) to UTF-8; unpaired surrogates become
// U+FFFD.
std::string Utf16ToUtf8(const std::string& in) {
    std::string out;
    // Reads the low byte first and touches in[i + 1], so callers check the bounds beforehand.
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(in[i]) |
                                     (static_cast<unsigned char>(in[i + 1]) << 8));
    };
    // Starts at 2 to step over the byte-order mark; a lone last byte of an odd-sized input is
    // ignored.
    for (size_t i = 2; i + 1 < in.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < in.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // The size of the code point decides between one and four bytes, with six bits in each
        // byte after the first. U+00E9 takes two: 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads a quoted text starting at s[pos] == '"'; on success `pos` is just
// past the closing quote. Only \\ and \" are escapes; any other backslash
// stands for itself.
bool ReadQuoted(const std::string& s, size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"') return false;
    out.clear();
    for (size_t i = pos + 1; i < s.size(); ++i) {
        char c = s[i];
        // A \" pair never closes the text, so a quoted text whose last backslash is not doubled,
        // such as "C:\", counts as unterminated.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
        } else if (c == '"') {
            pos = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    // No closing quote was found: `pos` is unchanged, but `out` may already hold part of the text.
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = FoldCase(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "41,00, 2a" (blanks allowed around the commas) into bytes.
bool ParseHexBytes(const std::string& text, std::string& out) {
    out.clear();
    std::string t = Trim(text);
    // No digits at all is valid data of zero bytes, as in "hex:".
    if (t.empty()) return true;
    size_t i = 0;
    for (;;) {
        while (i < t.size() && IsBlank(t[i])) ++i;
        // Running off the end yields -1, the same as a character that is no hex digit, so both
        // cases share the tests below.
        int hi = i < t.size() ? HexDigit(t[i]) : -1;
        int lo = i + 1 < t.size() ? HexDigit(t[i + 1]) : -1;
        if (hi < 0) return false;
        if (lo < 0) {  // a single digit: "a" is 0a
            out += static_cast<char>(hi);
            i += 1;
        } else {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        while (i < t.size() && IsBlank(t[i])) ++i;
        if (i == t.size()) return true;
        // After one or two digits only a comma may follow: "41,0, 2a" gives 41 00 2a, while "414"
        // fails at its third digit. Bytes parsed before a failure stay in `out`.
        if (t[i] != ',') return false;
        ++i;
        while (i < t.size() && IsBlank(t[i])) ++i;
        if (i == t.size()) return true;  // a trailing comma is harmless
    }
}

// The data part of a value line, after '='. False when it does not parse.
bool ParseData(const std::string& text, RegValue& value) {
    std::string t = Trim(text);
    if (!t.empty() && t[0] == '"') {
        size_t pos = 0;
        std::string s;
        // Only blanks may follow the closing quote; other text there rejects the whole line.
        if (!ReadQuoted(t, pos, s) || !Trim(t.substr(pos)).empty()) return false;
        value.type = kRegSz;
        value.data = s;
        // The data holds the stored bytes, terminating zero included: "ab" becomes 61 62 00.
        // HasStringForm() relies on that zero when the value is written again.
        value.data += '\0';
        return true;
    }
    if (CompareNoCaseN(t.c_str(), "dword:", 6) == 0) {
        std::string digits = t.substr(6);
        // Eight hex digits fill 32 bits, so this limit keeps `v` from overflowing.
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value.type = kRegDword;
        value.data.assign(4, '\0');
        // Stored low byte first, whatever the machine's own byte order: dword:0000012c becomes 2c
        // 01 00 00.
        for (int i = 0; i < 4; ++i) value.data[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return true;
    }
    if (CompareNoCaseN(t.c_str(), "hex:", 4) == 0) {
        value.type = kRegBinary;
        return ParseHexBytes(t.substr(4), value.data);
    }
    if (CompareNoCaseN(t.c_str(), "hex(", 4) == 0) {
        size_t close = t.find(')');
        // The type takes one to eight hex digits, so the ')' lies at index 5 to 12. In
        // "hex(7):41,00" it is at 5, the type is 7 and the bytes start at close + 2 = 7.
        if (close == std::string::npos || close == 4 || close > 12 || close + 1 >= t.size() ||
            t[close + 1] != ':')
            return false;
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            int d = HexDigit(t[i]);
            if (d < 0) return false;
            type = type * 16 + static_cast<uint32_t>(d);
        }
        value.type = type;
        return ParseHexBytes(t.substr(close + 2), value.data);
    }
    return false;
}

// The reverse of ReadQuoted(): backslashes and quotes are doubled up with a backslash, so C:\a is
// written as "C:\\a" and reads back unchanged.
std::string EscapeQuoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A REG_SZ can be written as "text" when its bytes are a text plus exactly
// one terminating zero, and the text fits on one line.
bool HasStringForm(const RegValue& v) {
    if (v.type != kRegSz || v.data.empty() || v.data.back() != '\0') return false;
    // The loop stops short of the terminating zero. An inner zero or a line break sends the value
    // to the hex form, which keeps all its bytes.
    for (size_t i = 0; i + 1 < v.data.size(); ++i) {
        char c = v.data[i];
        if (c == '\0' || c == '\n' || c == '\r') return false;
    }
    return true;
}

}  // namespace

// Picks the most readable form that loses no bytes. `column` is the width already used on the line
// by the name and '='; 0 turns wrapping off.
std::string FormatValueData(const RegValue& value, size_t column) {
    if (HasStringForm(value)) return EscapeQuoted(value.data.substr(0, value.data.size() - 1));
    // A REG_DWORD of another length goes on to the hex(4) form, so its odd bytes survive.
    if (value.type == kRegDword && value.data.size() == 4) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
        return Format("dword:%08x", v);
    }
    std::string out = value.type == kRegBinary ? "hex:" : Format("hex(%x):", value.type);
    size_t col = column + out.size();
    for (size_t i = 0; i < value.data.size(); ++i) {
        std::string byte = Format("%02x", static_cast<unsigned char>(value.data[i]));
        if (i + 1 < value.data.size()) byte += ',';
        // With a head of 4 characters, "hex:" brings the column to 8, and 23 pieces of "xx," fill
        // it to exactly 77. The next byte moves to a new line, which starts at column 2. Parse()
        // joins such lines again.
        if (column > 0 && col + byte.size() > kWrapColumn) {
            out += "\\\n  ";
            col = 2;
        }
        out += byte;
        col += byte.size();
    }
    return out;
}

// Does not stop at a malformed line: it is kept in badLines with its number and raw text, and
// deletion lines go to a list of their own. The caller decides what to do with both.
Hive Hive::Parse(const std::string& input) {
    std::string text = input;
    // The byte-order mark selects the decoding: FF FE means UTF-16LE, EF BB BF is cut off, and
    // without a mark the bytes are taken as they are.
    if (text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE') {
        text = Utf16ToUtf8(text);
    } else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }

    std::vector<std::string> lines = SplitLines(text);

    Hive hive;
    RegKey* current = nullptr;       // the section the value lines belong to
    std::string currentPath;         // its path, also for a "[-...]" section
    bool inDeletedKey = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Counted from one and taken before lines are joined, so a wrapped value is reported at
        // its first line.
        int lineNumber = static_cast<int>(i) + 1;
        std::string raw = lines[i];
        std::string line = Trim(raw);
        // A value line ending in '\' goes on over the next lines.
        while (!line.empty() && line.back() == '\\' && line[0] != '[' && i + 1 < lines.size() &&
               FindNoCase(line, "=hex") != std::string::npos) {
            // The '\' has to go before joining, or it would end up among the hex bytes. `raw`
            // keeps the original lines for reports.
            line.pop_back();
            ++i;
            raw += "\n" + lines[i];
            line += Trim(lines[i]);
        }
        // Comment lines are not stored in the hive, so they are gone once it is formatted and
        // written back.
        if (line.empty() || line[0] == ';') continue;
        if (line == kHeader || line == kOldHeader) continue;

        if (line[0] == '[') {
            // Cleared before the header is checked. With an empty path, value lines below a
            // malformed header become bad lines instead of landing in the previous section.
            current = nullptr;
            currentPath.clear();
            inDeletedKey = false;
            if (line.back() != ']') {
                hive.badLines.push_back({lineNumber, raw});
                continue;
            }
            std::string path = line.substr(1, line.size() - 2);
            bool deletion = !path.empty() && path[0] == '-';
            if (deletion) path.erase(0, 1);
            // Rejects a path with an empty component: a '\' at either end or two in a row.
            bool valid = !path.empty() && path.front() != '\\' && path.back() != '\\' &&
                         path.find("\\\\") == std::string::npos;
            if (!valid) {
                hive.badLines.push_back({lineNumber, raw});
                continue;
            }
            if (deletion) {
                hive.deletions.push_back({lineNumber, raw, path, "", true});
                // The path stays known so that a "name"=- line below is still recorded as a
                // deletion; inDeletedKey turns away values with data.
                currentPath = path;
                inDeletedKey = true;
                continue;
            }
            // A section that appears twice, in whatever letter case, is merged into the first one.
            current = hive.FindKey(path);
            if (!current) {
                hive.keys.push_back({path, {}});
                current = &hive.keys.back();
            }
            currentPath = current->path;
            continue;
        }

        // A value line: "name"=data or @=data.
        RegValue value;
        size_t pos = 0;
        // For '@' the name stays empty, which marks the key's default value; Format() turns it
        // back into '@'.
        if (line[0] == '@') {
            pos = 1;
        } else if (!ReadQuoted(line, pos, value.name)) {
            hive.badLines.push_back({lineNumber, raw});
            continue;
        }
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] != '=' || currentPath.empty()) {
            hive.badLines.push_back({lineNumber, raw});
            continue;
        }
        std::string data = line.substr(pos + 1);
        // Tested ahead of ParseData(), which would refuse a lone "-".
        if (Trim(data) == "-") {
            hive.deletions.push_back({lineNumber, raw, currentPath, value.name, false});
            continue;
        }
        if (inDeletedKey || !ParseData(data, value)) {
            hive.badLines.push_back({lineNumber, raw});
            continue;
        }
        // `current` may have moved when keys grew; find it again by path.
        current = hive.FindKey(currentPath);
        // When a name repeats within a section, the later data wins and the first spelling of the
        // name stays.
        SetValue(*current, value);
    }
    return hive;
}

std::string Hive::Format() const {
    std::string out = kHeader;
    out += "\n\n";
    for (const RegKey& key : keys) {
        out += "[" + key.path + "]\n";
        for (const RegValue& v : key.values) {
            std::string head = v.name.empty() ? "@=" : EscapeQuoted(v.name) + "=";
            // The head's length is passed on as the starting column, so wrapping counts the name
            // as well.
            out += head + FormatValueData(v, head.size()) + "\n";
        }
        out += "\n";
    }
    return out;
}

// The pointer leads into `keys`; inserting or removing a key can make it invalid, so look the key
// up again afterwards.
RegKey* Hive::FindKey(const std::string& path) {
    for (RegKey& k : keys)
        if (EqualsNoCase(k.path, path)) return &k;
    return nullptr;
}

const RegKey* Hive::FindKey(const std::string& path) const {
    for (const RegKey& k : keys)
        if (EqualsNoCase(k.path, path)) return &k;
    return nullptr;
}

// A key also counts as present when only something below it has a section: "HKLM\A\B" alone makes
// "HKLM\A" exist.
bool Hive::HasKey(const std::string& path) const {
    for (const RegKey& k : keys)
        if (IsSelfOrBelow(k.path, path)) return true;
    return false;
}

// Creates missing parents first, by recursion. For "HKLM\A\B" it makes "HKLM\A" if needed, but a
// top-level root is only looked up and gets no section of its own. The returned reference lasts
// until `keys` changes.
RegKey& Hive::CreateKey(const std::string& path) {
    if (RegKey* k = FindKey(path)) return *k;
    size_t slash = path.rfind('\\');
    size_t at = keys.size();
    std::string newPath = path;
    if (slash != std::string::npos) {
        std::string parentPath = path.substr(0, slash);
        bool parentIsTop = parentPath.find('\\') == std::string::npos;
        RegKey* parent = parentIsTop ? FindKey(parentPath) : &CreateKey(parentPath);
        if (parent) {
            // Named after the parent as it is spelt, and placed after the
            // parent's last descendant, so a subtree stays together.
            newPath = parent->path + path.substr(slash);
            // The pointer is turned into an index, and the new name is already built, because the
            // insertion below may move the elements `parent` points to.
            size_t i = static_cast<size_t>(parent - keys.data()) + 1;
            while (i < keys.size() && IsSelfOrBelow(keys[i].path, parent->path)) ++i;
            at = i;
        } else {
            // No section for the root: after the last key below it, if any.
            for (size_t i = 0; i < keys.size(); ++i)
                if (IsSelfOrBelow(keys[i].path, parentPath)) at = i + 1;
        }
    }
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), RegKey{newPath, {}});
    return keys[at];
}

// Unlike CreateKey(), adds just this one section: no parents are made, and the path keeps the
// spelling it was given.
RegKey& Hive::AddKey(const std::string& path) {
    if (RegKey* k = FindKey(path)) return *k;
    size_t at = keys.size();
    std::string ancestor = path;
    // Climbs one component at a time to the nearest ancestor with an entry. For "HKLM\A\B\C" it
    // tries "HKLM\A\B", "HKLM\A", then "HKLM", and inserts after the last match; with no match the
    // key goes to the end.
    for (size_t slash; (slash = ancestor.rfind('\\')) != std::string::npos;) {
        ancestor.resize(slash);
        bool found = false;
        for (size_t i = 0; i < keys.size(); ++i)
            if (IsSelfOrBelow(keys[i].path, ancestor)) {
                at = i + 1;
                found = true;
            }
        if (found) break;
    }
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), RegKey{path, {}});
    return keys[at];
}

// Removes the key with its whole subtree, including when only descendants have sections; false
// means nothing matched.
bool Hive::DeleteKey(const std::string& path) {
    size_t before = keys.size();
    std::erase_if(keys, [&](const RegKey& k) { return IsSelfOrBelow(k.path, path); });
    return keys.size() != before;
}

RegValue* Hive::FindValue(RegKey& key, const std::string& name) {
    for (RegValue& v : key.values)
        if (EqualsNoCase(v.name, name)) return &v;
    return nullptr;
}

// Adding a value may reallocate the list, so pointers from an earlier FindValue() on this key must
// not be used afterwards.
void Hive::SetValue(RegKey& key, const RegValue& value) {
    if (RegValue* v = FindValue(key, value.name)) {
        v->type = value.type;  // the name keeps the case it was created with
        v->data = value.data;
    } else {
        key.values.push_back(value);
    }
}

bool Hive::DeleteValue(RegKey& key, const std::string& name) {
    size_t before = key.values.size();
    std::erase_if(key.values, [&](const RegValue& v) { return EqualsNoCase(v.name, name); });
    return key.values.size() != before;
}

namespace {

// Guards reportedHives, and is held while printing so that reports from two threads do not mix.
std::mutex reportMutex;
std::set<std::string> reportedHives;

// Deletion lines do not belong in a hive: they count as lines that do not
// parse, in line order with the others.
void FoldDeletionsIntoBadLines(Hive& hive) {
    for (const RegDeletion& d : hive.deletions) hive.badLines.push_back({d.line, d.text});
    hive.deletions.clear();
    std::sort(hive.badLines.begin(), hive.badLines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

void ReportBadLinesOnce(const std::string& path, const Hive& hive) {
    if (hive.badLines.empty()) return;
    std::lock_guard<std::mutex> lock(reportMutex);
    // One report per path for the life of the process; bad lines that turn up in the same hive
    // later are not printed. A hive without bad lines returned above and has not used up its turn.
    if (!reportedHives.insert(path).second) return;
    for (const auto& [line, text] : hive.badLines)
        std::fprintf(stderr, "registry: %s:%d: line does not parse, ignored: %s\n", path.c_str(),
                     line, text.c_str());
    std::fflush(stderr);
}

// Reads a whole file; 1 read, 0 missing, -1 cannot be read.
int ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means that a parent in the path is no folder, so the hive cannot exist and counts as
    // missing, not unreadable.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return -1;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return 1;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write() may take fewer bytes than asked, so the loop continues from what was accepted. A
        // result of 0 counts as failure, which rules out looping forever.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Gives "." for a bare name and "/" for a name directly under the root, so the result can be
// opened as it is.
std::string DirectoryPart(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p; true when the folder exists afterwards.
bool MakeDirectories(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = DirectoryPart(dir);
    // "/" and "." are their own parents, and the comparison ends the recursion there.
    if (parent != dir && !MakeDirectories(parent)) return false;
    // EEXIST is accepted because another process may create the folder between the stat and this
    // call.
    return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`,
// with the mode `mode`. False (and nothing changed) on any failure.
bool ReplaceFile(const std::string& path, const std::string& bytes, mode_t mode) {
    // The temporary file lies in the same folder because rename() replaces a file atomically only
    // within one file system.
    std::string templ = path + ".tmp-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file with mode 0600, hence the fchmod. The data is synced before the
    // rename, so that a crash cannot leave the hive's name on contents that never reached the
    // disk.
    bool ok = WriteAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // The close stands first so that it runs even after a failure, and its own error counts as
    // well.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
    // Syncing the folder makes the rename itself durable. Its result is not checked: the hive has
    // already been replaced by then.
    int dfd = ::open(DirectoryPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Copies the hive aside as "<hive>.bad-<yyyymmddHHMMSS>[-n]"; the copy's
// path, or empty on failure.
std::string CopyAside(const std::string& path, const std::string& bytes) {
    time_t now = time(nullptr);
    struct tm fields{};
    localtime_r(&now, &fields);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &fields);
    // The first copy within a second carries the bare time stamp; later ones get -1, -2 and so on
    // up to -999.
    for (int n = 0; n < 1000; ++n) {
        std::string copy = path;
        copy += ".bad-";
        copy += stamp;
        if (n) copy += '-' + std::to_string(n);
        // O_EXCL makes an existing name fail with EEXIST, so an earlier copy is never overwritten.
        int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        if (!ok) {
            ::unlink(copy.c_str());
            return {};
        }
        return copy;
    }
    return {};
}

// A hive that is a symbolic link is read and replaced at the link's
// target, so the link stays.
std::string Resolved(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Given a null buffer, realpath allocates the result with malloc, so it is released with free
    // once copied.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target = real;
    free(real);
    return target;
}

// Holds a flock on a separate lock file for the length of a scope. The hive itself would not do:
// ReplaceFile() puts a new file under its name, and a lock would stay with the old one. An
// exclusive lock creates the lock file; a shared one needs it to exist, and Held() tells whether
// it worked.
class FileLock {
public:
    FileLock(const std::string& path, bool exclusive) {
        fd_ = exclusive ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                        : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        // Waits until the lock is granted; a signal only restarts the wait.
        while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace

Hive LoadHive(const std::string& linkPath, bool* ok) {
    std::string path = Resolved(linkPath);
    std::string bytes;
    int read;
    {
        // Held() is not asked here: without a lock file the read simply goes ahead. Since updates
        // replace the hive by rename, an open finds either the old file or the new one, whole.
        FileLock lock(path + ".lock", false);
        read = ReadWholeFile(path, bytes);
    }
    // A missing hive counts as success and gives an empty Hive; `ok` is false only when the file
    // exists but cannot be read.
    if (ok) *ok = read >= 0;
    if (read <= 0) return {};
    Hive hive = Hive::Parse(bytes);
    FoldDeletionsIntoBadLines(hive);
    ReportBadLinesOnce(path, hive);
    return hive;
}

bool UpdateHiveWith(const std::string& linkPath, bool (*change)(Hive&, void*), void* context) {
    // The lock's name comes from the resolved path, so callers using the link and callers using
    // its target wait for the same lock.
    std::string path = Resolved(linkPath);
    if (path.empty() || !MakeDirectories(DirectoryPart(path))) return false;
    // Held until the function returns. Released any earlier, two updates could start from the same
    // bytes and the later one would undo the other.
    FileLock lock(path + ".lock", true);
    if (!lock.Held()) return false;

    std::string bytes;
    int read = ReadWholeFile(path, bytes);
    if (read < 0) return false;  // never overwrite what could not be read
    mode_t mode = 0644;
    if (read > 0) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
        // Renaming needs write permission on the folder only, so without this check a read-only
        // hive would be replaced all the same.
        if (access(path.c_str(), W_OK) != 0) return false;
    }
    Hive hive = read > 0 ? Hive::Parse(bytes) : Hive{};
    FoldDeletionsIntoBadLines(hive);
    ReportBadLinesOnce(path, hive);
    // A callback that returns false asks for no write: the file stays as it is and the call still
    // succeeds.
    if (!change(hive, context)) return true;

    if (!hive.badLines.empty()) {
        // Format() writes keys and values only, so the bad lines are about to vanish from the
        // hive. The original bytes are saved first, and if that fails the update is given up with
        // the hive untouched.
        std::string copy = CopyAside(path, bytes);
        if (copy.empty()) return false;
        std::fprintf(stderr, "registry: %s: %zu line(s) that do not parse were dropped; "
                     "the hive as it was is kept in %s\n",
                     path.c_str(), hive.badLines.size(), copy.c_str());
        std::fflush(stderr);
    }
    return ReplaceFile(path, hive.Format(), mode);
}

}  // namespace platform
