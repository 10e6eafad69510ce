/*
 * Turns values received over the link into captions, style numbers, colours and enabled flags for
 * the remote studio views, and holds the dialogs' input rules. The functions keep no state between
 * calls; DecodeSpecialMode alone writes to an argument, and only once the data has passed its
 * checks. Codes without an entry of their own get a default caption, an empty text or the grid's
 * colour.
 */
#include "office/remote/RemoteViews.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "office/shell/OfficeTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"

int CountdownStyle(int seconds)
{
    if (seconds == 0)
        return 3;
    if (seconds >= 1 && seconds <= 15)
        return 2;
    if (seconds >= 16 && seconds <= 60)
        return 1;
    return 0;
}

TStyledText BlockButtonText(int32_t value)
{
    if (value < 0) {
        // Negative values carry the waited seconds as -1 - waited, which keeps zero waited seconds
        // apart from a count-down at 0: -1 shows 0 seconds, -61 shows one minute. -86401 is the
        // last one shown as a time.
        const int64_t waited = -1 - int64_t(value);
        if (waited > 86400)
            return {"---", 0};
        return {"> " + SecondsToText(1, double(waited)) + " <", 3};
    }
    if (value >= 86400)
        return {"<...>", 0};
    // The limits differ from CountdownStyle: 0 is olive here, not red, and 60 is already silver,
    // not green.
    return {SecondsToText(1, value), value <= 15 ? 2 : value <= 59 ? 1 : 0};
}

std::string RemoteKindCaption(uint8_t kind)
{
    switch (kind) {
        case 1:
            return "Влёт";
        case 2:
            return "Вылет";
        case 3:
            return "Voice";
        case 4:
            return "Инфо";
        case 5:
            return "Джингл";
        case 6:
            return "Эффект";
        case 7:
            return "Подложка";
        case 8:
            return "Добивка";
        case 9:
            return "Команда";
        case 10:
            return "Ролик";
        case 12:
            return "Нарезка";
        case 13:
            return "Синхрон";
        case 14:
            return "> ЧП <";
        case 15:
            return "Пустышка";
        case 17:
            return "Лайнер";
        // Also reached by 0, 11, 16 and everything above 17.
        default:
            return "Музыка";
    }
}

std::string RelayStateText(uint8_t state)
{
    static const char* const texts[] = {"Отключен", "Поиск влета", "Поиск вылета", "Сведение",
                                        "Эмуляция", "Вещание",     "Ретрансляция"};
    return state <= 6 ? texts[state] : std::string();
}

std::string RightsLabel(uint8_t rights)
{
    switch (rights) {
        case 0:
            return "Наблюд";
        case 1:
            return "Админ";
        case 2:
            return "Редакт";
        default:
            // From 3 on, bit 0 picks the wording and the bits above the lowest two are shown as a
            // number: 7 gives "А Р1", 10 gives "Ред.2".
            if (rights & 1)
                return "А Р" + std::to_string(rights >> 2);
            return "Ред." + std::to_string(rights >> 2);
    }
}

std::string SpecialModeCaption(int mode)
{
    // The range test guards the array index; 0, negative and larger modes get the ordinary
    // caption.
    if (mode >= 1 && mode <= 5)
        return std::string(SpecialModeNames[static_cast<size_t>(mode)]);
    return "Обычный";
}

namespace {

// A moment of the link: the day number, a point and the seconds of that day.
TDateTime LinkMoment(const std::string& text)
{
    // The part after the point is whole seconds, not a decimal fraction: "100.43200" is day 100
    // plus 43200 / 86400, that is 100.5. Without a point the whole text is the day; text that is
    // no number counts as 0.
    const size_t point = text.find('.');
    const std::string day = Trim(text.substr(0, point));
    const std::string seconds =
        point == std::string::npos ? std::string() : Trim(text.substr(point + 1));
    char* end = nullptr;
    const double d = std::strtod(day.c_str(), &end);
    const double s = seconds.empty() ? 0 : std::strtod(seconds.c_str(), &end);
    return d + s / 86400.0;
}

int LinkNumber(const std::string& text)
{
    char* end = nullptr;
    return static_cast<int>(std::strtol(Trim(text).c_str(), &end, 10));
}

}  // namespace

