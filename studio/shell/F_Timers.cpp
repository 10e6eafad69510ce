/*
 * Builds the clock panel and keeps it up to date. Init fills the labels and loads the logo, Run
 * starts a 20 ms timer, and each tick asks UpdateNow whether the shared NowParts moved on before
 * the captions are renewed. Stop ends this for good, as nothing here clears its flag. The settings
 * button and a key-and-click on the logo open the two dialogs.
 */
#include "studio/shell/F_Timers.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/ProgramFolder.h"
#include "platform/ui/Forms.h"
#include "shared/Engine.h"
#include "shared/ZMTDate.h"
#include "studio/shell/F_Monitor.h"
#include "studio/shell/F_Setting.h"

namespace {

// Sets the text only when it differs, so the weekday and date labels are left alone on nearly
// every second.
void ShowLabelCaption(QLabel* label, const std::string& text)
{
    const QString caption = QString::fromStdString(text);
    if (label->text() != caption)
        label->setText(caption);
}

} // namespace

TF_Timers::TF_Timers(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Timers");
    SetComponentClass(*this, "TPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    ILogo = new QLabel("Zelmora", this);
    ILogo->setObjectName("ILogo");
    ILogo->setAlignment(Qt::AlignCenter);
    QFont logoFont = ILogo->font();
    logoFont.setBold(true);
    logoFont.setPointSize(14);
    ILogo->setFont(logoFont);
    LabDOW = new QLabel(this);
    LabDOW->setObjectName("LabDOW");
    LabDate = new QLabel(this);
    LabDate->setObjectName("LabDate");
    LabTime = new QLabel(this);
    LabTime->setObjectName("LabTime");
    QFont timeFont = LabTime->font();
    timeFont.setPointSize(22);
    timeFont.setBold(true);
    LabTime->setFont(timeFont);
    for (QLabel* label : {LabDOW, LabDate, LabTime})
        label->setAlignment(Qt::AlignCenter);
    SBSetting = new QToolButton(this);
    SBSetting->setObjectName("SBSetting");
    SBSetting->setText("Настройки");
    SBSetting->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SBSetting->setAutoRaise(true);
    layout->addWidget(ILogo);
    layout->addWidget(LabDOW);
    layout->addWidget(LabDate);
    layout->addWidget(LabTime);
    layout->addWidget(SBSetting, 0, Qt::AlignHCenter);
    TimerLogo = new QTimer(this);
    // Polling far more often than once a second keeps the displayed second close to the real
    // change.
    TimerLogo->setInterval(20);
    connect(TimerLogo, &QTimer::timeout, this, &TF_Timers::TimerTick);
    connect(SBSetting, &QToolButton::clicked, this, &TF_Timers::SBSettingClick);
}

void TF_Timers::Init()
{
    // No real second is 99, so the following UpdateNow cannot take the current second for one
    // already seen.
    NowParts.LastSecond = 99;
    UpdateNow();
    const QPixmap logo(QString::fromStdString((ProgramFolder() / "Logo.BMP").string()));
    // Without a readable bitmap the text logo stays. Otherwise it is fitted into the label's width
    // by 48 pixels with its proportions kept: 400x100 in a 160-wide label becomes 160x40.
    if (!logo.isNull())
        ILogo->setPixmap(logo.scaled(ILogo->width(), 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ShowTimes(NowParts.Now);
}

void TF_Timers::Run()
{
    ShowTimes(Now());
    TimerLogo->start();
}

void TF_Timers::Stop()
{
    stopped_ = true;
    TimerLogo->stop();
}

void TF_Timers::ShowTimes(TDateTime t)
{
    ShowLabelCaption(LabDOW, FormatDateTime("dddd", t));
    ShowLabelCaption(LabDate, FormatDateTime("dd mmmm yy", t));
    ShowLabelCaption(LabTime, FormatDateTime("hh:nn:ss", t));
}

void TF_Timers::TimerTick()
{
    // A tick that arrives while another is still at work, or after Stop, is dropped.
    if (busy_ || stopped_)
        return;
    busy_ = true;
    if (UpdateNow())
        ShowTimes(NowParts.Now);
    busy_ = false;
}

void TF_Timers::SBSettingClick()
{
    // The button stays disabled until the dialog has closed, so a second click cannot open it
    // again. OnSettingsClosed then runs whether the settings were saved or cancelled.
    SBSetting->setEnabled(false);
    IdleStep(false);
    ShowStudioSettings();
    SBSetting->setEnabled(true);
    if (OnSettingsClosed)
        OnSettingsClosed();
}

void TF_Timers::mousePressEvent(QMouseEvent* event)
{
    const auto wanted = Qt::ControlModifier | Qt::ShiftModifier;
    // Both keys must be held; further modifiers do no harm. The label ignores mouse presses, so
    // they reach this panel, in whose coordinates its geometry is given.
    if (ILogo->geometry().contains(event->position().toPoint()) && (event->modifiers() & wanted) == wanted)
        ShowStudioMonitor();
    QFrame::mousePressEvent(event);
}
