/*
 * Turns journals into bytes and back, and uses decoded ones to judge whether a table file is
 * theirs and to undo what was done to it. Numbers are stored as 8 bytes, lowest first, and
 * variable data follows its length, so one bounded reader serves every format. A save's file is a
 * checksummed head followed by self-contained parts, each wrapping one encoded journal; a super
 * journal is a like head followed by checksummed names. Decoding stops at the first piece that
 * does not hold together and keeps what came before. The fit checks only read; rolling back
 * writes, and needs the journals oldest first.
 */
#include "platform/db/paradox/JournalFormat.h"

#include <algorithm>
#include <cstring>

#include "platform/db/paradox/FileLayer.h"

namespace paradox::detail {

namespace {

constexpr char kJournalMagic[8] = {'Z', 'M', 'P', 'X', 'J', 'R', 'N', '2'};
// The journals of earlier versions named no file.
constexpr char kUnboundJournalMagic[8] = {'Z', 'M', 'P', 'X', 'J', 'R', 'N', '1'};
// Saves of earlier versions kept no written bytes in their parts (the first), or no identity
// of their save (the second).
constexpr char kEarlierSaveJournalMagics[][8] = {{'Z', 'M', 'P', 'X', 'S', 'A', 'V', '1'},
                                                 {'Z', 'M', 'P', 'X', 'S', 'A', 'V', '2'}};
constexpr char kSaveJournalMagic[8] = {'Z', 'M', 'P', 'X', 'S', 'A', 'V', '3'};
constexpr char kSuperJournalMagic[8] = {'Z', 'M', 'P', 'X', 'S', 'U', 'P', '2'};
constexpr char kOtherSuperJournalMagic[8] = {'Z', 'M', 'P', 'X', 'S', 'U', 'P', 'G'};

// Folds in one byte at a time, so the order of bytes counts as well as their values. The unsigned
// loop variable keeps bytes above 0x7F from being sign-extended, and the product wraps modulo
// 2^64. The constants are part of the stored formats: change one and existing files no longer
// verify.
uint64_t Checksum(std::string_view data)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : data)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 and six zero bytes.
void Append64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// The caller must have made sure that 8 bytes can be read at `p`. Without the cast to an unsigned
// byte, a negative char would set all the higher bits of the result.
uint64_t Get64(const char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

// Writes a count, then offset, length and bytes for each entry. The `after` bytes are left out
// here; SaveJournalPart adds them.
void AppendEntries(std::string& out, const std::vector<JournalEntry>& entries)
{
    Append64(out, entries.size());
    for (const JournalEntry& e : entries) {
        Append64(out, e.offset);
        Append64(out, e.bytes.size());
        out += e.bytes;
    }
}

bool HasMagic(std::string_view data, const char (&magic)[8])
{
    return data.size() >= sizeof magic && std::memcmp(data.data(), magic, sizeof magic) == 0;
}

// Reads fields as they come, from `pos` on; false when they run past `end`.
class JournalReader {
public:
    // The default `pos` steps over a magic that the caller has already compared. Nothing may be
    // read unless `pos` is at most `end`, since the bounds checks subtract one from the other
    // unsigned.
    JournalReader(std::string_view data, size_t end, size_t pos = 8)
        : data_(data), end_(end), pos_(pos)
    {}
    bool Number(uint64_t& v)
    {
        if (end_ - pos_ < 8)
            return false;
        v = Get64(data_.data() + pos_);
        pos_ += 8;
        return true;
    }
    bool Bytes(std::string_view& bytes)
    {
        uint64_t length = 0;
        // Comparing with the room left, rather than adding `length` to `pos_`, keeps a huge
        // damaged length from wrapping round and passing.
        if (!Number(length) || length > end_ - pos_)
            return false;
        bytes = data_.substr(pos_, length);
        pos_ += length;
        return true;
    }
    bool Bytes(std::string& bytes)
    {
        std::string_view view;
        if (!Bytes(view))
            return false;
        bytes = view;
        return true;
    }
    // Adds to `entries` without clearing it, and leaves those already read there on failure. The
    // count reserves no memory: a damaged, enormous count just runs into `end` after the entries
    // that are really present.
    bool Entries(std::vector<JournalEntry>& entries)
    {
        uint64_t count = 0;
        if (!Number(count))
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            JournalEntry e;
            if (!Number(e.offset) || !Bytes(e.bytes))
                return false;
            entries.push_back(std::move(e));
        }
        return true;
    }
    // Whether the next 8 bytes hold the checksum of everything from `from` up to them.
    bool Checked(size_t from)
    {
        // Taken before Number moves `pos_` past the stored sum, which is not part of what it
        // covers.
        const size_t upTo = pos_;
        uint64_t sum = 0;
        return Number(sum) && sum == Checksum(data_.substr(from, upTo - from));
    }
    bool AtEnd() const { return pos_ == end_; }

    size_t Pos() const { return pos_; }

private:
    std::string_view data_;
    size_t end_;
    size_t pos_;
};

// The head of a save's file: the magic, the name of another file (empty where it names none),
// the save's identity, and the checksum of them all.
std::string SaveHead(const char (&magic)[8], const std::string& name, uint64_t save)
{
    std::string out(magic, sizeof magic);
    Append64(out, name.size());
    out += name;
    Append64(out, save);
    Append64(out, Checksum(out));
    return out;
}

// Expects the reader just behind the magic; the checksum still starts at 0 and so covers the magic
// too. `name` and `save` are filled before the sum is compared, so they mean nothing when this
// returns false.
bool ReadSaveHead(JournalReader& in, std::string& name, uint64_t& save)
{
    return in.Bytes(name) && in.Number(save) && in.Checked(0);
}

}  // namespace

