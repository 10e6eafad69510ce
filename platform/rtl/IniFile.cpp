#include "platform/rtl/IniFile.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>

namespace {

// The original read values through a buffer of 2048 characters.
constexpr size_t kMaxValueChars = 2047;

struct Line {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string text;   // the line as it is written to the file
    std::string name;   // section or key name, trimmed
    std::string value;  // raw value, trimmed (quotes still on)
    bool hasValue = false;
};

Line ParseLine(std::string text)
{
    Line line;
    const std::string trimmed = Trim(text);
    line.text = std::move(text);
    if (trimmed.empty() || trimmed[0] == ';')
        return line;
    if (trimmed[0] == '[') {
        line.kind = Line::Kind::Section;
        const size_t close = trimmed.rfind(']');
        line.name = Trim(trimmed.substr(1, close == std::string::npos || close == 0 ? std::string::npos : close - 1));
        return line;
    }
    line.kind = Line::Kind::Key;
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) {
        line.name = trimmed;
    } else {
        line.name = Trim(trimmed.substr(0, eq));
        line.value = Trim(trimmed.substr(eq + 1));
        line.hasValue = true;
    }
    return line;
}

std::string Unquote(const std::string& value)
{
    std::string out = value;
    if (out.size() >= 2 && (out.front() == '"' || out.front() == '\'') && out.back() == out.front())
        out = out.substr(1, out.size() - 2);
    if (out.size() > kMaxValueChars)
        out = CharLeft(out, kMaxValueChars);
    return out;
}

// Names and values go on one line: a line break inside one would split the entry and let
// typed text add keys or sections of its own.
std::string OneLine(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return out;
}

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st)
{
    return {true, st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileIdentity Identify(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    return IdentityOf(st);
}

[[noreturn]] void FailWrite(const std::filesystem::path& file, const std::string& why,
                            TFailureCause cause)
{
    throw EInOutError("Unable to write to " + file.string() + ": " + why, cause,
                      file.filename().string());
}

[[noreturn]] void FailWrite(const std::filesystem::path& file, int error)
{
    FailWrite(file, std::strerror(error), FailureCauseOfErrno(error));
}

// Reads the whole of an open file; false, with errno set, when a read fails.
bool ReadAll(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// The lock every writer of an ini holds while it reads the file afresh and replaces it: an
// fcntl lock on "<ini>.lock" beside the file. The lock file stays, since the ini itself is
// replaced by each write and cannot carry the lock. The lock belongs to the open file (an
// open-file-description lock), so it excludes other objects of this process as well, and it
// goes with a holder that is killed.
class TWriteLock {
public:
    // `ini`: the file as written (a link resolved); `mode`: the permissions the ini has.
    TWriteLock(const std::filesystem::path& ini, mode_t mode)
    {
        const std::filesystem::path file = ini.string() + ".lock";
        const auto fail = [&](const std::string& why, TFailureCause cause) {
            FailWrite(ini, file.filename().string() + why, cause);
        };
        const auto failErrno = [&](int error) {
            fail(std::string(": ") + std::strerror(error), FailureCauseOfErrno(error));
        };
        for (;;) {
            // Never through a link, never waiting for a FIFO's other end.
            constexpr int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
            fd_.reset(::open(file.c_str(), flags));
            if (!fd_ && errno == ENOENT) {
                fd_.reset(::open(file.c_str(), flags | O_CREAT | O_EXCL, mode));
                if (!fd_ && errno == EEXIST)
                    continue;
                // Whoever may write the ini may take its lock, whatever the umask.
                if (fd_)
                    ::fchmod(fd_.get(), mode);
            }
            struct stat held {};
            if (!fd_ || ::fstat(fd_.get(), &held) != 0)
                failErrno(errno);
            if (!S_ISREG(held.st_mode))
                fail(" is not a regular file", TFailureCause::NotAFile);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            while (::fcntl(fd_.get(), F_OFD_SETLKW, &lock) != 0)
                if (errno != EINTR)
                    failErrno(errno);
            // A lock file removed or replaced before it was locked locks nobody out: the one
            // in place is taken.
            struct stat now {};
            if (::lstat(file.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
                now.st_ino == held.st_ino)
                return;
        }
    }
    ~TWriteLock()
    {
        // Let go explicitly: a child forked meanwhile may share the open file.
        struct flock lock {};
        lock.l_type = F_UNLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd_.get(), F_OFD_SETLK, &lock);
    }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    UniqueFd fd_;
};

// Replaces `target` with `text` through a temporary file in its folder, with `mode`.
void ReplaceFile(const std::filesystem::path& target, const std::string& text, mode_t mode)
{
    std::string pattern = target.string() + ".tmpXXXXXX";
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd)
        FailWrite(target, errno);
    auto fail = [&](int error) {
        ::unlink(pattern.c_str());
        FailWrite(target, error);
    };
    ::fchmod(fd.get(), mode);
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(errno);
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0 || fd.close() != 0)
        fail(errno);
    if (::rename(pattern.c_str(), target.c_str()) != 0)
        fail(errno);
    // The rename itself reaches the disk with the folder.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const UniqueFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd)
        ::fsync(dirFd.get());
}

} // namespace

