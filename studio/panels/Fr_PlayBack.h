#pragma once

// The beds page: the beds of the Underlays table by group; a bed is pre-listened on a right
// press or dragged into the hour playlist (and fetched by the playlist's bed button). While
// the table cannot be read the bed list says why and the page reads it again every second.

#include <cstdint>
#include <functional>

#include <QFrame>

#include "studio/panels/ElementBrowsers.h"
#include "studio/panels/PresenterPanel.h"
#include "studio/shell/PageReading.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class TPageNote;

class TF_PlayBack : public QFrame, public TPresenterPanel {
    Q_OBJECT
public:
    explicit TF_PlayBack(QWidget* parent = nullptr);

    TBedList List;
    QListWidget* SGPlist;
    QListWidget* SGCategory;
    QLineEdit* EFND;
    QToolButton* SBUpdate;
    // Caption the language file may give the beds' artist (section "Under").
    QLabel* Artist;
    // Over the bed list while the table cannot be read.
    TPageNote* LabUnread;
    uint64_t LastTick = 0;

    void Init() override;
    void Run() override;
    void Tick(uint64_t now) override;
    void ViewCategory();
    void ViewPlayBacks();
    // The chosen bed's block; none when it is gone from the table or cannot be read.
    TAirBlockPtr _GetToPlayList();
    void SendToListen();

private:
    enum TBedsPart { bpGroups, bpBeds };
    bool ReadBeds(TBedsPart part, const std::function<void()>& read);
    // The beds read, or why none could be.
    void ShowBeds();
    std::string SelectedName() const;
    TPageReading reading_{"Страница подложек"};
};
