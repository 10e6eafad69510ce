/*
 * Recognises command texts by scanning a fixed table and gives captions from the language file,
 * falling back to the table's own. A command's number is its row in that table, so reordering rows
 * changes what FindCommand returns. The loaded captions sit in one function-local variable shared
 * by loading, lookup and release. Lang must be set before LoadCommands, which otherwise loads
 * nothing.
 */
#include "shared/station/ZMCommands.h"

#include "shared/ZMLanguage.h"

const std::array<TStudioCommand, CommandCount> StudioCommands = {{
    {"Ret", "Ретрансляция"},
    {"Brd", "Вещание"},
    {"Stop", "Команда <СТОП>"},
    {"Run", "Плейлист"},
    {"RClock", "Сведение часов"},
    {"RunSrc1", "Пуск источник 1"},
    {"RunSrc2", "Пуск источник 2"},
    {"RunSrc3", "Пуск источник 3"},
    {"RunSrc4", "Пуск источник 4"},
    {"ActSrc1", "Переход на источник 1"},
    {"ActSrc2", "Переход на источник 2"},
    {"ActSrc3", "Переход на источник 3"},
    {"ActSrc4", "Переход на источник 4"},
    {"StopSrc1", "Стоп источник 1"},
    {"StopSrc2", "Стоп источник 2"},
    {"StopSrc3", "Стоп источник 3"},
    {"StopSrc4", "Стоп источник 4"},
    {"RunAbsRet", "Безусловная ретрансляция"},
    {"StopAbsRet", "Стоп безусл. ретрансляции"},
    {"SilenceOff", "Тишину вЫключить"},
    {"SilenceOn", "Тишину включить"},
    {"SngFromList", "Песня из плейлиста"},
}};

namespace {

TLanguageListVar& CommandCaptions()
{
    static TLanguageListVar captions;
    return captions;
}

} // namespace

void LoadCommands()
{
    if (Lang)
        Lang->LoadSection("Commands", CommandCaptions());
}

void FreeCommands()
{
    CommandCaptions().reset();
}

std::string GetCommandCaption(int index)
{
    // Checked before the cast below, which would turn -1 into a huge unsigned index.
    if (index < 0 || index >= CommandCount)
        return {};
    const TStudioCommand& command = StudioCommands[static_cast<size_t>(index)];
    if (!Lang)
        return std::string(command.Caption);
    return Lang->GetValue(command.Key, CommandCaptions().get(), command.Caption);
}

uint8_t FindCommand(std::string_view text)
{
    if (text.empty())
        return NoCommand;
    // The colon picks the column compared: ":Ret" matches the key in row 0, while "Ret" is
    // compared with captions only and gives NoCommand.
    const bool byKey = text.front() == ':';
    if (byKey)
        text.remove_prefix(1);
    for (size_t i = 0; i < StudioCommands.size(); ++i)
        if ((byKey ? StudioCommands[i].Key : StudioCommands[i].Caption) == text)
            return static_cast<uint8_t>(i);
    return NoCommand;
}

bool MakeCommandItem(std::string_view text, TMediaFileRec& element)
{
    const uint8_t command = FindCommand(text);
    if (command == NoCommand)
        return false;
    element.Kind = etCommand;
    // Path keeps the text as given, colon included.
    element.Path = text;
    element.Title = GetCommandCaption(command);
    return true;
}