bool DecodeSpecialMode(const std::string& data, TDateTime now, TSpecialModeView& view)
{
    std::vector<std::string> fields;
    // Splits at every tab and keeps empty fields, so the positions hold; the last field has no tab
    // after it.
    for (size_t from = 0;;) {
        const size_t tab = data.find('\t', from);
        fields.push_back(
            data.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos)
            break;
        from = tab + 1;
    }
    if (fields.size() < 5)
        return false;
    // A negative mode counts as 0, no mode, while 6 or more rejects the whole line. Both
    // rejections leave the view as it was.
    const int current = std::max(LinkNumber(fields[0]), 0);
    const int next = std::max(LinkNumber(fields[3]), 0);
    if (current >= 6 || next >= 6)
        return false;
    const TDateTime start = LinkMoment(fields[1]);
    const TDateTime end = LinkMoment(fields[2]);
    const TDateTime nextStart = LinkMoment(fields[4]);
    // A running mode wins whatever its end. Otherwise an end of 0 or more than one day ahead hides
    // the indicator: with now at 100.5, an end of 101.5 still gives 1 and 102 gives 0. An end
    // already past gives 1 too.
    view.State = current != 0 ? 2 : (end == 0 || end > now + 1) ? 0 : 1;
    view.Hint.clear();
    if (view.State != 0) {
        const auto moment = [](TDateTime t) { return FormatDateTime("hh:nn:ss dd.mm.yy", t); };
        view.Hint = "Текущий режим: " + SpecialModeCaption(current) + ".\rНачат " + moment(start) +
                    " до " + moment(end) + "\rСледующий режим: " + SpecialModeCaption(next) +
                    " до " + moment(nextStart);
    }
    return true;
}

std::string HourHint(const TRemoteHourInfo& hour)
{
    // A formatting error costs only the hint: the caller gets an empty string.
    try {
        return "Плейлист часа: " + std::to_string(hour.Hour) + " (" +
               FormatDateTime("dd.mm.yyyy", TDateTime(hour.Date)) + ")\rСведение часа в " +
               SecondsToText(1, hour.MixIn) + "\rЗапуск следующего " +
               SecondsToText(1, hour.NextStart);
    } catch (const std::exception&) {
        return {};
    }
}

int32_t RemoteListColor(uint16_t kind)
{
    // Only the low byte decides: 261 is 256 + 5 and gets the colour of 5.
    switch (kind & 0xFF) {
        case 1:
        case 254:
            return 0x0000FF;
        case 2:
            return 0x00A000;
        case 3:
            return 0x80FF80;
        case 4:
            return 0x0080FF;
        case 5:
            return 0xFFFFA0;
        case 6:
            return 0xFF0080;
        case 7:
            return 0x40C0C0;
        case 10:
            return 0x8040FF;
        case 16:
            return 0x00FFFF;
        case 32:
            return 0x000080;
        default:
            return -1;
    }
}

TRemoteTools RemoteToolsFor(uint8_t rights, const TMediaFileRec* item)
{
    TRemoteTools tools;
    // Without the editor bit or a selected item every tool stays off. Past this point Enabled is
    // set even for a kind that offers no tool.
    if ((rights & RightEditor) == 0 || !item)
        return tools;
    tools.Enabled = true;
    switch (item->Kind & 0xFF) {
        case 0:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            tools.Mix = tools.Lock = tools.Delete = true;
            break;
        case 1:
        case 2:
            // Here the editor bit is not enough; deleting and count-down each need their own bit.
            // Kinds 10 and 16 below never get the count-down.
            tools.Delete = (rights & RightDeleteBlocks) != 0;
            tools.Countdown = (rights & RightCountdown) != 0;
            break;
        case 10:
        case 16:
            tools.Delete = (rights & RightDeleteBlocks) != 0;
            break;
        default:
            break;
    }
    return tools;
}

std::string RemoteTimeText(const TRemoteCurrentFile& current, bool remaining)
{
    // The element ends for the listener at its mix-out: length 200, mix-out 5 and position 15
    // leave 195 - 15 = 180 seconds. A negative result shows zero in both modes.
    const double playing = current.Length - current.MixOut;
    if (playing < 0)
        return SecondsToText(3, 0);
    return SecondsToText(3, remaining ? playing - current.Position : current.Position);
}

bool SettingsSaveEnabled(const std::string& password, const std::string& confirmation)
{
    // An empty password passes whatever the confirmation holds; any other needs at least five
    // characters and an equal confirmation.
    return password.empty() || (confirmation == password && CharCount(password) > 4);
}

bool ConnectEnabled(const std::string& ip, int port, const std::string& user,
                    const std::string& password)
{
    return !ip.empty() && port >= 1 && !user.empty() && password.find(' ') == std::string::npos &&
           CharCount(Trim(password)) > 4;
}

bool UserCardSaveEnabled(const std::string& name, const std::string& password)
{
    if (CharCount(Trim(password)) <= 4)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // Unsigned, or the bytes of non-ASCII letters could be negative and fail as control
        // characters. A space or semicolon is refused only in first place, and an empty name
        // passes.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c == '=' || (i == 0 && (c == ' ' || c == ';')))
            return false;
    }
    return true;
}

uint8_t RightsFromBoxes(bool admin, bool editor, bool deleteBlocks, bool countdown)
{
    // The two extra rights depend on the editor box and are dropped without it. With all boxes set
    // the sum is 2 + 1 + 4 + 8 = 15.
    if (!editor)
        return admin ? 1 : 0;
    return static_cast<uint8_t>(2 + (admin ? 1 : 0) + (deleteBlocks ? 4 : 0) + (countdown ? 8 : 0));
}
