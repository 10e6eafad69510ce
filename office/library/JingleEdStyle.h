#pragma once

// The card editor of the jingle, effect and bed bases: cards for the new files of the kind's
// media folder (found through the library's one file listing), or for elements the panel hands
// in; a title and a group for each, saved into the kind's table. The cards themselves are a
// plain class, the window only shows them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>

#include "office/shell/RowMerge.h"
#include "shared/media/MediaFileRec.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;

// A card another workplace changed meanwhile where the user did too (nothing written).
struct TJingleConflict {
    std::string Path;  // upper-cased
    std::vector<TRowConflict> Fields;
    TMediaFileRec Stored;  // the row as stored now
    TMediaFileRec Merged;  // that row with the user's other changes
};
struct TJingleSave {
    std::vector<std::string> messages;
    std::vector<TJingleConflict> conflicts;
};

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
    // A card of an element handed in writes only what changed from the element as read
    // (office/shell/RowMerge.h), and one whose row is gone is not added again; a card for a
    // new file adds its row. The messages of cards refused (a title another file holds, a row
    // gone) and the conflicts are returned. A card of a conflict in `overShown`, answered
    // "Записать", writes over the values its questions showed (TRowWrite::OverShown).
    TJingleSave Save(const std::vector<int>& rows,
                     const std::vector<TJingleConflict>& overShown = {});
    // "Перечитать" for a conflict: the card shows the row as stored with the user's other
    // changes, and is read anew.
    void Reread(const TJingleConflict& conflict);
    // The rows of the cards in conflict.
    std::vector<int> RowsOf(const std::vector<TJingleConflict>& conflicts) const;
    // How a message names the card: "джингла «…»".
    std::string RecordText(const TMediaFileRec& card) const;

private:
    uint16_t kind_;
    std::string folder_;
    std::string table_;
    std::map<std::string, TMediaFileRec> read_;  // elements handed in, by upper-cased path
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
