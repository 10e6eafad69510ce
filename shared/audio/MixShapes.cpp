#include "shared/audio/MixShapes.h"

#include <algorithm>
#include <sstream>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"

namespace {

// Opened at each use: the program folder is the one of the moment (tests point it elsewhere).
TIniFile MixesIni()
{
    return TIniFile(ProgramFolder() / "Mixes.Ini");
}

int WordAsInteger(const std::vector<std::string>& words, size_t index)
{
    if (index >= words.size())
        return 0;
    try {
        return std::stoi(words[index]);
    } catch (const std::exception&) {
        return 0;  // a damaged word reads as 0, as the original's conversion did
    }
}

void ParseSide(const std::string& side, int8_t& first, int8_t& second, uint16_t& length, bool& flag)
{
    std::istringstream in(side);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    first = static_cast<int8_t>(std::clamp(WordAsInteger(words, 0), -128, 127));
    second = static_cast<int8_t>(std::clamp(WordAsInteger(words, 1), -128, 127));
    length = static_cast<uint16_t>(std::clamp(WordAsInteger(words, 2), 0, 65535));
    flag = words.size() < 4 || words[3] != "0";
}

}  // namespace

TMixShape ParseMixShape(const std::string& text)
{
    TMixShape shape;
    const size_t split = text.find(';');
    const std::string in = text.substr(0, split);
    const std::string out = split == std::string::npos ? std::string() : text.substr(split + 1);
    ParseSide(in, shape.InCutLevel, shape.InEndLevel, shape.InLength, shape.InSetsMixIn);
    ParseSide(out, shape.OutMixLevel, shape.OutStopLevel, shape.OutLength, shape.OutVolumeOnly);
    return shape;
}

std::string MixShapeText(const TMixShape& s)
{
    std::ostringstream out;
    out << int(s.InCutLevel) << ' ' << int(s.InEndLevel) << ' ' << s.InLength << ' ' << (s.InSetsMixIn ? 1 : 0) << ';'
        << int(s.OutMixLevel) << ' ' << int(s.OutStopLevel) << ' ' << s.OutLength << ' ' << (s.OutVolumeOnly ? 1 : 0);
    return out.str();
}

namespace {

// A file without any shape gets "Default" with its default text. Within a locked step of the
// file: a shape another workplace saves meanwhile is never overwritten by the default one.
void AddDefaultShape(TIniFile& ini)
{
    if (ini.ReadSection("Settings").empty())
        ini.WriteString("Settings", "Default", DefaultMixShapeText);
}

std::vector<std::string> SortedShapeNames(TIniFile& ini)
{
    std::vector<std::string> names = ini.ReadSection("Settings");
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    });
    return names;
}

}  // namespace

std::vector<std::string> LoadMixShapeNames()
{
    TIniFile ini(ProgramFolder() / "Mixes.Ini");
    if (ini.ReadSection("Settings").empty())
        ini.LockedUpdate([&] { AddDefaultShape(ini); });
    return SortedShapeNames(ini);
}

void LoadMixShape(const std::string& name, TMixShape& shape)
{
    shape = ParseMixShape(MixesIni().ReadString("Settings", name, DefaultMixShapeText));
}

std::string GetTypeMixShapeName(int type)
{
    return MixesIni().ReadString("Types", "Type_" + std::to_string(type), "Default");
}

void SetTypeMixShapeName(int type, const std::string& name)
{
    if (GetTypeMixShapeName(type) != name)
        MixesIni().WriteString("Types", "Type_" + std::to_string(type), name);
}

bool MixShapeExists(const std::string& name)
{
    for (const std::string& existing : MixesIni().ReadSection("Settings"))
        if (AnsiCompareText(existing, name) == 0)
            return true;
    return false;
}

void SaveMixShape(const std::string& name, const TMixShape& shape)
{
    MixesIni().WriteString("Settings", name, MixShapeText(shape));
}

namespace {

void MoveTypes(TIniFile& ini, const std::string& from, const std::string& to)
{
    for (const std::string& key : ini.ReadSection("Types")) {
        if (key.rfind("Type_", 0) != 0)
            continue;
        if (AnsiCompareText(ini.ReadString("Types", key, ""), from) == 0)
            ini.WriteString("Types", key, to);
    }
}

}  // namespace

// Renaming and deleting are one step each under the file's lock: the types are moved as the
// file holds them then, so a type another workplace pointed elsewhere meanwhile stays there, and
// the shape is never left under neither name.
void RenameMixShape(const std::string& oldName, const std::string& newName, const TMixShape& shape)
{
    TIniFile ini(ProgramFolder() / "Mixes.Ini");
    ini.LockedUpdate([&] {
        MoveTypes(ini, oldName, newName);
        if (AnsiCompareText(oldName, newName) != 0)
            ini.DeleteKey("Settings", oldName);
        ini.WriteString("Settings", newName, MixShapeText(shape));
    });
}

std::string DeleteMixShape(const std::string& name)
{
    TIniFile ini(ProgramFolder() / "Mixes.Ini");
    std::string replacement;
    ini.LockedUpdate([&] {
        AddDefaultShape(ini);
        for (const std::string& other : SortedShapeNames(ini)) {
            if (AnsiCompareText(other, name) != 0) {
                replacement = other;
                break;
            }
        }
        if (!replacement.empty())
            MoveTypes(ini, name, replacement);
        ini.DeleteKey("Settings", name);
        AddDefaultShape(ini);
    });
    return replacement;
}