// Looks at the first 8 bytes alone, so a journal cut off right after its magic still counts. Super
// journals do not.
bool BeginsAsJournal(std::string_view data)
{
    for (const auto& magic : kEarlierSaveJournalMagics)
        if (HasMagic(data, magic))
            return true;
    return HasMagic(data, kJournalMagic) || HasMagic(data, kUnboundJournalMagic) ||
           HasMagic(data, kSaveJournalMagic);
}

std::string EncodeJournal(const Journal& journal)
{
    // The seven numbers are three lengths of the file, the length of the head, two entry counts
    // and the checksum. With an empty head and a single entry of 100 bytes this gives 8 + 56 + 116
    // = 180.
    size_t size = sizeof kJournalMagic + 7 * 8 + journal.headBefore.size();
    for (const auto* entries : {&journal.headWrites, &journal.entries})
        for (const JournalEntry& e : *entries)
            size += 16 + e.bytes.size();
    std::string out;
    out.reserve(size);
    out.append(kJournalMagic, sizeof kJournalMagic);
    Append64(out, journal.originalLength);
    Append64(out, journal.leastLength);
    Append64(out, journal.mostLength);
    Append64(out, journal.headBefore.size());
    out += journal.headBefore;
    AppendEntries(out, journal.headWrites);
    AppendEntries(out, journal.entries);
    Append64(out, Checksum(out));
    return out;
}

// Checks the sum before anything else, so a journal whose writing was cut short is Incomplete
// whatever its magic. `journal` should come in empty, as entries are added to it, and is only to
// be used when the result is Bound.
JournalKind DecodeJournal(std::string_view data, Journal& journal)
{
    // Room for a magic and a checksum; it also keeps `body` at 8 or more, where the reader starts.
    if (data.size() < 16)
        return JournalKind::Incomplete;
    const size_t body = data.size() - 8;
    if (Get64(data.data() + body) != Checksum(data.substr(0, body)))
        return JournalKind::Incomplete;
    if (HasMagic(data, kUnboundJournalMagic))
        return JournalKind::Unbound;
    if (!HasMagic(data, kJournalMagic))
        return JournalKind::Incomplete;
    JournalReader in(data, body);
    if (!in.Number(journal.originalLength) || !in.Number(journal.leastLength) ||
        !in.Number(journal.mostLength) || !in.Bytes(journal.headBefore) ||
        !in.Entries(journal.headWrites) || !in.Entries(journal.entries))
        return JournalKind::Incomplete;
    return in.AtEnd() ? JournalKind::Bound : JournalKind::Incomplete;
}

