#pragma once

// The 22 studio commands a playlist can hold as command elements: fixed keys, built-in
// Russian captions, and the captions of the language file's section "Commands". Both
// programs link this unit.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/media/MediaFileRec.h"

inline constexpr int CommandCount = 22;
// FindCommand's answer for a text that names no command.
inline constexpr uint8_t NoCommand = 255;

struct TStudioCommand {
    std::string_view Key;
    std::string_view Caption;  // built-in
};
extern const std::array<TStudioCommand, CommandCount> StudioCommands;

// Loads the language section "Commands" (keys are the command keys); once at start-up.
void LoadCommands();
// Releases the loaded captions; at shut-down.
void FreeCommands();
// The language file's caption of the command, else its built-in caption; empty outside 0..21.
std::string GetCommandCaption(int index);
// ":" + key, or the built-in caption, exactly; NoCommand for anything else (translated
// captions included).
uint8_t FindCommand(std::string_view text);
// When the text names a studio command the element becomes that command element (kind 9,
// path = the text, title = the command's caption) and the result is true; else the element
// is left untouched.
bool MakeCommandItem(std::string_view text, TMediaFileRec& element);
