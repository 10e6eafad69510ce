#pragma once

// The beds page: the beds of the Underlays table by group; a bed is pre-listened on a right
// press or dragged into the hour playlist (and fetched by the playlist's bed button).

#include <QFrame>

#include "studio/panels/ElementBrowsers.h"
#include "studio/panels/PresenterPanel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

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

    void Init() override;
    void Run() override;
    void ViewCategory();
    void ViewPlayBacks();
    TAirBlockPtr _GetToPlayList() const;
    void SendToListen();

private:
    std::string SelectedName() const;
};
