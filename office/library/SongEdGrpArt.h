#pragma once

// The artist group ("duet") of a song: the single artists of a song performed by several,
// kept as SongGrpArt rows (FID = the group, FNumber = the position from 0), while the song's
// FArtist holds only their display text. The window edits one song card's group.

#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "shared/media/SongCard.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// The words that join artists, tried in this order; matched ignoring letter case.
extern const std::vector<std::string_view> JoiningWords;
// True when the word occurs at position 2 or later and the trimmed texts around its first
// occurrence are both non-empty.
bool JoiningWordSplits(std::string_view text, std::string_view word);
// The first joining word that splits the text; empty when none does.
std::string_view FirstSplittingWord(std::string_view text);
// The parts of the text between occurrences of the word, trimmed, in order.
std::vector<std::string> SplitAtWord(std::string_view text, std::string_view word);
// The lowest group number from 1 not in use (counting on while numbers are used from 1).
int NewArtistGroupNumber();
std::vector<std::string> ReadArtistGroup(int groupId);
// Stores the members: two or more replace the group's rows (a new group when the card has
// none); one removes the card's group. The card's display text is set to `display`.
void SaveArtistGroup(TSongCard& card, const std::vector<std::string>& members, const std::string& display);

class TSongEdGrpArtForm : public QDialog {
    Q_OBJECT
public:
    explicit TSongEdGrpArtForm(const TSongCard& card, QWidget* parent = nullptr);

    TSongCard Card;
    QListWidget* LbArtist;
    QListWidget* LbBaseArts;
    QLineEdit* EShow;
    QLineEdit* ESeparator;
    QCheckBox* CBHold;
    QLineEdit* EFnd;
    QToolButton* SBAdd;
    QToolButton* SBAddAsIs;
    QToolButton* SBDelete;
    QToolButton* SBUp;
    QToolButton* SBDown;
    QToolButton* SBDuetToo;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    void SBAddClick();
    void SBAddAsIsClick();
    void SBDeleteClick();
    void MoveMember(int step);
    void SBDuetTooClick();
    void BtnSaveClick();
    void RebuildDisplay();
    void UpdateButtons();
    std::vector<std::string> Members() const;

private:
    void AddMember(const std::string& name);
    void SplitMember(int row, std::string_view word);
    std::string openedSeparator_;
    bool openedHold_ = false;
};

// Edits the card's group; true (the card changed) when the window was saved.
bool EditArtistGroup(TSongCard& card);