// One change a writer makes: made at once in the copy in memory, and under the lock in the
// file as it then stands.
struct TIniFile::Change {
    enum class Kind { Set, Delete, Erase };
    Kind kind = Kind::Set;
    std::string section;
    std::string key;
    std::string value;
};

struct TIniFile::Content {
    std::vector<Line> lines;
    bool crlf = false;
    std::optional<FileIdentity> identity;   // of the file the lines were read from
    std::vector<Change> pending;            // the changes of the update in progress, in order

    void Parse(std::string bytes)
    {
        lines.clear();
        crlf = false;
        // NUL bytes have no meaning in a text file; they are dropped so that what surrounds
        // them still reads.
        std::erase(bytes, '\0');
        const std::string text = Utf8OrCp1251ToUtf8(bytes);
        size_t pos = 0;
        bool first = true;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                if (first)
                    crlf = true;
            }
            first = false;
            lines.push_back(ParseLine(std::move(line)));
            pos = end + 1;
        }
    }

    std::string Text() const
    {
        std::string text;
        const char* eol = crlf ? "\r\n" : "\n";
        for (const Line& line : lines) {
            text += line.text;
            text += eol;
        }
        return text;
    }

    // [first, end) of the lines inside the first section of that name; nullopt when absent.
    std::optional<std::pair<size_t, size_t>> FindSection(std::string_view section) const
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Kind::Section || !SameText(lines[i].name, section))
                continue;
            size_t end = i + 1;
            while (end < lines.size() && lines[end].kind != Line::Kind::Section)
                ++end;
            return std::make_pair(i + 1, end);
        }
        return std::nullopt;
    }

    // The keys of the section in file order, each name once (the first wins).
    std::vector<const Line*> KeysOf(std::string_view section) const
    {
        std::vector<const Line*> keys;
        const auto range = FindSection(section);
        if (!range)
            return keys;
        std::unordered_set<std::string> seen;
        for (size_t i = range->first; i < range->second; ++i) {
            const Line& line = lines[i];
            if (line.kind == Line::Kind::Key && !line.name.empty() && seen.insert(AnsiUpperCase(line.name)).second)
                keys.push_back(&line);
        }
        return keys;
    }

    const Line* FindKey(std::string_view section, std::string_view key) const
    {
        const auto range = FindSection(section);
        if (!range)
            return nullptr;
        for (size_t i = range->first; i < range->second; ++i)
            if (lines[i].kind == Line::Kind::Key && SameText(lines[i].name, key))
                return &lines[i];
        return nullptr;
    }

    // Makes the change in the lines; false when it changed nothing (a key or section that
    // is not there to remove).
    bool Apply(const Change& change)
    {
        switch (change.kind) {
            case Change::Kind::Set:
                Set(change.section, change.key, change.value);
                return true;
            case Change::Kind::Delete:
                return Delete(change.section, change.key);
            case Change::Kind::Erase:
                return Erase(change.section);
        }
        return false;
    }

    void Set(const std::string& section, const std::string& key, const std::string& value)
    {
        Line entry = ParseLine(key + "=" + value);
        const auto range = FindSection(section);
        if (!range) {
            if (!lines.empty() && !Trim(lines.back().text).empty())
                lines.push_back(ParseLine(""));
            lines.push_back(ParseLine("[" + section + "]"));
            lines.push_back(std::move(entry));
            return;
        }
        size_t insertAt = range->first;
        for (size_t i = range->first; i < range->second; ++i) {
            if (lines[i].kind == Line::Kind::Key && SameText(lines[i].name, key)) {
                // The key keeps the letter case it already has in the file.
                lines[i] = ParseLine(lines[i].name + "=" + value);
                return;
            }
            if (!Trim(lines[i].text).empty())
                insertAt = i + 1;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
    }

    bool Delete(const std::string& section, const std::string& key)
    {
        const auto range = FindSection(section);
        if (!range)
            return false;
        // Every copy of the key goes, so that a duplicate does not surface in its place.
        const auto first = lines.begin() + static_cast<std::ptrdiff_t>(range->first);
        const auto last = lines.begin() + static_cast<std::ptrdiff_t>(range->second);
        const auto kept = std::remove_if(first, last, [&](const Line& line) {
            return line.kind == Line::Kind::Key && SameText(line.name, key);
        });
        if (kept == last)
            return false;
        lines.erase(kept, last);
        return true;
    }

    bool Erase(const std::string& section)
    {
        bool inside = false;
        const size_t before = lines.size();
        std::erase_if(lines, [&](const Line& line) {
            if (line.kind == Line::Kind::Section)
                inside = SameText(line.name, section);
            return inside;
        });
        return lines.size() != before;
    }
};

