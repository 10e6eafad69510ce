/*
 * Keeps the table of hot-key commands and converts a combination between its forms: the 16-bit
 * word of the station ini, a line of the ".Def" file, display text and Qt key codes. InitHotKeys
 * fills the shared HotKeys array from the built-in Commands and ends in LoadHotKeys, which first
 * imports a ".Def" file and then reads the user's words beside the defaults. A command is
 * addressed by its position, so Commands and HotKeys share one order. Before InitHotKeys has run
 * the rows are empty, and names, captions and texts say nothing.
 */
#include "studio/shell/HotKeys.h"

#include <filesystem>
#include <fstream>

#include <Qt>

#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"
#include "studio/shell/StudioSettings.h"

// Row i belongs to Commands[i]; its User combination counts only while Assigned is set there.
std::array<THotKeyCommand, HotKeyCount> HotKeys;

namespace {

// Returned in place of a text for an index outside the table, so a caller that only shows text
// needs no check of its own.
constexpr const char* BadIndexText = "Error execute KeySetString";

struct CommandDef {
    const char* name;
    const char* caption;
    THotKey keys;
};

// The braces follow the field order of THotKey: Ctrl, Alt, Shift, Key, Assigned.
constexpr THotKey Ctrl(uint16_t key) { return {true, false, false, key, true}; }
constexpr THotKey Plain(uint16_t key) { return {false, false, false, key, true}; }

// A row's position is the command's index and its name is the key in the ini and in ".Def" files:
// moving a row shifts the indices, renaming one loses the combination stored under the old name.
// Letters stand as characters because the virtual-key codes of A to Z equal their upper-case ASCII
// codes.
const std::array<CommandDef, HotKeyCount> Commands = {{
    {"NextFile", "Мягкий пуск следующего файла", Ctrl(32)},
    {"TimerAdv", "Включить/Выключить подачу рекламы по таймеру", Ctrl('Q')},
    {"TimerInfo", "Выключить подачу минилистов по таймеру", Ctrl('W')},
    {"TimerText", "Показать ближайший блок объявлений", Ctrl('E')},
    {"GetWaitAdv", "Поставить ожидающий рекламный блок", Ctrl('A')},
    {"GetWaitInfo", "Поставить ожидающий минилист", Ctrl('S')},
    {"GetCurrInfo", "Поставить выделенный ручной минилист", Ctrl('F')},
    {"GetPlayBack", "Поставить текущую подложку", {true, true, false, 'X', true}},
    {"StopPList", "Включить/выключить плейлист", {true, true, false, 'C', true}},
    {"OpenCurrentText", "Открыть ближайшее объявление", Ctrl('D')},
    {"StopListen", "Остановить прослушку", Ctrl('L')},
    {"SendToPList", "Поставить выделенную песню в плейлист", Ctrl(107)},
    {"ExitBrd", "Запуск следующего часа", Ctrl('P')},
    {"OpenSett", "Открыть общие настройки", Plain(123)},
    {"DeletePList", "Удалить из плейлиста", Ctrl(46)},
    {"StartStopSMP", "Запуск-стоп рекламного блока и эмуляции", Ctrl(187)},
    {"FadeOneSong", "Приглушить одну песню", Ctrl('M')},
    {"FadeAllSong", "Приглушить всё", {true, false, true, 'M', true}},
    {"PressPause", "Поставить/снять с паузы", Ctrl(192)},
    {"StartStopBrd", "Начать/завершить вещание", Plain(121)},
    {"LoopElement", "Зациклить элемент/Снять зацикливание", Plain(120)},
    {"StopEffect", "Стоп лайнера/эффекта", Plain(118)},
}};

// Filled by InitHotKeys and held until FreeHotKeyLanguage; the captions are copied into the table
// as strings, so they outlive it.
TLanguageListVar keysLanguage;

// Reads a number the Val way from the front of the text: a sign or "$" is taken, reading stops
// at the first character that does not belong to it, and that character is consumed too.
int TakeNumber(std::string& text)
{
    // From "65,1,0,0" the first call returns 65 and leaves "1,0,0", the next returns 1 and leaves
    // "0,0". An empty text gives 0, so fields missing at the end of a line read as 0.
    size_t i = 0;
    bool negative = false;
    bool hex = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    }
    long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && std::isxdigit(static_cast<unsigned char>(c)))
            digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + digit;
        // Capped after each digit, so a long run of digits cannot overflow: the next step reaches
        // at most 0xFFFFFF * 16 + 15.
        if (value > 0xFFFFFF)
            value = 0xFFFFFF;
    }
    // `i` stands on the character that stopped the reading, and one more is erased whatever it is,
    // so ";" separates fields as well as ",". The minimum covers a number that ends the text.
    text.erase(0, std::min(text.size(), i + 1));
    return static_cast<int>(negative ? -value : value);
}

} // namespace

