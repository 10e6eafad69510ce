#pragma once

// The studio's 22 hot-key commands: their names, captions and default key combinations, the
// 16-bit key word kept in the station ini, the ".Def" import file and the key names shown to
// the user. The main window turns the table into application-wide shortcuts.

#include <array>
#include <cstdint>
#include <string>

struct THotKey {
    bool Ctrl = false;
    bool Alt = false;
    bool Shift = false;
    uint16_t Key = 0;  // virtual-key code
    bool Assigned = false;
};

struct THotKeyCommand {
    std::string Name;
    std::string Caption;
    THotKey User;
    THotKey Default;
};

inline constexpr int HotKeyCount = 22;
inline constexpr int HotKeyFirstId = 1000;
inline constexpr int EffectKeyFirstId = 2000;

extern std::array<THotKeyCommand, HotKeyCount> HotKeys;

// Names, captions (language section "KeysManager") and defaults, then LoadHotKeys.
void InitHotKeys();
void FreeHotKeyLanguage();
// Imports the ".Def" file beside the program when there is one, then reads section "HotKeys".
void LoadHotKeys();
void SaveHotKeys();
// Imports a ".Def" file into the station ini and deletes it.
void ImportDefFile(const std::string& path);
// The ".Def" file of the program: its file name with ".Def".
std::string HotKeyDefFile();

uint16_t EncodeHotKey(const THotKey& key);
THotKey DecodeHotKey(uint16_t word);
std::string KeyCodeName(uint16_t code);
std::string HotKeyComboText(const THotKey& key);
// The combination in force (the user's when asked and assigned, else the default).
std::string HotKeyText(int index, bool preferUser);
const THotKey& ActiveHotKey(int index);
// The caption, and unless the hot keys are off, " (" + the combination + ")".
std::string HotKeyHint(int index);

// The Qt key sequence of a combination (Qt's key and modifier bits combined); 0 for a key
// code that has no Qt key.
int HotKeyToQtKey(const THotKey& key);
// The virtual-key code of a Qt key (`keypad`: pressed on the numeric pad); 0 when none.
uint16_t QtKeyToVirtualKey(int qtKey, bool keypad);
// Whether the combination's key lies on the numeric pad. Qt drops the pad's modifier before
// it matches a key press against its shortcuts, so a shortcut made of such a combination
// never fires: these keys are looked up from the key press itself (PressedByKey).
bool HotKeyOnKeypad(const THotKey& key);
// Whether a key press (Qt's key and modifiers, the numeric pad's included) is the combination.
bool PressedByKey(const THotKey& key, int qtKey, int modifiers);
