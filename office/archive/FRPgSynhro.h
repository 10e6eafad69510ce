#pragma once

// "Синхронизация баз Zelmora": the import of the outside music scheduler's songs. The first
// page maps the scheduler's sound-code families to the song fields; "Выполнить!" reads the
// scheduler's songs, lists the refused ones and the ones to be added; "Да, произвести запись"
// writes them and adds their new names to the rule table.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <QDialog>

#include "office/archive/PGImport.h"

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

class TFRPgSynhroForm : public QDialog {
    Q_OBJECT
public:
    explicit TFRPgSynhroForm(const std::filesystem::path& folder, QWidget* parent = nullptr);

    QTabWidget* Pages;
    QWidget* PageMap;
    QWidget* PageErrors;
    QWidget* PageAdd;
    QTableWidget* SGFam;
    QTableWidget* SGOur;
    QPushButton* SBSet;
    QPushButton* SBClear;
    QPushButton* SBRunImport;
    QCheckBox* CBCheckFiles;
    QTableWidget* SGS;
    QPushButton* SBErrorsExcel;
    QPushButton* SBNext;
    QTableWidget* SGO;
    QPushButton* SBRecord;
    QPushButton* SBAddExcel;

    void Assign(int family, int slotRow);
    void SBRunImportClick();
    void SBNextClick();
    // Writes the songs and the names; the window closes when done.
    void SBRecordClick();
    const TPGImport& Import() const { return import_; }

private:
    void ShowSlot(int slot);
    void ShowPage(QWidget* page, bool shown);
    // The grid into a new workbook under a title row filled over `filled` columns.
    void ExportGrid(const QTableWidget& grid, const char* title, uint8_t titleColor, int filled,
                    const std::vector<double>& widths);

    std::filesystem::path folder_;
    std::vector<TPGFamily> families_;
    TPGMapping mapping_;
    TPGImport import_;
};

// True when the folder holds every table of the scheduler; else tells which one it lacks.
bool CheckPGTables(const std::filesystem::path& folder);
// Opens the window on the scheduler's folder, modally.
void ShowPGSynhro(const std::filesystem::path& folder);
