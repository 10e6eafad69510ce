#pragma once

// The editor of one day part: which hours of each weekday a song of it may be placed in.

#include <QDialog>

#include <string>

#include "office/rotation/PlayLister.h"

class QLineEdit;
class QMenu;
class QPushButton;
class TStringGrid;

// The day part being edited.
extern TDayPartMask DayPartEdit;

class TF_DayPart : public QDialog {
    Q_OBJECT
public:
    explicit TF_DayPart(QWidget* parent = nullptr);

    void ShowDayPart();
    void SetRegion(bool allowed);
    void SGDPartDblClick();
    void BtnSaveClick();

    QLineEdit* EName = nullptr;
    TStringGrid* SGDPart = nullptr;
    QPushButton *BtnCancel = nullptr, *BtnSave = nullptr;
    QMenu* PMenuGrp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens the editor on the day part of that name, modally.
void ShowDayPartEditor(const std::string& name);