// Bits 0 to 11 hold the key, bit 12 Alt, bit 13 Ctrl and bit 14 Shift: Ctrl+Shift+M is 77 + (6 <<
// 12) = 24653. Assigned is not stored; DecodeHotKey derives it from the key bits.
uint16_t EncodeHotKey(const THotKey& key)
{
    const int modifiers = (key.Alt ? 1 : 0) | (key.Ctrl ? 2 : 0) | (key.Shift ? 4 : 0);
    return static_cast<uint16_t>((key.Key & 4095) + (modifiers << 12));
}

THotKey DecodeHotKey(uint16_t word)
{
    THotKey key;
    key.Key = word & 4095;
    // A word without key bits is unassigned even when modifier bits are set, as in 4096 (Alt
    // alone). The same rule lets a word of 0 leave the default in force.
    key.Assigned = key.Key != 0;
    key.Alt = (word >> 12) & 1;
    key.Ctrl = (word >> 13) & 1;
    key.Shift = (word >> 14) & 1;
    return key;
}

// Fixed names come first, then the ranges: 81 gives "'Q'", 101 gives "<5>", 123 gives "F12", and a
// code outside them shows its number, 255 as "#255". Quotes and angle brackets keep the main
// digits apart from the pad's: 48 is "'0'", 96 is "<0>".
std::string KeyCodeName(uint16_t code)
{
    switch (code) {
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 19: return "<Pause>";
    case 27: return "<Esc>";
    case 32: return "<Space>";
    case 33: return "<PageUp>";
    case 34: return "<PageDown>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 44: return "<PrintScreen>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 47: return "<Help>";
    case 106: return "<*>";
    case 107: return "<+>";
    case 109: return "<->";
    case 110: return "<.>";
    case 111: return "</>";
    case 144: return "<NumLock>";
    case 145: return "<ScrollLock>";
    case 186: return "\\";
    case 187: return "=";
    case 188: return "<";
    case 189: return "-";
    case 190: return ">";
    case 191: return "/";
    case 192: return "`";
    case 219: return "[";
    case 220: return "~";
    case 221: return "]";
    case 222: return "'";
    case 226: return "|";
    case 229: return "<Process>";
    case 246: return "<Attn>";
    case 247: return "<CrSel>";
    case 248: return "<ExSel>";
    case 249: return "<EraseEOF>";
    case 250: return "<Play>";
    case 251: return "<Zoom>";
    case 253: return "<PA1>";
    case 254: return "<Clear>";
    default: break;
    }
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90))
        return std::string("'") + static_cast<char>(code) + "'";
    if (code >= 96 && code <= 105)
        return "<" + std::to_string(code - 96) + ">";
    if (code >= 112 && code <= 135)
        return "F" + std::to_string(code - 111);
    return "#" + std::to_string(code);
}

// Assigned is not looked at, so choosing between the user's and the default combination is the
// caller's part.
std::string HotKeyComboText(const THotKey& key)
{
    return std::string(key.Ctrl ? "CTRL+" : "") + (key.Alt ? "ALT+" : "") + (key.Shift ? "SHIFT+" : "") +
           KeyCodeName(key.Key);
}

// Throws std::out_of_range on a bad index where HotKeyText returns a text; a negative index
// becomes a huge size_t and is refused too. The reference points into HotKeys, so a later load or
// edit shows through it.
const THotKey& ActiveHotKey(int index)
{
    const THotKeyCommand& command = HotKeys.at(static_cast<size_t>(index));
    return command.User.Assigned ? command.User : command.Default;
}

std::string HotKeyText(int index, bool preferUser)
{
    if (index < 0 || index >= HotKeyCount)
        return BadIndexText;
    const THotKeyCommand& command = HotKeys[static_cast<size_t>(index)];
    return HotKeyComboText(preferUser && command.User.Assigned ? command.User : command.Default);
}

std::string HotKeyHint(int index)
{
    if (index < 0 || index >= HotKeyCount)
        return BadIndexText;
    const std::string& caption = HotKeys[static_cast<size_t>(index)].Caption;
    return StudioSettings.DisableHotKeys ? caption : caption + " (" + HotKeyText(index, true) + ")";
}

