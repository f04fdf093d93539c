// Private-profile (INI) files. The file is kept as its lines; a section
// runs from its "[name]" line to the next section line. Sections that
// appear twice count as one: a key is looked up through each of them in
// file order, a name is listed once, and deleting the section deletes all.
// Lines before the first section, lines without '=' and comment lines
// (';') are kept when the file is rewritten but are never keys.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The section named by a line, or false when it is no section line.
bool SectionName(const std::string& line, std::string* name) {
    std::string t = platform::Trim(line);
    if (t.empty() || t[0] != '[') return false;
    size_t close = t.find(']');
    *name = platform::Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key and value of a "key=value" line; false for other lines.
bool KeyLine(const std::string& line, std::string* key, std::string* value) {
    std::string t = platform::Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = platform::Trim(t.substr(0, eq));
    std::string v = platform::Trim(t.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    *value = v;
    return true;
}

// One section's extent: its header line and the line after its last line.
struct Extent {
    size_t header;
    size_t end;
};

// A name is looked for as a section line reads back: blanks at its ends
// do not count.
std::vector<Extent> SectionsNamed(const std::vector<std::string>& lines, const std::string& given) {
    std::vector<Extent> found;
    const std::string name = platform::Trim(given);
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!SectionName(lines[i], &s)) continue;
        if (!found.empty() && found.back().end == lines.size()) found.back().end = i;
        if (platform::EqualsNoCase(s, name)) found.push_back({i, lines.size()});
    }
    return found;
}

// The line of `key` in the sections, or npos.
size_t FindKeyLine(const std::vector<std::string>& lines, const std::vector<Extent>& sections,
                   const std::string& key, std::string* value = nullptr) {
    std::string k, v;
    for (const Extent& e : sections)
        for (size_t i = e.header + 1; i < e.end; ++i)
            if (KeyLine(lines[i], &k, &v) && platform::EqualsNoCase(k, key)) {
                if (value) *value = v;
                return i;
            }
    return std::string::npos;
}

