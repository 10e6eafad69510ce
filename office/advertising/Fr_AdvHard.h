#pragma once

// "Назначение добивок в рекламный блок": the blocks of one day (tomorrow at first) on the
// left, the songs of the base by artist on the right; a song double-clicked (or dropped) onto
// a block becomes its hard filler for that day.

#include <vector>

#include <QWidget>

#include "office/advertising/HardFillers.h"

class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class TStringGrid;

class TFAdvHard : public QWidget {
    Q_OBJECT
public:
    explicit TFAdvHard(QWidget* parent = nullptr);
    ~TFAdvHard() override;

    QPushButton* SBBack1Day;
    QDateEdit* ECurrDate;
    QPushButton* SBNext1Day;
    QPushButton* SBClear;
    QPushButton* TBPlay;
    QPushButton* TBFind;
    TStringGrid* SGBlock;
    QListWidget* ListRoot;
    QListWidget* ListSong;
    QLineEdit* EFilter;
    QPushButton* SBSetWithPath;
    QPushButton* SBRefresh;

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

private:
    void ShowBlocks();
    void LoadSongs();
    int SelectedBlock() const;
    const THardSongRec* SelectedSong() const;

    TAdvShapeList shapes_;
    std::vector<THardSongRec> songs_;
    std::vector<THardBlockRec> blocks_;
    std::vector<size_t> shown_;  // indices of the listed songs
    bool exact_ = false;
    QTimer* filterDelay_;
};

void ShowHardFillers();
