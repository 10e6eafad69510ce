/*
 * Builds the start-up window, then polls SplashStatusText ten times a second, so other code
 * changes the shown line just by assigning that string, without a pointer to the window. Clearing
 * the string closes the window. The constructor fills it before the timer slot first runs, because
 * an empty text there would close the window at once.
 */
#include "studio/shell/StudioPresent.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/rtl/Format.h"
#include "shared/VersionCaption.h"

TZMVesionInfo StudioVersion;
std::string SplashStatusText;

std::string TZMVesionInfo::Text() const
{
    return Format("%d.%d.%d.%d", {Major, Minor, Release, Build}) + Suffix;
}

TStudioPresent::TStudioPresent(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("Present");
    // close() also destroys the window, so it must be created with new, and a plain pointer kept
    // to it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(537, 165);
    // Only the splash's own labels are white: a dialog shown over the splash must not be.
    setStyleSheet(
        "QWidget#Present { background: #010140; } QWidget#Present > QLabel { color: white; }");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("ZMStudio", this);
    QFont font = title->font();
    font.setPointSize(24);
    font.setBold(true);
    title->setFont(font);
    LabRAS = new QLabel("Radio Automation Software", this);
    LabVersion = new QLabel(QString::fromStdString(VersionCaption(
                                StudioVersion.Major, StudioVersion.Minor, StudioVersion.Release,
                                StudioVersion.Build, StudioVersion.Suffix)),
                            this);
    ShowLabel = new QLabel(this);
    layout->addWidget(title);
    layout->addWidget(LabRAS);
    layout->addWidget(LabVersion);
    layout->addStretch();
    layout->addWidget(ShowLabel);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    SplashStatusText = "Application launching...";
    TimerPresent = new QTimer(this);
    TimerPresent->setInterval(100);
    connect(TimerPresent, &QTimer::timeout, this, &TStudioPresent::TimerPresentTimer);
    TimerPresent->start();
    // Shows the text without waiting for the first timeout; this call counts as a tick, so
    // MaxTicks is reached on the 499th timeout.
    TimerPresentTimer();
}

void TStudioPresent::TimerPresentTimer()
{
    const QString text = QString::fromStdString(SplashStatusText);
    if (ShowLabel->text() != text)
        ShowLabel->setText(text);
    if (SplashStatusText.empty() || ++Ticks >= MaxTicks) {
        SplashStatusText.clear();
        TimerPresent->stop();
        close();
    }
}
