#pragma once

// The files of the tables the music library works on.

#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "shared/station/StationTables.h"

class QToolButton;
class QWidget;

// The table's file as the station's settings name it.
std::string LibraryTable(int number);
// The BaseSong table's file, quoted for an SQL statement.
std::string BaseSongTable();
// "SELECT DISTINCT <column> FROM BaseSong ORDER BY <column>", empty values left out.
std::vector<std::string> DistinctSongValues(const std::string& column);

// The file of a stored song path: an absolute one as it stands, else below the music folder.
std::string SongFileOnDisk(const std::string& storedPath);
// The playing length in seconds (headers first, else decoded by the office player); 0 when
// the file is missing or cannot be read.
double GetFileDuration(const std::string& storedPath);
// The file's modification time as a date-time; 0 when it is missing.
double FileDateOf(const std::string& fileOnDisk);

// A text tool button of the library's windows, named for the language files, with its hint.
QToolButton* NamedToolButton(QWidget* parent, const char* name, const char* text, const char* hint);

// A message of the library's windows with an OK button.
void LibraryMessage(const std::string& text, TMsgDlgType type = mtError);
// A Yes/No question; true on Yes.
bool LibraryConfirm(const std::string& text, TMsgDlgType type = mtConfirmation);