void InitHotKeys()
{
    // Without a language object the built-in captions are used, and they are also the fallback
    // handed to GetValue.
    if (Lang)
        Lang->LoadSection("KeysManager", keysLanguage);
    for (size_t i = 0; i < Commands.size(); ++i) {
        THotKeyCommand& command = HotKeys[i];
        command = {};
        command.Name = Commands[i].name;
        command.Caption = Lang ? Lang->GetValue(std::string("Key.") + Commands[i].name, keysLanguage.get(),
                                                Commands[i].caption)
                               : Commands[i].caption;
        command.Default = Commands[i].keys;
    }
    // Must come after the loop, because the names set there are the ini keys that LoadHotKeys
    // reads by.
    LoadHotKeys();
}

void FreeHotKeyLanguage()
{
    keysLanguage.reset();
}

std::string HotKeyDefFile()
{
    return (ProgramFolder() / (ProgramName() + ".Def")).string();
}

void LoadHotKeys()
{
    const std::string def = HotKeyDefFile();
    std::error_code error;
    // Imported before the reading, so that the imported words already count in this load.
    // ImportDefFile opens and closes the station ini itself, which is why it runs ahead of
    // OpenStationIni here.
    if (std::filesystem::exists(def, error))
        ImportDefFile(def);
    OpenStationIni();
    for (THotKeyCommand& command : HotKeys) {
        // A missing entry reads as 0, which decodes to an unassigned key, and the default stays in
        // force.
        const int word = ZMIni.StationIni->ReadInteger("HotKeys", command.Name, 0);
        command.User = DecodeHotKey(static_cast<uint16_t>(word));
    }
    CloseStationIni();
}

void SaveHotKeys()
{
    OpenStationIni();
    for (const THotKeyCommand& command : HotKeys) {
        // Only the user's own combinations are stored. Deleting the entry of an unassigned one
        // keeps an old word from coming back at the next load.
        if (command.User.Assigned)
            ZMIni.StationIni->WriteInteger("HotKeys", command.Name, EncodeHotKey(command.User));
        else
            ZMIni.StationIni->DeleteKey("HotKeys", command.Name);
    }
    CloseStationIni();
}

void ImportDefFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened is left in place, and the ini is not touched.
    if (!file)
        return;
    OpenStationIni();
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line is a name, "=" and four numbers: key, Ctrl, Alt, Shift. "EffPad7=65,1,0,0" is key
        // 65 with Ctrl, word 8192 + 65 = 8257.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = Trim(line.substr(0, equals));
        std::string value = line.substr(equals + 1);
        THotKey key;
        // Each TakeNumber call eats one field, so these four statements must keep this order,
        // which is not the bit order of the stored word. A value that is no number gives key 0,
        // and the command falls back to its default.
        key.Key = static_cast<uint16_t>(TakeNumber(value) & 4095);
        key.Ctrl = TakeNumber(value) == 1;
        key.Alt = TakeNumber(value) == 1;
        key.Shift = TakeNumber(value) == 1;
        key.Assigned = true;
        const uint16_t word = EncodeHotKey(key);
        // Names that begin with "Eff" go to their own section as they are, without a check against
        // a list.
        if (name.compare(0, 3, "Eff") == 0) {
            ZMIni.StationIni->WriteInteger("Effects", name, word);
            continue;
        }
        // The match is exact, letter case included; a name that no command has writes nothing.
        for (const CommandDef& command : Commands)
            if (name == command.name)
                ZMIni.StationIni->WriteInteger("HotKeys", name, word);
    }
    // Closed before it is removed. A removal that fails is passed over, so a file that stays is
    // imported again by the next LoadHotKeys.
    file.close();
    CloseStationIni();
    std::error_code error;
    std::filesystem::remove(path, error);
}

