#pragma once

// The music library page: songs narrowed by a root and a second song field, a title filter,
// three orders and the chosen song's card; a song is pre-listened on a right press or a
// double click and dragged into the hour playlist or onto a sound-bite slot. The song list
// reloads lazily from the host's tick. The reading is TSongBrowser's. While the base cannot be
// read (another workplace holds it, it is damaged) the song list says why, the work monitor is
// told once, and the page reads the base again every second until it fills.

#include <cstdint>
#include <functional>
#include <string>

#include <QFrame>

#include "shared/ZMLanguage.h"
#include "studio/panels/PresenterPanel.h"
#include "studio/panels/SongBrowser.h"
#include "studio/shell/PageReading.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class TPageNote;

class TF_BaseOrg : public QFrame, public TPresenterPanel {
    Q_OBJECT
public:
    explicit TF_BaseOrg(QWidget* parent = nullptr);

    TSongBrowser Browser;
    uint64_t LastTick = 0;
    uint64_t ReloadTime = 0;
    bool Loading = false;
    bool StopRequest = false;

    QComboBox* CBRoot;
    QComboBox* CBSec;
    QListWidget* ListRoot;
    QListWidget* ListSec;
    QListWidget* ListSong;
    // Over the song list while the base cannot be read: why, in words the list would cut.
    TPageNote* LabUnread;
    QLineEdit* SrSong;
    QLineEdit* EFilter;
    QLabel* PanSong;
    QLabel* PanSec;
    QLabel* PanRoot;
    QToolButton* SBRefresh;
    QToolButton* SBN;
    QToolButton* SBT;
    QToolButton* SBR;
    // The song information strip and its lines (left column, then right column).
    QFrame* PanView;
    QLabel* LPath;
    QLabel* LArt;
    QLabel* LCat;
    QLabel* LSty;
    QLabel* LMoo;
    QLabel* LTemp;
    QLabel* LLang;
    QLabel* LChd;
    QLabel* LUsed;
    QLabel* LIOu;
    QLabel* LTime;
    QToolButton* SBMinimize;

    void Init() override;
    void Run() override;
    void Bye() override;
    void Tick(uint64_t now) override;
    void ShowRoot();
    void ShowSecond();
    void ShowSong();
    void EchoSongParam();
    // Folds the strip to its first line, or unfolds it to every line.
    void SBMinimizeClick();
    bool InfoFolded() const { return infoFolded_; }
    TAirBlockPtr _GetToPlayList() const;
    void SendToListen();

    // The text the song list shows while the music base cannot be read; empty once it was.
    const std::string& BaseFailure() const { return reading_.Note(); }

private:
    // The parts of the base the page reads, each read again when it failed.
    enum TBasePart { bpRoot, bpSecond, bpSongs };
    bool ReadBase(TBasePart part, const std::function<void()>& read);
    // The songs read, or why none could be.
    void ShowSongList();
    std::string Text(const char* key, const char* fallback) const;
    void FillValues(QListWidget* list, const std::vector<TFilterValue>& values);
    // The song counts of the last load into the value lists' items.
    void ShowCounts(QListWidget* list, const std::vector<TFilterValue>& values);
    QLabel* InfoLabel(TSongInfoLine line) const;
    // The strip's lines in two halves, or in one column where the halves would cut them.
    void ArrangeInfo(int stripWidth);
    // The two value lists beside the song list, or one above the other in a column beside it
    // where the song list would have no room for its titles.
    void ArrangeLists();
    void ShowInfoLines();
    void resizeEvent(QResizeEvent* event) override;
    TPageReading reading_{"Страница песен"};
    bool timerBusy_ = false;
    bool infoFolded_ = false;
    int infoColumns_ = 2;
    int listColumns_ = 0;
    QHBoxLayout* sort_;
    QHBoxLayout* search_;
    QHBoxLayout* rootCounter_;
    TLanguageListVar texts_;
};
