#pragma once

// What the remote studio views show, worked out from the values the link received: captions,
// header styles, which live-list tools are enabled. The frame only puts these on its controls.

#include <cstdint>
#include <string>

#include "office/remote/RemoteProtocol.h"
#include "platform/rtl/DateTime.h"

// Header label styles: 0 silver, 1 green, 2 olive, 3 red.
struct TStyledText {
    std::string Text;
    int Style = 0;
};

// The count-down header: 0 red, 1..15 olive, 16..60 green, otherwise silver.
int CountdownStyle(int seconds);
// Text and style of an advertising or information block button from its SA or SM value.
TStyledText BlockButtonText(int32_t value);
// The caption of the current element's kind.
std::string RemoteKindCaption(uint8_t kind);
// The relay state's status text; empty for a state outside 0..6.
std::string RelayStateText(uint8_t state);
// The label of a user's rights byte in the user list.
std::string RightsLabel(uint8_t rights);
// Hint of an hour: its playlist, its mix-in and the next hour's start.
std::string HourHint(const TRemoteHourInfo& hour);
// The caption of a special broadcast mode: 1..5 the special lists' names, else "Обычный".
std::string SpecialModeCaption(int mode);
// The special-mode indicator of the hour panel from SX data: state 0 hidden, 1 yellow (a mode
// ends within a day), 2 red (a mode is on), with its hint. False when the data changes
// nothing (fewer than five fields, or a mode number of 6 or more).
struct TSpecialModeView {
    int State = 0;
    std::string Hint;
};
bool DecodeSpecialMode(const std::string& data, TDateTime now, TSpecialModeView& view);

// Background colour of a live-list row by its kind (BGR as the platform's colour numbers); -1
// for the grid's own colour.
int32_t RemoteListColor(uint16_t kind);

// The live list's tools for the selected item: mix/find/pre-listen, keep, delete, count-down.
struct TRemoteTools {
    bool Enabled = false;
    bool Mix = false, Lock = false, Delete = false, Countdown = false;
};
TRemoteTools RemoteToolsFor(uint8_t rights, const TMediaFileRec* item);

// The time label: elapsed or remaining, from the current element.
std::string RemoteTimeText(const TRemoteCurrentFile& current, bool remaining);

// The dialogs' button rules.
bool SettingsSaveEnabled(const std::string& password, const std::string& confirmation);
bool ConnectEnabled(const std::string& ip, int port, const std::string& user,
                    const std::string& password);
bool UserCardSaveEnabled(const std::string& name, const std::string& password);
uint8_t RightsFromBoxes(bool admin, bool editor, bool deleteBlocks, bool countdown);
