/*
 * Checks the hot-key table from the stored word to the shown text. The encoding and naming tests
 * need no set-up; the other two write a test station's ini or a ".Def" file first and then look at
 * what the loading, saving or importing made of it.
 */
#include "studio/shell/HotKeys.h"

#include <gtest/gtest.h>

#include "studio/shell/StudioTestStation.h"

// 24653 is 77 + 24576 (Ctrl and Shift), 8224 is 32 + 8192 (Ctrl); 4096 carries Alt but no key,
// hence unassigned.
TEST(HotKeys, KeyWordsEncodeAndDecode)
{
    EXPECT_EQ(EncodeHotKey({true, false, true, 'M', true}), 24653);
    EXPECT_EQ(EncodeHotKey({true, false, false, 32, true}), 8224);
    EXPECT_EQ(EncodeHotKey({false, false, false, 123, true}), 123);
    const THotKey altOnly = DecodeHotKey(4096);
    EXPECT_TRUE(altOnly.Alt);
    EXPECT_FALSE(altOnly.Assigned);
    const THotKey back = DecodeHotKey(24653);
    EXPECT_TRUE(back.Ctrl && back.Shift && !back.Alt && back.Assigned);
    EXPECT_EQ(back.Key, 'M');
}

TEST(HotKeys, KeyNames)
{
    // Takes both ends of the ranges (96 and 105, 135) and codes without a name, 255 and 7.
    const std::vector<std::pair<uint16_t, std::string>> names = {
        {32, "<Space>"}, {81, "'Q'"}, {48, "'0'"}, {96, "<0>"}, {105, "<9>"}, {107, "<+>"}, {123, "F12"},
        {135, "F24"}, {187, "="}, {192, "`"}, {222, "'"}, {254, "<Clear>"}, {255, "#255"}, {7, "#7"}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(KeyCodeName(code), name) << code;
    EXPECT_EQ(HotKeyComboText({true, false, false, 32, true}), "CTRL+<Space>");
    EXPECT_EQ(HotKeyComboText({true, true, true, 65, true}), "CTRL+ALT+SHIFT+'A'");
}

TEST(HotKeys, StoredKeysOverrideDefaultsAndZeroKeepsThem)
{
    StudioTestStation station;
    // 8257 is Ctrl+A for row 13; the stored 0 must leave row 0 on its default.
    TIniFile(station.stationIni()).WriteInteger("HotKeys", "OpenSett", 8257);
    TIniFile(station.stationIni()).WriteInteger("HotKeys", "NextFile", 0);
    InitHotKeys();
    EXPECT_EQ(HotKeyText(13, true), "CTRL+'A'");
    EXPECT_EQ(HotKeyText(13, false), "F12");
    EXPECT_EQ(HotKeyText(0, true), "CTRL+<Space>");
    EXPECT_EQ(HotKeyText(22, true), "Error execute KeySetString");
    EXPECT_EQ(HotKeyHint(-1), "Error execute KeySetString");
    EXPECT_EQ(HotKeyHint(13), "Открыть общие настройки (CTRL+'A')");
    // A global setting, so it is put back for the tests that follow.
    StudioSettings.DisableHotKeys = true;
    EXPECT_EQ(HotKeyHint(13), "Открыть общие настройки");
    StudioSettings.DisableHotKeys = false;

    // Unassigning must delete the entry, not store 0.
    HotKeys[13].User = {};
    HotKeys[2].User = DecodeHotKey(123);
    SaveHotKeys();
    TIniFile ini(station.stationIni());
    EXPECT_FALSE(ini.ValueExists("HotKeys", "OpenSett"));
    EXPECT_EQ(ini.ReadInteger("HotKeys", "TimerInfo", 0), 123);
}

TEST(HotKeys, DefFileIsImportedOnceWithUnknownNamesIgnored)
{
    StudioTestStation station;
    // The lower-case "stopeffect" must not replace 118, and "TimerAdv" mixes a hexadecimal key
    // with ";" and leaves out its last fields.
    const auto def = station.folder().write("ZMStudio.Def",
        "StopEffect=118,0,0,0\r\nEffPad7=65,1,0,0\r\nstopeffect=119,0,0,0\r\nNoSuchCommand=66,1,1,1\r\n"
        "no equals sign\r\nNextFile=garbage\r\nTimerAdv=$51;1\r\n");
    ImportDefFile(def.string());
    TIniFile ini(station.stationIni());
    EXPECT_EQ(ini.ReadInteger("HotKeys", "StopEffect", 0), 118);
    EXPECT_EQ(ini.ReadInteger("Effects", "EffPad7", 0), 8257);
    EXPECT_FALSE(ini.ValueExists("HotKeys", "NoSuchCommand"));
    // The fallback of -1 tells a written 0 from a missing entry.
    EXPECT_EQ(ini.ReadInteger("HotKeys", "NextFile", -1), 0);
    EXPECT_EQ(ini.ReadInteger("HotKeys", "TimerAdv", 0), 0x51 + (2 << 12));
    EXPECT_FALSE(std::filesystem::exists(def));
}