// Accepts a length between the least and the most of all the journals together, and a head in
// which each byte has a value some journal saved or wrote there. Different bytes may be vouched
// for by different journals, so a head only partly written still fits.
bool JournalFitsFile(std::span<const Journal> journals, uint64_t length, std::string_view head)
{
    if (journals.empty())
        return false;
    uint64_t least = journals.front().leastLength, most = journals.front().mostLength;
    for (const Journal& journal : journals) {
        least = std::min(least, journal.leastLength);
        most = std::max(most, journal.mostLength);
    }
    if (length < least || length > most)
        return false;
    auto knows = [&head](const Journal& journal, size_t i) {
        if (i < journal.headBefore.size() && head[i] == journal.headBefore[i])
            return true;
        for (const JournalEntry& write : journal.headWrites)
            if (i >= write.offset && i - write.offset < write.bytes.size() &&
                head[i] == write.bytes[i - write.offset])
                return true;
        return false;
    };
    for (size_t i = 0; i < head.size(); ++i)
        if (std::none_of(journals.begin(), journals.end(),
                         [&](const Journal& journal) { return knows(journal, i); }))
            return false;
    return true;
}

// Can be run again from the start after an interruption, since it writes saved values and depends
// on nothing in the file.
void RollBackJournals(int fd, std::span<const Journal> journals, FileLayer& files)
{
    if (journals.empty())
        return;
    // The last change first: a byte several of them changed ends with the value it had before
    // the first, whatever state the file was left in.
    for (auto journal = journals.rbegin(); journal != journals.rend(); ++journal)
        for (const JournalEntry& e : journal->entries)
            files.Write(fd, e.bytes.data(), e.bytes.size(), e.offset);
    // Comes after the writes because a later journal may have saved bytes in a stretch that an
    // earlier one added; cutting first would let those writes lengthen the file again.
    files.Truncate(fd, journals.front().originalLength);
    files.Sync(fd);
}

// Compares the file's present bytes with the journals before anything is restored. Each byte an
// entry covers must be its old or its new value, lie in a stretch the file grew by, or be a value
// another entry knows for that place.
bool SavedBytesFitFile(std::span<const Journal> journals, int fd, uint64_t length)
{
    struct Saved {
        uint64_t offset;
        const JournalEntry* entry;
    };
    std::vector<Saved> saved;
    std::vector<std::pair<uint64_t, uint64_t>> grown;  // where a statement wrote past the end
    for (const Journal& journal : journals) {
        for (const JournalEntry& e : journal.entries)
            saved.push_back({e.offset, &e});
        // With an original length of 4096 and a most of 6144, whatever stands at 5000 is accepted.
        if (journal.mostLength > journal.originalLength)
            grown.emplace_back(journal.originalLength, journal.mostLength);
    }
    std::sort(saved.begin(), saved.end(),
              [](const Saved& a, const Saved& b) { return a.offset < b.offset; });
    auto inGrown = [&grown](uint64_t at) {
        return std::any_of(grown.begin(), grown.end(),
                           [at](const auto& g) { return at >= g.first && at < g.second; });
    };
    // A value one of the entries saved or wrote at `at`.
    auto known = [&saved](uint64_t at, char value) {
        for (const Saved& s : saved) {
            // The entries are sorted by offset, so none of the later ones can cover `at` either.
            if (s.offset > at)
                break;
            const uint64_t i = at - s.offset;
            const JournalEntry& e = *s.entry;
            if ((i < e.bytes.size() && e.bytes[i] == value) ||
                (i < e.after.size() && e.after[i] == value))
                return true;
        }
        return false;
    };
    std::string now;
    for (const Saved& s : saved) {
        const JournalEntry& e = *s.entry;
        // Also keeps `length - e.offset` below from wrapping.
        if (e.offset >= length)
            continue;
        // Only what the file still has is compared: 2048 saved bytes at 4096 in a file of 5000
        // leave 904 to look at.
        now.resize(static_cast<size_t>(std::min<uint64_t>(e.bytes.size(), length - e.offset)));
        now.resize(ReadFileAt(fd, now.data(), now.size(), e.offset));
        for (size_t i = 0; i < now.size(); ++i) {
            const bool own = now[i] == e.bytes[i] || (i < e.after.size() && now[i] == e.after[i]);
            if (!own && !inGrown(e.offset + i) && !known(e.offset + i, now[i]))
                return false;
        }
    }
    return true;
}

std::string SaveJournalHead(const std::string& superJournal, uint64_t save)
{
    return SaveHead(kSaveJournalMagic, superJournal, save);
}

