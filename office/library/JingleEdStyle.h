#pragma once

// The card editor of the jingle, effect and bed bases: cards for the new files of the kind's
// media folder (found through the library's one file listing), or for elements the panel hands
// in; a title and a group for each, saved into the kind's table. The cards themselves are a
// plain class, the window only shows them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "shared/media/MediaFileRec.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;

class TJingleCards {
public:
    explicit TJingleCards(uint16_t kind);

    uint16_t Kind() const { return kind_; }
    // The media folder without its trailing backslash, and the element table.
    const std::string& Folder() const { return folder_; }
    const std::string& Table() const { return table_; }
    std::string FullPath(const TMediaFileRec& card) const { return folder_ + card.Path.str(); }

    std::vector<TMediaFileRec> Cards;

    // A copy of an element of the table; its file date is the file's, when it is there.
    void AddItem(const TMediaFileRec& element);
    // A card for every playable file below the folder that no row names (letter case
    // ignored): title from the file name, values from its side-car, else its marker file,
    // else the kind's default mix. `progress` gets the count of files found.
    void AddFiles(const std::function<void(size_t)>& progress = {});
    // 0 by path, 1 by title, 2 newest file first.
    void Sort(int mode);
    std::vector<std::string> Groups() const;
    // Saves the cards of the rows that have a title and a group; those saved leave the list.
    // The messages of cards refused (a title another file holds) are returned.
    std::vector<std::string> Save(const std::vector<int>& rows);

private:
    uint16_t kind_;
    std::string folder_;
    std::string table_;
};

class TJingleEdStyleForm : public QDialog {
    Q_OBJECT
public:
    TJingleEdStyleForm(TJingleCards& cards, QWidget* parent = nullptr);
    ~TJingleEdStyleForm() override;

    QListWidget* LbArray;
    QLineEdit* EFnd;
    QToolButton* SBSort[3];
    QToolButton* SBPlayStop;
    QLabel* LPosition;
    QLineEdit* EName;
    QPushButton* SBSetMix;
    QListWidget* LBCategory;
    QToolButton* SBAMood;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    void ShowList();
    void LbArrayClick();
    void VeryfyBtn();
    void LBCategoryClick();
    void SBAMoodClick();
    void BtnSaveClick();
    void SBPlayClick();
    void SBStopClick();
    void ViewCurrentStatus();

private:
    TMediaFileRec* Current();
    std::vector<int> SelectedRows() const;

    TJingleCards& cards_;
    bool busy_ = false;
    TMediaFileRec playItem_;
    QTimer* timer_;
};

// The editor on the new files of the kind's folder; shows nothing when there are none.
void ShowJingleCardForFiles(uint16_t kind);
// The editor on the given elements of the kind's table.
void ShowJingleCards(uint16_t kind, const std::vector<TMediaFileRec>& elements);
