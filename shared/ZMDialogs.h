#pragma once

#include <cstdint>
#include <string_view>

#include <QDialog>

#include "platform/ui/Dialogs.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The studio's message dialog that answers by itself: a count-down bar fills up and, when
// it is full, the dialog closes with its default result.
class TF_ZMMessageDLG : public QDialog {
    Q_OBJECT
public:
    static constexpr int TimerInterval = 100;   // ms

    explicit TF_ZMMessageDLG(QWidget* parent = nullptr);

    // What the dialog shows and answers by itself (set before Init).
    uint8_t DlgType = 0;                  // 0 warning, 1 error, 2 information, 3 confirmation
    TModalResult DefaultResult = mrNone;
    TMsgDlgButtons Buttons = 0;
    int TickCount = 0;

    QWidget* PanC;
    QLabel* SText;
    QWidget* PanL;
    QLabel* Pic;
    QWidget* PanBtn;
    QProgressBar* PBar;
    QTimer* Timer1;

    // Icon, caption, size and buttons from the fields.
    void Init();
    // A button at the running x position (moved on past it).
    QPushButton* CreateButton(const QString& caption, TModalResult result, int& x);
    void ButtonClick();
    // One timer tick of the count-down.
    void Timer1Timer();
    // Stops the count-down when the dialog closes, however it closes.
    void FormClose();

    // Closing through the window frame or Escape answers the default result: the callers
    // expect one of the button results.
    void reject() override;
    void done(int result) override;
};

// Shows the text with the type's icon and caption and the buttons of the set; the result
// is the pressed button's modal result, or the default result when the seconds run out.
TModalResult ZMMessageDlgTimed(std::string_view text, uint8_t type, TMsgDlgButtons buttons,
                               TModalResult defaultResult, int seconds);
