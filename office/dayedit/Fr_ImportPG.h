#pragma once

// "Импорт из текстового файла": a text playlist picked in a folder tree becomes the working
// day. The decoding, matching and writing live in PlaylistImport; the form lists the folder's
// text files, searches them by name and runs the import.

#include <QDialog>

#include <memory>
#include <string>

#include "office/dayedit/PlaylistImport.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TStringGrid;
class TZMFolder;

class TFrm_ImportPG : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_ImportPG(TDateTime target, QWidget* parent = nullptr);
    ~TFrm_ImportPG() override;

    QLineEdit* EDate = nullptr;
    QLabel* LabPath = nullptr;
    QTreeWidget* DLBT = nullptr;
    TStringGrid* SGFiles = nullptr;
    QLineEdit* EFind = nullptr;
    QProgressBar* Gauge = nullptr;
    QPushButton* SBAbout = nullptr;
    QPushButton* SBImport = nullptr;
    std::unique_ptr<TZMFolder> Folders;

    // Lists the text files of a folder on disk.
    void ShowFiles(const std::string& folder);
    void SBImportClick();
    const std::string& ChosenFile() const { return chosen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SGFilesClick();

    TDateTime target_;
    TImportQuestions questions_;
    std::string folder_;
    std::string chosen_;
    bool searching_ = false;
};

// Shows the form for the target date; true when an import wrote rows and closed it.
bool ShowTextPlaylistImport(TDateTime target);
