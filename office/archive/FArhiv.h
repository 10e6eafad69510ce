#pragma once

// The archive window: the page "Архив" writes the ticked tables into a ZIP archive in the
// database folder's "Archive" folder and checks it at once; "Обслуживание" checks that the
// element tables' media files exist; "Синхронизация с PG" opens the import from the outside
// music scheduler; "Восстановление баз" lists the archives, checks one, and restores the
// tables from it once the other windows have closed, with the exchange rate its prices stood
// at. Non-modal, one at a time.

#include <filesystem>
#include <optional>
#include <string>

#include <QWidget>

#include "office/archive/MediaCheck.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

struct TArchiveMade {
    std::filesystem::path File;
    size_t Tables = 0;
};
// What the user is told of an archive made: where it was written and how many tables it holds.
std::string ArchiveMadeText(const TArchiveMade& made);

class TArhForm : public QWidget {
    Q_OBJECT
public:
    explicit TArhForm(QWidget* parent = nullptr);
    ~TArhForm() override;

    QTabWidget* Pages;
    QListWidget* ListBase;
    QPushButton* SBAll;
    QPushButton* SBExport;
    QListWidget* ListBases;
    QPushButton* SBAllS;
    QPushButton* SBCheckBase;
    QWidget* PanStatus;
    QLabel* LabStatus;
    QProgressBar* PBStatus;
    QLineEdit* EPGPath;
    QPushButton* SBPGBrowse;
    QPushButton* SBRunImport;
    QListWidget* ListRestore;
    QPushButton* SBCheck;
    QPushButton* SBRestore;

    // One ticked item per archived catalogue table with its fragmentation.
    void UpdateFragmentes();
    // The archives of the database folder, newest first.
    void ReadRestores();
    // Archives the ticked tables, checks the archive and records the archive date; the
    // archive made, or none when no sound archive was made (already told).
    std::optional<TArchiveMade> ExportBase();
    // "Выполнить ": archives as above and tells where the archive was written.
    void SBExportClick();
    // Checks the media files of the ticked maintenance items, unticking each when done.
    void SBCheckBaseClick();
    // The scheduler's folder checked, stored and handed to the import window.
    void SBRunImportClick();
    void SBCheckClick();
    void SBRestoreClick();

    // How the maintenance asks about a missing file; the program asks the user.
    TMissingDecision AskMissing(const TMissingRow& row, int item);

private:
    void SBAllClick();
    QWidget* MaintenancePage();
    QWidget* SynchronisationPage();
    void EnableExport();
};

// The window while it is open, else nullptr.
extern TArhForm* ArhForm;
// Opens the window, or brings the open one to the front.
void ShowArchiveWindow();
// The launcher's archive: opens the window, archives every ticked table and closes it again
// when it was not open before.
void ArchiveTablesNow();
