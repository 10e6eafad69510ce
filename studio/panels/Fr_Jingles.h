#pragma once

// The jingles page: the jingles of a group (or all), a title filter, name or length order, an
// information strip; a jingle is pre-listened on a right press or dragged into the hour
// playlist. The reading is TJingleList's; while the jingles table cannot be read the jingle
// list says why and the page reads it again every second.

#include <cstdint>
#include <functional>

#include <QFrame>

#include "shared/ZMLanguage.h"
#include "studio/panels/ElementBrowsers.h"
#include "studio/panels/PresenterPanel.h"
#include "studio/shell/PageReading.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class TPageNote;

class TF_Jingles : public QFrame, public TPresenterPanel {
    Q_OBJECT
public:
    explicit TF_Jingles(QWidget* parent = nullptr);

    TJingleList List;
    int Chosen = -1;
    uint64_t LastTick = 0;
    uint64_t ReloadTime = 0;

    QListWidget* ListJing;
    QListWidget* ListRoot;
    QLineEdit* SrSong;
    QLineEdit* EFilter;
    QLineEdit* SrRoot;
    QLabel* PanSong;
    QLabel* PanRoot;
    QToolButton* SBRefresh;
    QToolButton* SBN;
    QToolButton* SBT;
    QLabel* LPath;
    QLabel* LCat;
    QLabel* LTime;
    // Over the jingle list while the table cannot be read.
    TPageNote* LabUnread;

    void Init() override;
    void Run() override;
    void Bye() override;
    void Tick(uint64_t now) override;
    void RefreshJingles();
    void ShowJingles();
    void ListJingClick();
    TAirBlockPtr _GetToPlayList() const;
    void SendToListen();

private:
    enum TJinglesPart { jpGroups, jpJingles };
    bool ReadJingles(TJinglesPart part, const std::function<void()>& read);
    std::string SelectedGroup() const;
    TPageReading reading_{"Страница джинглов"};
    bool busy_ = false;
    TLanguageListVar texts_;
};
