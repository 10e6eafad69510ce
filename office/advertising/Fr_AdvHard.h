#pragma once

// "Назначение добивок в рекламный блок": the blocks of one day (tomorrow at first) on the
// left, the songs of the base by artist on the right; a song double-clicked (or dropped) onto
// a block becomes its hard filler for that day.

#include <array>
#include <filesystem>
#include <vector>

#include <QWidget>

#include "office/advertising/HardFillers.h"
#include "office/library/DragSource.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TStringGrid;

class TFAdvHard : public QWidget {
    Q_OBJECT
public:
    explicit TFAdvHard(QWidget* parent = nullptr);

    QPushButton* SBBack1Day;
    QDateEdit* ECurrDate;
    QPushButton* SBNext1Day;
    QPushButton* SBClear;
    QPushButton* TBPlay;
    QPushButton* TBFind;
    QPushButton* OpenTextFile;
    QPlainTextEdit* MemoText;
    TStringGrid* SGBlock;
    QListWidget* ListRoot;
    QListWidget* ListSong;
    QLineEdit* EFilter;
    QPushButton* SBSetWithPath;
    QPushButton* SBRefresh;
    // The selected song: path, title, artist, and its block of the shown day.
    std::array<QLabel*, 4> LabSongInfo{};

    int64_t Day() const;
    void SetDay(int64_t day);
    const std::vector<THardBlockRec>& Blocks() const { return blocks_; }
    void ReadBlocks();
    void ShowSongs();
    void ListSongDblClick();
    void HardDelete();
    void TBFindClick();
    void TBPlayClick();
    void SetExact(bool on);
    void ShowSongInfo();
    // Shows the file's lines in the text panel at the bottom; a file that cannot be read is
    // reported and the panel stays as it was.
    void ShowTextFile(const std::filesystem::path& file);
    // A song of this window's song list dropped onto the block grid at the viewport point:
    // the row there is selected and takes the song. False when no block row is there.
    bool DropSong(const QPoint& at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowBlocks();
    void FitBlockColumns();
    void LoadSongs();
    int SelectedBlock() const;
    const THardSongRec* SelectedSong() const;

    TAdvShapeList shapes_;
    std::vector<THardSongRec> songs_;
    std::vector<THardBlockRec> blocks_;
    std::vector<size_t> shown_;  // indices of the listed songs
    void PlaySong(const std::string& path, const std::string& artist, const std::string& title);

    bool exact_ = false;
    bool textShown_ = false;
    TDragArm songArm_;
    bool draggingSong_ = false;  // a drag of this window's song list runs
    QTimer* filterDelay_;
};

void ShowHardFillers();