namespace {

// Virtual-key codes that have a Qt key of their own (letters, digits, the numeric pad and the
// function keys follow from ranges).
const std::array<std::pair<uint16_t, int>, 39> QtKeys = {{
    {8, Qt::Key_Backspace}, {9, Qt::Key_Tab}, {13, Qt::Key_Return}, {16, Qt::Key_Shift},
    {17, Qt::Key_Control}, {18, Qt::Key_Alt}, {19, Qt::Key_Pause},
    {27, Qt::Key_Escape}, {32, Qt::Key_Space}, {33, Qt::Key_PageUp}, {34, Qt::Key_PageDown},
    {35, Qt::Key_End}, {36, Qt::Key_Home}, {37, Qt::Key_Left}, {38, Qt::Key_Up},
    {39, Qt::Key_Right}, {40, Qt::Key_Down}, {44, Qt::Key_Print}, {45, Qt::Key_Insert},
    {46, Qt::Key_Delete}, {47, Qt::Key_Help}, {106, Qt::Key_Asterisk | Qt::KeypadModifier},
    {107, Qt::Key_Plus | Qt::KeypadModifier}, {109, Qt::Key_Minus | Qt::KeypadModifier},
    {110, Qt::Key_Period | Qt::KeypadModifier}, {111, Qt::Key_Slash | Qt::KeypadModifier},
    {144, Qt::Key_NumLock}, {145, Qt::Key_ScrollLock}, {186, Qt::Key_Semicolon}, {187, Qt::Key_Equal},
    {188, Qt::Key_Comma}, {189, Qt::Key_Minus}, {190, Qt::Key_Period}, {191, Qt::Key_Slash},
    {192, Qt::Key_QuoteLeft}, {219, Qt::Key_BracketLeft}, {220, Qt::Key_Backslash},
    {221, Qt::Key_BracketRight}, {222, Qt::Key_Apostrophe},
}};

} // namespace

// Qt's codes for digits and upper-case letters equal the virtual-key codes; pad digits and
// function keys are shifted by range, so 101 becomes Key_5 with the keypad bit. Codes 16, 17 and
// 18 give 0, since a modifier key alone makes no combination; QtKeys lists them for the way back.
int HotKeyToQtKey(const THotKey& key)
{
    int qtKey = 0;
    if ((key.Key >= '0' && key.Key <= '9') || (key.Key >= 'A' && key.Key <= 'Z'))
        qtKey = key.Key;
    else if (key.Key >= 96 && key.Key <= 105)
        qtKey = (Qt::Key_0 + key.Key - 96) | Qt::KeypadModifier;
    else if (key.Key >= 112 && key.Key <= 135)
        qtKey = Qt::Key_F1 + key.Key - 112;
    else if (key.Key != 16 && key.Key != 17 && key.Key != 18)
        for (const auto& [code, mapped] : QtKeys)
            if (code == key.Key)
                qtKey = mapped;
    if (qtKey == 0)
        return 0;
    return qtKey | (key.Ctrl ? int(Qt::ControlModifier) : 0) | (key.Alt ? int(Qt::AltModifier) : 0) |
           (key.Shift ? int(Qt::ShiftModifier) : 0);
}

uint16_t QtKeyToVirtualKey(int qtKey, bool keypad)
{
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint16_t>(96 + qtKey - Qt::Key_0);
    if ((qtKey >= '0' && qtKey <= '9') || (qtKey >= 'A' && qtKey <= 'Z'))
        return static_cast<uint16_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(112 + qtKey - Qt::Key_F1);
    // Qt reports the pad's Enter as a key of its own, while the table holds only Key_Return.
    if (qtKey == Qt::Key_Enter)
        return 13;
    if (qtKey == Qt::Key_Meta || qtKey == Qt::Key_AltGr)
        return 18;
    // An exact match, keypad bit included, comes first: the main minus finds 189 here, whereas the
    // looser pass below would meet the pad's 109 before it.
    const int wanted = qtKey | (keypad ? int(Qt::KeypadModifier) : 0);
    for (const auto& [code, mapped] : QtKeys)
        if (mapped == wanted)
            return code;
    // Then the keypad bit is left out, so Home pressed on the pad gives 36, and a plus from the
    // main keys gives 107.
    for (const auto& [code, mapped] : QtKeys)
        if ((mapped & ~int(Qt::KeypadModifier)) == qtKey)
            return code;
    return 0;
}

bool HotKeyOnKeypad(const THotKey& key)
{
    return (HotKeyToQtKey(key) & Qt::KeypadModifier) != 0;
}

bool PressedByKey(const THotKey& key, int qtKey, int modifiers)
{
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    // The pad's plus is not the plus of the main keys.
    if (!key.Assigned || keypad != HotKeyOnKeypad(key))
        return false;
    // QtKeyToVirtualKey also gives 107 for the main plus, so the keypad comparison above is what
    // tells the two apart.
    const uint16_t code = QtKeyToVirtualKey(qtKey, keypad);
    // The modifiers must match exactly: Ctrl+Shift+A does not press Ctrl+A. Code 0 means the Qt
    // key has no virtual-key code and must not match an entry whose key is 0.
    return code != 0 && code == key.Key && key.Ctrl == ((modifiers & Qt::ControlModifier) != 0) &&
           key.Alt == ((modifiers & Qt::AltModifier) != 0) &&
           key.Shift == ((modifiers & Qt::ShiftModifier) != 0);
}