// Lays out the part's length, the encoded journal with its own length, the `after` bytes in the
// order of the entries, and a checksum. That last sum is what covers the `after` bytes, as the
// journal's own does not reach them.
std::string SaveJournalPart(const Journal& journal)
{
    std::string body;
    const std::string encoded = EncodeJournal(journal);
    Append64(body, encoded.size());
    body += encoded;
    for (const JournalEntry& e : journal.entries) {
        Append64(body, e.after.size());
        body += e.after;
    }
    Append64(body, Checksum(body));
    std::string out;
    out.reserve(8 + body.size());
    Append64(out, body.size());
    out += body;
    return out;
}

namespace {

// A part has no magic, so reading starts at 0. The number of `after` values is not stored but
// follows from the entries just decoded, which is why the journal must be read first.
bool DecodeSavePart(std::string_view part, Journal& journal)
{
    JournalReader in(part, part.size(), 0);
    std::string_view encoded;
    if (!in.Bytes(encoded) || DecodeJournal(encoded, journal) != JournalKind::Bound)
        return false;
    for (JournalEntry& e : journal.entries)
        if (!in.Bytes(e.after) || e.after.size() > e.bytes.size())
            return false;
    return in.Checked(0) && in.AtEnd();
}

}  // namespace

// Returns Read once the head is sound, even if no part follows. A part whose length runs past the
// end of the data just ends the list, while one that is all there but does not decode sets
// `damaged`; the journals before it are kept in both cases.
SaveJournalKind DecodeSaveJournal(std::string_view data, SaveJournalContent& content)
{
    for (const auto& magic : kEarlierSaveJournalMagics)
        if (HasMagic(data, magic))
            return SaveJournalKind::EarlierFormat;
    if (!HasMagic(data, kSaveJournalMagic))
        return SaveJournalKind::NotOne;
    JournalReader in(data, data.size());
    if (!ReadSaveHead(in, content.superJournal, content.save))
        return SaveJournalKind::Unreadable;
    for (;;) {
        std::string_view part;
        Journal journal;
        if (!in.Bytes(part))
            break;  // cut off, or nothing more
        if (!DecodeSavePart(part, journal)) {
            content.damaged = true;
            break;
        }
        content.journals.push_back(std::move(journal));
    }
    return SaveJournalKind::Read;
}

std::string SuperJournalHead(uint64_t save)
{
    return SaveHead(kSuperJournalMagic, {}, save);
}

// `firstFolder` must not be empty, or DecodeSuperJournal will refuse the head.
std::string OtherSuperJournalHead(const std::string& firstFolder, uint64_t save)
{
    return SaveHead(kOtherSuperJournalMagic, firstFolder, save);
}

std::string SuperJournalEntry(const std::string& tableJournal)
{
    std::string out;
    Append64(out, tableJournal.size());
    out += tableJournal;
    Append64(out, Checksum(out));
    return out;
}

SuperJournalContent DecodeSuperJournal(std::string_view data)
{
    SuperJournalContent content;
    // Built before the magic is compared, but nothing is read through it until then, so data
    // shorter than 8 bytes does no harm.
    JournalReader in(data, data.size());
    const bool other = HasMagic(data, kOtherSuperJournalMagic);
    if (!other && !HasMagic(data, kSuperJournalMagic))
        return content;
    // The first folder's names no folder; every other one names the first.
    if (!ReadSaveHead(in, content.firstFolder, content.save) ||
        content.firstFolder.empty() != !other)
        return content;
    // Set only once the head has passed; on the earlier returns `kind` keeps its initial value,
    // though the name and identity may already be filled in.
    content.kind = other ? SuperJournalContent::Kind::Other : SuperJournalContent::Kind::First;
    // A name cut off by a failed write is not told from a damaged one: either way the list is
    // not whole.
    for (;;) {
        // Marks the spot before the name's length, so that the entry's checksum covers the length
        // as well, just as SuperJournalEntry computed it.
        const size_t from = in.Pos();
        if (in.AtEnd()) {
            content.whole = true;
            break;
        }
        std::string path;
        if (!in.Bytes(path) || !in.Checked(from))
            break;
        content.journals.push_back(std::move(path));
    }
    return content;
}

}  // namespace paradox::detail
