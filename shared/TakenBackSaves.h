#pragma once

// A save cut off part-way (a workplace was killed, crashed or lost power while it wrote several
// tables) is taken back by the table engine when a table of it is next opened, by whichever
// program opens it first: what was being saved is lost. A table the engine cannot take back
// (its journal damaged, the file not the one the save wrote, or whether the save finished not
// to be known) stays as the cut-off save left it. The program tells either through its error
// report, which shows it without holding the program and writes it to the station's error log: at
// the start check, which opens every table, or whenever a table is opened later.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/paradox/SaveJournal.h"
#include "shared/ErrorReport.h"

class QObject;

// What the report says of one table taken back, or left as it stands and why.
TErrorKind TakenBackSaveError(const std::filesystem::path& table,
                              paradox::TakeBack result = paradox::TakeBack::Done);
inline constexpr char TakenBackSaveSource[] = "открытие таблицы";

// In force while it lives: each table taken back goes to the error report living then (the
// program's own), at a later turn of the event loop of the thread that made the object; the
// engine may take a table back on any thread.
class TTakenBackSavesReport {
public:
    TTakenBackSavesReport();
    ~TTakenBackSavesReport();
    TTakenBackSavesReport(const TTakenBackSavesReport&) = delete;
    TTakenBackSavesReport& operator=(const TTakenBackSavesReport&) = delete;

private:
    std::unique_ptr<QObject> context_;  // the thread the report is made on
};