TIniFile::TIniFile(std::filesystem::path fileName)
    : fileName_(std::move(fileName)), content_(std::make_unique<Content>())
{
}

TIniFile::~TIniFile() = default;

void TIniFile::Refresh()
{
    const FileIdentity now = Identify(fileName_);
    if (content_->identity && *content_->identity == now)
        return;
    Load(false);
    // An update in progress keeps its changes in whatever another program wrote meanwhile.
    for (const Change& change : content_->pending)
        content_->Apply(change);
}

void TIniFile::Load(bool forWrite)
{
    Content& content = *content_;
    content.lines.clear();
    content.crlf = false;
    content.identity = Identify(fileName_);
    // Never waiting for a FIFO's other end.
    const UniqueFd fd(::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        // A write into a file it could not read would drop every key it did not see.
        if (forWrite && errno != ENOENT)
            FailWrite(fileName_, errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        if (forWrite)
            FailWrite(fileName_, "not a regular file", TFailureCause::NotAFile);
        return;
    }
    content.identity = IdentityOf(st);
    std::string bytes;
    if (!ReadAll(fd.get(), bytes) && forWrite)
        FailWrite(fileName_, errno);
    content.Parse(std::move(bytes));
}

void TIniFile::Make(Change change)
{
    // An update makes its changes in the copy at once, so that its reads see them, and in the
    // file at its end; a write alone makes it in the file at once. Removing what the file does
    // not hold writes nothing and takes no lock, as before a file that cannot be written; an
    // update removes it at its end all the same, since another program may write it meanwhile.
    const bool updating = updateDepth_ > 0;
    if (updating || change.kind != Change::Kind::Set) {
        Refresh();
        if (!content_->Apply(change) && !updating)
            return;
    }
    content_->pending.push_back(std::move(change));
    if (!updating)
        WritePending();
}

// The file a write replaces (a link resolved) and the permissions it keeps.
struct TIniFile::Target {
    std::filesystem::path file;
    mode_t mode = 0644;
};

TIniFile::Target TIniFile::WriteTarget() const
{
    Target target{fileName_};
    std::error_code ec;
    if (std::filesystem::is_symlink(target.file, ec)) {
        const auto resolved = std::filesystem::canonical(target.file, ec);
        if (!ec)
            target.file = resolved;
    }
    struct stat st {};
    if (::stat(target.file.c_str(), &st) == 0)
        target.mode = st.st_mode & 07777;
    return target;
}

void TIniFile::WritePending()
{
    const std::vector<Change> changes = std::exchange(content_->pending, {});
    try {
        const Target target = WriteTarget();
        const TWriteLock lock(target.file, target.mode & 0666);
        WriteLocked(target, changes);
    } catch (...) {
        // The changes stay unwritten: the next access reads the file as it is on disk.
        content_->identity.reset();
        throw;
    }
}

// Makes the changes in the file as it stands, under its lock, held by the caller.
void TIniFile::WriteLocked(const Target& target, const std::vector<Change>& changes)
{
    Load(true);
    bool changed = false;
    for (const Change& change : changes)
        changed = content_->Apply(change) || changed;
    if (!changed)
        return;
    ReplaceFile(target.file, content_->Text(), target.mode);
    content_->identity = Identify(fileName_);
}

void TIniFile::LockedUpdate(const std::function<void()>& step)
{
    try {
        const Target target = WriteTarget();
        const TWriteLock lock(target.file, target.mode & 0666);
        Load(true);
        ++updateDepth_;
        struct TStepEnd {
            int& depth;
            ~TStepEnd() { --depth; }
        } stepEnd{updateDepth_};
        step();
        WriteLocked(target, std::exchange(content_->pending, {}));
    } catch (...) {
        // Nothing of the step is written: the next access reads the file as it is on disk.
        content_->pending.clear();
        content_->identity.reset();
        throw;
    }
}

void TIniFile::BeginUpdate()
{
    ++updateDepth_;
}

void TIniFile::EndUpdate()
{
    if (updateDepth_ > 0 && --updateDepth_ == 0 && !content_->pending.empty())
        WritePending();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback)
{
    Refresh();
    const Line* line = content_->FindKey(section, key);
    if (!line || !line->hasValue)
        return std::string(fallback);
    return Unquote(line->value);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string sectionName = Trim(OneLine(section));
    const std::string keyName = Trim(OneLine(key));
    // A key line ends its name at the first "=", and "[" or ";" in front make it a section
    // or a comment: such a name would not read back as the key it was written as, and could
    // add keys or sections of its own.
    if (keyName.empty() || keyName.find('=') != std::string::npos || keyName[0] == '[' || keyName[0] == ';')
        throw EInOutError("Unable to write to " + fileName_.string() + ": \"" + keyName +
                          "\" cannot be the name of a key");
    Make({Change::Kind::Set, sectionName, keyName, OneLine(value)});
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback)
{
    return StrToIntDef(ReadString(section, key, ""), fallback);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, IntToStr(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback)
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double fallback)
{
    return StrToFloatDef(ReadString(section, key, ""), fallback);
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

double TIniFile::ReadDate(std::string_view section, std::string_view key, double fallback)
{
    TDateTime result = 0;
    return TryStrToDate(ReadString(section, key, ""), result) ? result : fallback;
}

void TIniFile::WriteDate(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, DateToStr(value));
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section)
{
    Refresh();
    std::vector<std::string> keys;
    for (const Line* line : content_->KeysOf(section))
        keys.push_back(line->name);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections()
{
    Refresh();
    std::vector<std::string> sections;
    std::unordered_set<std::string> seen;
    for (const Line& line : content_->lines)
        if (line.kind == Line::Kind::Section && seen.insert(AnsiUpperCase(line.name)).second)
            sections.push_back(line.name);
    return sections;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section)
{
    Refresh();
    std::vector<std::string> values;
    for (const Line* line : content_->KeysOf(section))
        values.push_back(line->hasValue ? line->name + "=" + Unquote(line->value) : line->name);
    return values;
}

bool TIniFile::SectionExists(std::string_view section)
{
    Refresh();
    return content_->FindSection(section).has_value();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key)
{
    Refresh();
    return content_->FindKey(section, key) != nullptr;
}

void TIniFile::EraseSection(std::string_view section)
{
    Make({Change::Kind::Erase, std::string(section), {}, {}});
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    Make({Change::Kind::Delete, std::string(section), std::string(key), {}});
}
