#pragma once

// The clock panel of the main window: weekday, date and time, the station logo (Ctrl+Shift
// and a click open the work monitor) and the settings button.

#include <functional>
#include <string>

#include <QFrame>

#include "platform/rtl/DateTime.h"
#include "studio/shell/StudioPanels.h"

class QLabel;
class QTimer;
class QToolButton;

class TF_Timers : public QFrame, public TStudioPanel {
    Q_OBJECT
public:
    explicit TF_Timers(QWidget* parent = nullptr);

    QLabel* ILogo;
    QLabel* LabDOW;
    QLabel* LabDate;
    QLabel* LabTime;
    QToolButton* SBSetting;
    QTimer* TimerLogo;

    // After the settings dialog closed: the main window re-applies what it shows.
    std::function<void()> OnSettingsClosed;

    void Init() override;
    void Run() override;
    void Stop() override;
    void ShowTimes(TDateTime t);
    void TimerTick();
    void SBSettingClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool stopped_ = false;
    bool busy_ = false;
};
