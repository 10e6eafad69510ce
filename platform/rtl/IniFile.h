#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An ini file with the semantics of the Windows profile functions the original relied on:
// - section and key names match without regard to letter case (Cyrillic included);
// - of duplicate sections and of duplicate keys in a section the first one wins;
// - names and values are trimmed and one pair of enclosing quotes ("" or '') is dropped;
//   a value is read up to 2047 characters;
// - a line without "=" is a key without a value: it is listed, and reading it gives the
//   default; lines starting with ";" are comments and are kept;
// - the file is read as UTF-8, or as code page 1251 when it is not valid UTF-8, and is
//   re-read whenever it changed on disk (other programs write the same files);
// - every write goes to disk at once as UTF-8 through a temporary file renamed over the old
//   one, so a crash never leaves a half-written file and a reader never sees half of one.
//   Several programs write the same ini: a write takes the lock of the file (an fcntl lock on
//   "<file>.lock" beside it, which a killed holder lets go), reads the file afresh, makes its
//   own change in that reading and replaces the file, so it never takes back a key another
//   program wrote. Reading takes no lock. A write that fails throws EInOutError, as does a key
//   name the file cannot hold (empty, with "=", or starting with "[" or ";"), and a write
//   never replaces a file that is there but cannot be read.
// A missing or unreadable file reads as empty. Damaged content loads what can be read.
class TIniFile {
public:
    explicit TIniFile(std::filesystem::path fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::filesystem::path& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback);
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Decimal, "$"/"0x" hexadecimal, read the Val way; a value that is not wholly a 32-bit
    // number gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int fallback);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Any non-zero number is true, "0" false, anything else the default. Written as "1"/"0".
    bool ReadBool(std::string_view section, std::string_view key, bool fallback);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // "." or "," as the decimal separator. Written with ".".
    double ReadFloat(std::string_view section, std::string_view key, double fallback);
    void WriteFloat(std::string_view section, std::string_view key, double value);
    // dd.mm.yyyy (as DateToStr writes it).
    double ReadDate(std::string_view section, std::string_view key, double fallback);
    void WriteDate(std::string_view section, std::string_view key, double value);

    // Key names of the section in file order.
    std::vector<std::string> ReadSection(std::string_view section);
    // Section names in file order.
    std::vector<std::string> ReadSections();
    // "Key=Value" for every key of the section, in file order; a line without "=" comes back
    // as it stands ("Key"), so readers can tell a bare key from one with an empty value.
    std::vector<std::string> ReadSectionValues(std::string_view section);
    bool SectionExists(std::string_view section);
    bool ValueExists(std::string_view section, std::string_view key);
    // Removes the section (every section of that name) with its keys.
    void EraseSection(std::string_view section);
    // Removes the key from the section.
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes made between BeginUpdate and EndUpdate reach the disk together at the last
    // EndUpdate: one file replacement for a whole record of settings instead of one a key.
    // Meanwhile reads see the file as it stands with the update's changes made in it; at the
    // end exactly those changes (keys written, keys and sections removed, in their order) are
    // made in the file as it then stands, under its lock, whatever other programs wrote in
    // between. An update whose end fails writes nothing.
    void BeginUpdate();
    void EndUpdate();

    // Runs `step` as one change of the file under its lock: the step reads the file as it
    // stands once the lock is taken (with the step's own changes), and its writes, removals and
    // erasures reach the disk together when it returns, made in that reading, before the lock
    // is let go. No other program writes the file in between, so a write that depends on what
    // the step read (a daily mark checked and set, values compared with those a window showed)
    // never takes back a change another program made after the check, and never acts twice for
    // two programs. The step decides whether to write at all: one that writes nothing leaves
    // the file as it is. A step that throws writes nothing. The lock is taken even when nothing
    // is written, so plain reads stay outside such steps. The step reads and writes the file
    // through this object only (another object of the same file waits for the lock for ever),
    // and not within BeginUpdate … EndUpdate or another step.
    void LockedUpdate(const std::function<void()>& step);

private:
    struct Content;
    struct Change;
    struct Target;
    void Refresh();
    void Load(bool forWrite);
    void Make(Change change);
    Target WriteTarget() const;
    void WritePending();
    void WriteLocked(const Target& target, const std::vector<Change>& changes);

    std::filesystem::path fileName_;
    std::unique_ptr<Content> content_;
    int updateDepth_ = 0;
};
