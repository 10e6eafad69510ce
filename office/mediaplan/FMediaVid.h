#pragma once

// "Вид медиаплана": how the media plan is written to a file; the choices are kept in the
// station's settings.

#include <QDialog>

#include "office/mediaplan/MediaPlanOutput.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

class TFr_MediaVid : public QDialog {
    Q_OBJECT
public:
    explicit TFr_MediaVid(bool offerCosts, QWidget* parent = nullptr);

    QButtonGroup* RgMode;
    QButtonGroup* RGFTime;
    QButtonGroup* RGTypeOf;
    QCheckBox* CBCalcSize;
    QCheckBox* CBCash;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

    // The options of the output from the controls; costs only while the box is offered.
    TMediaPlanOutOptions Options() const;
    // "Выполнить": the choices stored and the window closed with OK.
    void BtnOkClick();

private:
    QGroupBox* Group(const char* caption, QButtonGroup*& buttons,
                     std::initializer_list<const char*> items);

    bool offerCosts_;
};

// Shows the window; true with the chosen options when it was closed with "Выполнить".
bool ShowMediaPlanView(bool offerCosts, TMediaPlanOutOptions& options);
