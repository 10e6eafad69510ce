/*
 * Turns bytes from the remote-control link into lines, applies those lines to an in-memory picture
 * of the studio, and builds the text commands that go the other way. The line reader does the
 * framing; the state then takes one whole line at a time, branches on its first two characters,
 * stores the values and raises the changed flag of the view concerned, with list and user lines
 * handled by two helpers. Item commands start from a copy of a media record whose path has lost
 * its local folder, written as TAB-separated one-letter tags. Item and user entries need an
 * earlier count line, because positions beyond the announced size are ignored.
 */
#include "office/remote/RemoteProtocol.h"

#include <algorithm>

#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/media/ElementTags.h"

namespace {

// The result has at least one field: empty text gives one empty field and "1\t" gives "1" and "".
// Callers that look at the field count can therefore tell a missing field from an empty one.
std::vector<std::string> SplitTabs(std::string_view text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        fields.emplace_back(text.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// Unreadable or empty text counts as 0, so a malformed number never stops a line from being
// applied.
int64_t Number(std::string_view text)
{
    return StrToInt64Def(Trim(text), 0);
}

// Limits the value while it still has 64 bits and narrows it afterwards, so a count such as
// 99999999999 ends at the upper bound instead of wrapping to some other int.
int Clamp(int64_t value, int low, int high)
{
    return static_cast<int>(std::clamp<int64_t>(value, low, high));
}

// Lets the decoders ask for trailing fields that a short line does not have; a missing one reads
// as empty and, through Number, as 0.
std::string Field(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

// Joins the non-empty fields with TAB.
std::string Join(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields) {
        if (field.empty())
            continue;
        if (!text.empty())
            text += '\t';
        text += field;
    }
    return text;
}

// The tag letter is present even when the value is empty, so the result is never an empty string.
std::string Tag(char tag, const TMediaFileRec& item)
{
    return std::string(1, tag) + ElementTagValue(tag, item);
}

void AddWhenSet(std::vector<std::string>& fields, char tag, const TMediaFileRec& item, bool set)
{
    if (set)
        fields.push_back(Tag(tag, item));
}

// Works on a copy, so the caller's record keeps its full local path while the tags are written
// from the shortened one.
TMediaFileRec LinkItem(const TMediaFileRec& item, const TMediaFolderOf& folderOf)
{
    TMediaFileRec linked = item;
    linked.Path = RemoveRoot(item, folderOf);
    return linked;
}

// The kind is written even when it is 0; the other three only when they have text. The order M, P,
// A, T is shared by the insert, change and identification data.
void AddNames(std::vector<std::string>& fields, const TMediaFileRec& item)
{
    fields.push_back(Tag('M', item));
    AddWhenSet(fields, 'P', item, !item.Path.empty());
    AddWhenSet(fields, 'A', item, !item.Artist.empty());
    AddWhenSet(fields, 'T', item, !item.Title.empty());
}

}  // namespace

// Handles one piece up to the next LF per turn. What follows the last LF stays in partial_ for the
// next call, so a line may arrive over several calls; empty lines are delivered too.
int TRemoteLineReader::Feed(std::string_view bytes, std::vector<std::string>& lines)
{
    int dropped = 0;
    while (!bytes.empty()) {
        const size_t lf = bytes.find('\n');
        // Without an LF, lf is npos and the piece is all that remains.
        const std::string_view piece = bytes.substr(0, lf);
        if (!skipping_) {
            // Checked before appending, so partial_ never grows past the limit even if no LF ever
            // comes. The line is counted once, here; skipping_ then discards its further pieces
            // without counting them again.
            if (partial_.size() + piece.size() > MaxRemoteLineBytes) {
                partial_.clear();
                skipping_ = true;
                ++dropped;
            } else {
                partial_.append(piece);
            }
        }
        if (lf == std::string_view::npos)
            break;
        if (!skipping_) {
            // The CR is looked for only once the line is complete, so a CR and LF that arrive in
            // different calls are still taken off together.
            if (!partial_.empty() && partial_.back() == '\r')
                partial_.pop_back();
            lines.push_back(std::move(partial_));
        }
        // Runs for kept and skipped lines alike: it gives the moved-from string a known empty
        // state, and the LF ends the skipping so that the next line is read normally.
        partial_.clear();
        skipping_ = false;
        bytes.remove_prefix(lf + 1);
    }
    return dropped;
}

// Resets the skipping mark along with the bytes; otherwise the start of the next stream would be
// discarded up to its first LF.
void TRemoteLineReader::Clear()
{
    partial_.clear();
    skipping_ = false;
}

std::string WrongServerMessage(std::string_view host, int port)
{
    return "На " + std::string(host) + ":" + std::to_string(port) + " работает не ZM" + "Remote";
}

// Only the first character decides for "-", "=", ">" and "0"; other replies must be a whole number
// to be accepted. An empty reply is taken as a sign that another program answers on that port.
TRemoteLoginResult InterpretLoginReply(std::string_view reply, std::string_view host, int port)
{
    TRemoteLoginResult result;
    if (reply.empty()) {
        result.Message = WrongServerMessage(host, port);
        return result;
    }
    switch (reply.front()) {
        case '-':
            result.Message = "Неверное имя пользователя или пароль";
            return result;
        case '=':
            result.Message = "Пользователь уже подключен с " + std::string(reply.substr(1));
            return result;
        case '>':
            result.Message = "Максимальное кол-во пользователей";
            return result;
        // Accepted without rights whatever follows the zero: "07" gives rights 0, not 7.
        case '0':
            result.Accepted = true;
            return result;
        default:
            break;
    }
    int value = 0;
    // Text that is no number is refused with an empty message, which is the silent refusal.
    if (!TryStrToInt(reply, value))
        return result;
    result.Accepted = true;
    // Only the low byte carries rights: 258 is 0x102 and leaves 2.
    result.Rights = static_cast<uint8_t>(value & 0xFF);
    return result;
}

std::string LoginLine(std::string_view user, std::string_view scrambledPassword,
                      std::string_view computer)
{
    return std::string(user) + '\t' + std::string(scrambledPassword) + '\t' + std::string(computer);
}

// The name is not among these fields and comes back empty, so whoever replaces a stored hour must
// carry the old name over.
TRemoteHourInfo DecodeHourInfo(std::string_view data, double today)
{
    const std::vector<std::string> fields = SplitTabs(data);
    TRemoteHourInfo info;
    info.HintChanged = true;
    const std::string type = Trim(Field(fields, 0));
    info.Letter = type == "0" ? "R" : type == "1" ? "B" : "X";
    // The date falls back to today only when the field is missing; a field that is there but
    // unreadable gives 0. With only a type, as in "7", the result is "X", today's date and hour 0.
    info.Date = fields.size() > 1 ? static_cast<int>(Number(fields[1])) : static_cast<int>(today);
    const int64_t hour = fields.size() > 2 ? Number(fields[2]) : 0;
    // An hour outside 0 to 23 becomes 0, so 24 is stored as 0.
    info.Hour = hour >= 0 && hour <= 23 ? static_cast<int>(hour) : 0;
    info.MixIn = static_cast<int>(Number(Field(fields, 3)));
    info.NextStart = static_cast<int>(Number(Field(fields, 4)));
    return info;
}

// Stops at the first field that differs. The kind can rule an item out but cannot identify it, so
// "M5" alone returns false even when the kinds match. Tags other than A, T, P and M are new values
// and are passed over.
bool RemoteCompare(const TMediaFileRec& item, const std::vector<std::string>& fields)
{
    bool named = false;
    for (const std::string& field : fields) {
        // Skipped because the tag letter is read with front(), which needs at least one character.
        if (field.empty())
            continue;
        const std::string_view value = std::string_view(field).substr(1);
        switch (field.front()) {
            case 'A':
                if (value != item.Artist.view())
                    return false;
                named = true;
                break;
            case 'T':
                if (value != item.Title.view())
                    return false;
                named = true;
                break;
            case 'P':
                // Paths match in any letter case, while artist and title above must be equal to
                // the letter.
                if (!SameText(value, item.Path.view()))
                    return false;
                named = true;
                break;
            case 'M':
                if (Number(value) != item.Kind)
                    return false;
                break;
            default:
                break;
        }
    }
    return named;
}

// Replaces the whole state, so the changed flags drop to false as well and clearing by itself
// announces no change to the views.
void TRemoteState::Clear()
{
    *this = TRemoteState{};
}

// Writes to status and data only for E lines and some U lines; for the rest the caller's strings
// keep what they held before the call. Values go straight into the members, and a changed flag
// stays raised until someone outside this method lowers it.
TRemoteEvent TRemoteState::Apply(std::string_view line, double today, std::string& status,
                                 std::string& data)
{
    if (line.size() < 2)
        return TRemoteEvent::None;
    const char group = line[0];
    const char kind = line[1];
    const std::string_view rest = line.substr(2);
    switch (group) {
        case 'E':
            status = "Команда отвергнута";
            return TRemoteEvent::Refused;
        case 'F': {
            const std::vector<std::string> fields = SplitTabs(rest);
            switch (kind) {
                case 'L':
                    Current.Length = double(Number(Field(fields, 0))) / 1000;
                    Current.Start = double(Number(Field(fields, 1))) / 1000;
                    Current.MixOut = double(Number(Field(fields, 2))) / 1000;
                    // The times come in thousandths and are kept in seconds: "FL200000\t0\t5000"
                    // gives 200 - 0 - 5 = 195.
                    Current.Span = Current.Length - Current.Start - Current.MixOut;
                    break;
                case 'N':
                    Current.Title = Field(fields, 0);
                    Current.Artist = Field(fields, 1);
                    break;
                case 'P':
                    // Taken as it comes, without the division used for FL: "FP15" is 15. Negative
                    // positions become 0.
                    Current.Position = double(std::max<int64_t>(Number(rest), 0));
                    break;
                case 'T': {
                    const int64_t value = Number(rest);
                    // A kind that does not fit the byte is stored as 255 rather than cut, so 300
                    // does not turn into the valid-looking 44.
                    Current.Kind = value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : 255;
                    break;
                }
                default:
                    // Returns before the flag below is set, so an unknown kind does not make the
                    // view refresh.
                    return TRemoteEvent::None;
            }
            CurrentChanged = true;
            return TRemoteEvent::None;
        }
        case 'H':
            switch (kind) {
                case 'C':
                    Hours[0].Name = CharLeft(rest, 64);
                    break;
                case 'N':
                    Hours[1].Name = CharLeft(rest, 64);
                    break;
                case 'U': {
                    // Decoding builds a fresh record without a name. The name comes on its own HC
                    // line, so it is put aside here and restored afterwards.
                    std::string name = Hours[0].Name;
                    Hours[0] = DecodeHourInfo(rest, today);
                    Hours[0].Name = name;
                    break;
                }
                case 'E': {
                    std::string name = Hours[1].Name;
                    Hours[1] = DecodeHourInfo(rest, today);
                    Hours[1].Name = name;
                    break;
                }
                case 'S':
                    Countdown = static_cast<int>(Number(rest));
                    break;
                default:
                    return TRemoteEvent::None;
            }
            HourChanged = true;
            return TRemoteEvent::None;
        case 'P':
            return ApplyList(kind, rest);
        case 'R':
            switch (kind) {
                case 'D':
                    Retrans.State = static_cast<uint8_t>(Clamp(Number(rest), 0, 255));
                    break;
                case 'R':
                    Retrans.Sources = static_cast<uint16_t>(Number(rest));
                    break;
                case 'S':
                    Retrans.Source = static_cast<uint8_t>(Clamp(Number(rest), 0, 255));
                    break;
                case 'T':
                    Retrans.Info = std::string(rest);
                    break;
                default:
                    return TRemoteEvent::None;
            }
            RetransChanged = true;
            return TRemoteEvent::None;
        case 'S':
            switch (kind) {
                case 'S':
                    Studio.Status = static_cast<uint16_t>(Number(rest));
                    // Status has a flag of its own; returning here keeps StudioChanged as it was.
                    StatusChanged = true;
                    return TRemoteEvent::None;
                case 'A':
                    Studio.SA = static_cast<int32_t>(Number(rest));
                    break;
                case 'M':
                    Studio.SM = static_cast<int32_t>(Number(rest));
                    break;
                case 'T':
                    Studio.ST = static_cast<int32_t>(Number(rest));
                    break;
                case 'X':
                    Studio.SpecialMode = std::string(rest);
                    // Tells the reader of the state that the text has not been shown yet; a
                    // further SX line overwrites the text and sets the mark again.
                    Studio.SpecialModeWaiting = true;
                    break;
                default:
                    break;
            }
            StudioChanged = true;
            return TRemoteEvent::None;
        case 'U':
            return ApplyUser(kind, rest, status, data);
        default:
            return TRemoteEvent::None;
    }
}

// Three kinds count: "=" sets the list's length, "F" replaces an item, "*" changes one that the
// line correctly identifies. A position that is missing, unreadable or outside 1 to the list's
// size leaves everything as it was, the flag included.
TRemoteEvent TRemoteState::ApplyList(char kind, std::string_view rest)
{
    if (kind == '=') {
        const int count = Clamp(Number(rest), 0, MaxRemoteListItems);
        // Resizing keeps the items that still fit and adds blank ones at the end; the item lines
        // fill them in afterwards.
        List.resize(size_t(count));
        ListChanged = true;
        return TRemoteEvent::None;
    }
    if (kind != 'F' && kind != '*')
        return TRemoteEvent::None;
    const size_t tab = rest.find('\t');
    const std::string_view head = rest.substr(0, tab);
    const std::string_view fields =
        tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    int position = 0;
    if (head.empty() || !TryStrToInt(head, position) || position < 1 || position > int(List.size()))
        return TRemoteEvent::None;
    TMediaFileRec& item = List[size_t(position - 1)];
    if (kind == 'F') {
        // The old item is wiped first, so values whose tags are absent from the line do not
        // survive. "PF2\t" therefore empties item 2 and leaves its kind at 0.
        item = TMediaFileRec{};
        item.Kind = 0;
    } else if (!RemoteCompare(item, SplitTabs(fields))) {
        // The comparison runs before any tag is read into the item, so a line meant for another
        // item at this position, say after a move, changes nothing.
        return TRemoteEvent::None;
    }
    ReadElementTags(fields, item);
    ListChanged = true;
    return TRemoteEvent::None;
}

TRemoteEvent TRemoteState::ApplyUser(char kind, std::string_view rest, std::string& status,
                                     std::string& data)
{
    // The name is everything after the two letters, TABs included; OpenUserCard relies on that to
    // receive the whole card, for example "ivan\t0a0b\t3".
    const std::string name(rest);
    switch (kind) {
        case 'A':
            status = "Добавлен " + name;
            return TRemoteEvent::Status;
        case 'C':
            Users.resize(size_t(Clamp(Number(rest), 0, MaxRemoteUsers)));
            UsersChanged = true;
            return TRemoteEvent::None;
        case 'D':
            status = "Удален " + name;
            return TRemoteEvent::Status;
        case 'E':
            status = name + " уже существует";
            return TRemoteEvent::Status;
        case 'G':
            data = name;
            return TRemoteEvent::OpenUserCard;
        case 'N':
            status = name + " остутствует";
            return TRemoteEvent::Status;
        case 'R':
            status = "Изменен " + name;
            return TRemoteEvent::Status;
        case 'S':
            status = "Нельзя изменить";
            return TRemoteEvent::Status;
        case 'T':
            status = name + " отключен";
            return TRemoteEvent::Status;
        case 'U': {
            const std::vector<std::string> fields = SplitTabs(rest);
            // Positions count from 1, and 0 is treated as 1. The lowest index being 1 also makes
            // the check below reject every entry while the list is empty.
            const int index = std::max(1, Clamp(Number(Field(fields, 0)), 0, MaxRemoteUsers));
            if (index > int(Users.size()))
                return TRemoteEvent::None;
            TRemoteUserEntry& entry = Users[size_t(index - 1)];
            entry.Name = CharLeft(Field(fields, 1), 32);
            entry.Rights = static_cast<uint8_t>(Number(Field(fields, 2)));
            entry.ConnectedFrom = CharLeft(Field(fields, 3), 64);
            UsersChanged = true;
            return TRemoteEvent::None;
        }
        case 'W':
            status = "Пароль отвергнут: сильно короткий, менее 5 символов";
            return TRemoteEvent::Status;
        case 'X':
            return TRemoteEvent::EndedByAdmin;
        default:
            return TRemoteEvent::None;
    }
}

// An absent function or an empty folder leaves the path whole.
std::string RemoveRoot(const TMediaFileRec& item, const TMediaFolderOf& folderOf)
{
    const std::string path(item.Path.view());
    // Only the low byte is the media kind. The mask removes the KeptForNextHour bit, so a kept
    // jingle, 256 + 5, still finds the jingle folder.
    const std::string folder = folderOf ? folderOf(item.Kind & 0xFF) : std::string();
    if (!folder.empty() && path.size() >= folder.size() &&
        SameText(std::string_view(path).substr(0, folder.size()), folder))
        return path.substr(folder.size());
    return path;
}

std::string CreateMPAT(const TMediaFileRec& item, const TMediaFolderOf& folderOf)
{
    std::vector<std::string> fields;
    AddNames(fields, LinkItem(item, folderOf));
    return Join(fields);
}

// Leaves out zero times and empty texts, which keeps the line short. The D field is added whatever
// its value. A 12.5 s item with a 0.5 s mix-out thus carries "t12500" and "x500" but no "r0" or
// "f0".
std::string InsertFields(const TMediaFileRec& source, const TMediaFolderOf& folderOf)
{
    const TMediaFileRec item = LinkItem(source, folderOf);
    const TMixParams& mix = item.Mix;
    std::vector<std::string> fields;
    AddNames(fields, item);
    const std::pair<char, float> times[] = {{'t', mix.Length},  {'r', mix.Start}, {'f', mix.FadeIn},
                                            {'e', mix.FadeOut}, {'v', mix.MixIn}, {'x', mix.MixOut},
                                            {'b', mix.Abort},   {'i', mix.Intro}, {'o', mix.Outro}};
    for (const auto& [tag, value] : times)
        AddWhenSet(fields, tag, item, value != 0);
    AddWhenSet(fields, 'a', item, mix.Amplification != 0);
    // Liner time and mute mean something only with a liner, so without one they are left out even
    // when they are not zero.
    if (!mix.Liner.empty()) {
        fields.push_back(Tag('L', item));
        AddWhenSet(fields, 'l', item, mix.LinerTime != 0);
        AddWhenSet(fields, 'm', item, mix.LinerMute != 0);
    }
    AddWhenSet(fields, 's', item, mix.StartVolume != 0);
    AddWhenSet(fields, 'q', item, mix.EndVolume != 0);
    AddWhenSet(fields, 'C', item, !item.Category.empty());
    AddWhenSet(fields, 'Y', item, !item.Style.empty());
    AddWhenSet(fields, 'O', item, !item.Mood.empty());
    AddWhenSet(fields, 'X', item, !item.Sex.empty());
    AddWhenSet(fields, 'E', item, !item.Tempo.empty());
    AddWhenSet(fields, 'N', item, !item.Language.empty());
    fields.push_back(Tag('D', item));
    return Join(fields);
}

// Unlike the insert data, zeros are written out, so a value the user set back to 0 is sent and not
// mistaken for one left alone. Length and the category-like fields are not part of a change.
std::string ChangeFields(const TMediaFileRec& source, const TMediaFolderOf& folderOf)
{
    const TMediaFileRec item = LinkItem(source, folderOf);
    std::vector<std::string> fields;
    AddNames(fields, item);
    for (char tag : {'r', 'f', 'e', 'v', 'x', 'b', 'i', 'o', 's', 'q', 'a', 'L'})
        fields.push_back(Tag(tag, item));
    // Without a liner the bare "L" already tells that there is none, so its time and mute are not
    // sent.
    if (!item.Mix.Liner.empty()) {
        fields.push_back(Tag('l', item));
        fields.push_back(Tag('m', item));
    }
    fields.push_back(Tag('D', item));
    // Every field stays, the bare "L" of an empty liner included.
    std::string text;
    for (const std::string& field : fields)
        text += (text.empty() ? "" : "\t") + field;
    return text;
}

std::string InsertLine(int position, const TMediaFileRec& item, const TMediaFolderOf& folderOf)
{
    return "PA" + std::to_string(position) + '\t' + InsertFields(item, folderOf);
}

std::string ChangeLine(int position, const TMediaFileRec& item, const TMediaFolderOf& folderOf)
{
    return "PC" + std::to_string(position) + '\t' + ChangeFields(item, folderOf);
}

// The kind is the full two-letter command, such as "PD"; the identification after the position
// says which item is meant.
std::string ItemLine(std::string_view kind, int position, const TMediaFileRec& item,
                     const TMediaFolderOf& folderOf)
{
    return std::string(kind) + std::to_string(position) + '\t' + CreateMPAT(item, folderOf);
}

// The position to move from follows the command directly and the target is a field of its own:
// "PM3\t1\t" moves item 3 to 1.
std::string MoveLine(int from, int to, const TMediaFileRec& item, const TMediaFolderOf& folderOf)
{
    return "PM" + std::to_string(from) + '\t' + std::to_string(to) + '\t' +
           CreateMPAT(item, folderOf);
}

// Password and rights go out only with UA and UC; for other commands these arguments are ignored,
// so callers may pass "" and 0. The name is cut with the same limit of 32 that is applied to
// received user entries.
std::string UserLine(std::string_view kind, std::string_view name,
                     std::string_view scrambledPassword, uint8_t rights)
{
    const std::string head = std::string(kind) + CharLeft(name, 32);
    if (kind == "UA" || kind == "UC")
        return head + '\t' + std::string(scrambledPassword) + '\t' + std::to_string(rights);
    return head;
}
