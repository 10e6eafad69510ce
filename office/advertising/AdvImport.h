#pragma once

// The import wizard ("Выбор файла", "Список блоков", "Результат"): a text file of a folder is
// analysed into blocks, the blocks the weekly grid has are imported, and the result lists the
// new spots and those without a file. A file with unreadable lines lists them and imports
// nothing.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "office/advertising/AdvImportOps.h"
#include "shared/ZM_Grids.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TStringGrid;
class TZMFolder;

class TF_AdvImp : public QDialog {
    Q_OBJECT
public:
    explicit TF_AdvImp(std::string advFolder, QWidget* parent = nullptr);
    ~TF_AdvImp() override;

    QTabWidget* PC;
    QTreeWidget* DLB;
    TStringGrid* SGFiles;
    QLineEdit* EFind;
    QLabel* LabDir;
    QPushButton* SBImport;
    TStringGrid* SBImp;
    TStringGrid* SBIgn;
    QPushButton* SBExec;
    QPushButton* SBBack;
    TStringGrid* SGErr;
    TStringGrid* SGNew;
    QPushButton* SBFinish;

    // Lists the ".TXT" files of the folder (empty: none).
    void GetListofFiles(const std::string& folder);
    void SGFilesClick();
    void SBImportClick();
    void SBExecClick();
    void SBFinishClick();

    const TImportFile& Analysis() const { return file_; }

private:
    void Show_Files();
    void ShowStep(int step);

    struct TFileEntry {
        std::string Name;
        double Date = 0;
    };
    std::string advFolder_;
    std::string folder_;
    std::string selectedName_;
    std::vector<TFileEntry> files_;
    TGridSortState sort_{0, 0};
    TImportFile file_;
    std::unique_ptr<TZMFolder> tree_;
};

// Opens the wizard modally; the caller reloads its lists afterwards, whatever it did.
void ShowAdvImport(const std::string& advFolder);