bool ReadText(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Zero-separated names ended by an extra zero, cut to the buffer: when the
// list does not fit, it ends in two zeros at the buffer's end and size - 2
// is returned.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string all;
    for (const std::string& n : names) {
        all += n;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        if (all.empty()) buffer[1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::vector<std::string> SectionNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    std::string s;
    for (const std::string& line : lines) {
        if (!SectionName(line, &s)) continue;
        bool seen = false;
        for (const std::string& n : names) seen = seen || platform::EqualsNoCase(n, s);
        if (!seen) names.push_back(s);
    }
    return names;
}

// Locks the file itself (the lock follows the file's current inode, since
// writers replace it by rename), lets `change` edit its lines and, when it
// returns true, writes them to a temporary file and renames it over.
//
// A lock won on an inode that a rename has since replaced is let go and
// taken again on the new file. That retry has no count: a busy writer in
// another process can win the new file first many times in a row on a
// loaded machine, and each loss means that writer finished a save, so the
// wait ends when the other writers pause.
template <typename F>
bool RewriteLocked(const std::string& path, F change) {
    int fd = -1;
    for (;;) {
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        int r;
        while ((r = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (r != 0) {
            ::close(fd);
            return false;
        }
        struct stat held, now;
        if (fstat(fd, &held) != 0) {
            ::close(fd);
            return false;
        }
        if (stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            break;
        ::close(fd);
    }
    std::string text;
    char buf[65536];
    bool readOk = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readOk = false;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    struct stat st;
    mode_t mode = fstat(fd, &st) == 0 ? (st.st_mode & 07777) : 0644;
    std::vector<std::string> lines = platform::SplitLines(text);
    bool ok = readOk && access(path.c_str(), W_OK) == 0;
    if (ok && change(lines)) {
        std::string out;
        for (const std::string& line : lines) out += line + "\n";
        std::string templ = path + ".tmp-XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back('\0');
        int tfd = mkostemp(name.data(), O_CLOEXEC);
        ok = tfd >= 0;
        if (ok) {
            size_t done = 0;
            while (ok && done < out.size()) {
                ssize_t n = ::write(tfd, out.data() + done, out.size() - done);
                if (n < 0 && errno == EINTR) continue;
                ok = n > 0;
                if (ok) done += static_cast<size_t>(n);
            }
            ok = ok && fchmod(tfd, mode) == 0 && fsync(tfd) == 0;
            ok = ::close(tfd) == 0 && ok;
            ok = ok && ::rename(name.data(), path.c_str()) == 0;
            if (!ok) ::unlink(name.data());
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* buffer, DWORD size, const char* fileName) {
    if (!buffer || size == 0) return 0;
    std::string text;
    std::vector<std::string> lines;
    if (fileName && ReadText(fileName, text)) lines = platform::SplitLines(text);
    if (!section) return CopyList(SectionNames(lines), buffer, size);

    std::vector<Extent> sections = SectionsNamed(lines, section);
    if (!key) {
        std::vector<std::string> keys;
        std::string k, v;
        for (const Extent& e : sections)
            for (size_t i = e.header + 1; i < e.end; ++i) {
                if (!KeyLine(lines[i], &k, &v)) continue;
                bool seen = false;
                for (const std::string& n : keys) seen = seen || platform::EqualsNoCase(n, k);
                if (!seen) keys.push_back(k);
            }
        return CopyList(keys, buffer, size);
    }

    std::string value;
    if (FindKeyLine(lines, sections, key, &value) == std::string::npos) {
        value = defaultText ? defaultText : "";
        while (!value.empty() && IsBlank(value.back())) value.pop_back();
    }
    return static_cast<DWORD>(platform::CopyCut(buffer, size, value));
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
    if (!section) return (!key && !value) ? TRUE : FALSE;  // all null: nothing cached to flush
    if (!fileName || !*fileName) return FALSE;
    // A name with a line break cannot stay on its one line.
    if (std::strpbrk(section, "\r\n") || (key && std::strpbrk(key, "\r\n"))) return FALSE;
    struct stat st;
    bool exists = stat(fileName, &st) == 0;
    if (!exists && (!key || !value)) return TRUE;  // nothing to delete
    std::string name = section;
    // A line break would split the line and make a line of its own.
    std::string newValue = value ? value : "";
    newValue = newValue.substr(0, newValue.find_first_of("\r\n"));
    bool ok = RewriteLocked(fileName, [&](std::vector<std::string>& lines) {
        std::vector<Extent> sections = SectionsNamed(lines, name);
        if (!key) {
            if (sections.empty()) return false;
            for (auto e = sections.rbegin(); e != sections.rend(); ++e)
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(e->header),
                            lines.begin() + static_cast<std::ptrdiff_t>(e->end));
            return true;
        }
        size_t at = FindKeyLine(lines, sections, key);
        if (!value) {
            if (at == std::string::npos) return false;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            return true;
        }
        if (at != std::string::npos) {
            std::string k, v;
            KeyLine(lines[at], &k, &v);
            std::string line = k + "=" + newValue;  // the key keeps its spelling
            if (lines[at] == line) return false;
            lines[at] = line;
            return true;
        }
        std::string line = std::string(key) + "=" + newValue;
        if (sections.empty()) {
            if (!lines.empty() && !platform::Trim(lines.back()).empty()) lines.push_back("");
            lines.push_back("[" + name + "]");
            lines.push_back(line);
            return true;
        }
        // After the last non-blank line of the first section of that name.
        size_t i = sections[0].end;
        while (i > sections[0].header + 1 && platform::Trim(lines[i - 1]).empty()) --i;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), line);
        return true;
    });
    return ok ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionNamesA(char* buffer, DWORD size, const char* fileName) {
    std::string text;
    std::vector<std::string> lines;
    if (fileName && ReadText(fileName, text)) lines = platform::SplitLines(text);
    return CopyList(SectionNames(lines), buffer, size);
}
