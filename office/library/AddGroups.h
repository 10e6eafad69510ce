#pragma once

// Adding the audio files of a folder of the music folder to the music base: the files are
// listed (with subfolders when asked), those already in BaseSong (under any letter case)
// dropped, and each new file gets a song card from its tags or name, its side-car or its
// marker file; the cards then go to the song card editor, which stores them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "shared/media/MediaTags.h"
#include "shared/media/SongCard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TZMFolder;
class QListWidget;

// Stored paths (relative to the music folder, beginning with "\", upper-cased) of the
// playable files under a folder on disk. `progress` gets the count every 100 files and
// may return false to stop the listing.
std::vector<std::string> ListMediaFiles(const std::string& musicFolder, const std::string& folderOnDisk,
                                        bool withSubfolders, const std::function<bool(size_t)>& progress = {});
// Removes the paths BaseSong holds (letter case ignored); the list ends up sorted.
void DropPathsInBase(std::vector<std::string>& paths, const std::string& baseSongPath);

struct TNameOptions {
    bool FromName = false;         // title and artist from the file name, not from the tags
    bool ArtistFirst = true;       // the name's first part is the artist
    std::string Separator = " - ";
    TTagOptions Tags;
};

// The working card of a run: dates today, release year this year, day part "*".
TSongCard NewWorkingCard();
// Fills the working card for one file (see AddGroups.cpp); false with the reason when the
// file cannot be read (it is then left out of the run).
bool PrepareSongFile(const std::string& musicFolder, const std::string& path, const TNameOptions& options,
                     TSongCard& card, std::string& reason);

class TAddGrpForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddGrpForm(QWidget* parent = nullptr);
    ~TAddGrpForm() override;

    QTreeWidget* DLBT;
    QPushButton* BtnRefresh;
    QLabel* LabWhere;
    QCheckBox* CBWithSubdir;
    QCheckBox* CBNew;
    QCheckBox* CBRead;
    QComboBox* CBN1;
    QComboBox* CBR;
    QComboBox* CBN2;
    QComboBox* CBAuthorT;
    QComboBox* CBSource1;
    QComboBox* CBSource2;
    QListWidget* SGFiles;
    QListWidget* LbSkipped;
    QLabel* DirAdd;
    QProgressBar* PB1;
    QPushButton* BtnSave;
    QPushButton* BtnCancelRun;
    QPushButton* BtnClose;

    std::string CurrentFolder;       // on disk
    std::vector<std::string> Files;  // stored paths
    std::vector<std::string> Skipped;  // "path: reason" of the last run
    bool Stored = false;           // an editor run stored its whole batch

    void SelectFolder(const std::string& folderOnDisk);
    // Builds the folder tree anew from the music folder ("Обновить проводник").
    void BuildTree();
    void BuildFileList();
    void BtnSaveClick();
    TNameOptions Options() const;

private:
    // Adds the listed files of the folder through the song card editor.
    void AddFolderFiles();
    void ShowOptions();
    // Pre-listens to the file of a row, prepared as it would be added.
    void PlayFileRow(int row);
    bool cancelled_ = false;
    bool running_ = false;
    std::unique_ptr<TZMFolder> folders_;
};

// The dialog's note on where songs must lie (the music folder, shown as the user knows it)
// and what to do with files elsewhere.
std::string SongFolderNote(const std::string& musicFolder);

// Opens the window; true when an editor run started from it stored its batch.
bool ShowAddFilesDialog();
