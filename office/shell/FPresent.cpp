/*
 * Draws the start-up splash and runs its life from a timer. SetStatusText only stores a text; the
 * next unpaused tick lets Refresh copy it to the label and count one refresh. An empty text or too
 * many refreshes turns the counter to SplashCloseCount, the value on which TimerTick closes the
 * window. Text, counter and pause flag are globals that each new TPresent resets, so they are to
 * be changed after it is created, while SetVersionInfo has to come before.
 */
#include "office/shell/FPresent.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/ui/ExtCtrls.h"
#include "shared/VersionCaption.h"

std::string StatusText = "Application launching...";
int RefreshCounter = 0;
bool SplashPaused = false;

namespace {

// All zeros until SetVersionInfo is called. FormCreate reads it once, so a later change does not
// reach a splash that already exists.
TVersionInfo BuildVersion;

constexpr int SplashWidth = 536;
constexpr int SplashHeight = 163;
// Must not occur inside the panel, or those pixels would become holes too. The gradient's red runs
// from 40 to 150, so it never meets this colour's red of 0.
const QRgb KeyColor = qRgb(0, 168, 230);

// The splash picture: a dark panel with rounded corners; what lies outside it is painted in
// the key colour and so becomes a hole of the window.
QImage SplashPicture()
{
    QImage image(SplashWidth, SplashHeight, QImage::Format_RGB32);
    image.fill(KeyColor);
    QPainter painter(&image);
    // Smoothed corners would blend with the key colour; blended pixels no longer equal it and
    // would stay in the window as a fringe.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient gradient(0, 0, 0, SplashHeight);
    gradient.setColorAt(0, QColor(40, 60, 110));
    gradient.setColorAt(1, QColor(150, 170, 210));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRect(2, 2, SplashWidth - 4, SplashHeight - 4), 18, 18);
    return image;
}

} // namespace

void SetVersionInfo(const TVersionInfo& info)
{
    BuildVersion = info;
}

const TVersionInfo& VersionInfo()
{
    return BuildVersion;
}

void SetStatusText(std::string_view text)
{
    StatusText = CharLeft(text, StatusTextChars);
}

// Collects each row's runs as rectangles one pixel high. In a row 6 wide with the key colour at x
// = 2, the scan covers x = 1 to 4 and adds a run of width 1 at 1 and one of width 2 at 3. A
// picture of one row, or of two columns or fewer, gives an empty region.
QRegion BitmapToRegion(const QImage& image, QRgb keyColor)
{
    QRegion region;
    const int width = image.width();
    const int height = image.height();
    for (int y = 1; y < height; ++y) {
        int x = 1;
        while (x < width - 1) {
            // The mask drops the alpha byte, so only red, green and blue decide.
            if ((image.pixel(x, y) & 0xFFFFFF) == (keyColor & 0xFFFFFF)) {
                ++x;
                continue;
            }
            const int x1 = x;
            // The bound is tested before the pixel is read. The run starts on a pixel already
            // known to differ, so it is at least one wide and the outer loop always advances.
            while (x < width - 1 && (image.pixel(x, y) & 0xFFFFFF) != (keyColor & 0xFFFFFF))
                ++x;
            region += QRect(x1, y, x - x1, 1);
        }
    }
    return region;
}

TPresent::TPresent(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setObjectName("Present");
    // Closing also deletes the window, so a plain pointer to it must not be used after the close;
    // the deletion itself is deferred to the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(SplashWidth, SplashHeight);
    Image1 = new TImage(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, SplashWidth, SplashHeight);
    Image1->setCursor(Qt::WaitCursor);
    Image1->SetBitmap(SplashPicture());

    auto makeLabel = [this](const char* name, const QString& text, const QColor& color, Qt::Alignment align,
                            const QRect& place) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAttribute(Qt::WA_TranslucentBackground);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
        label->setAlignment(align | Qt::AlignVCenter);
        label->setGeometry(place);
        return label;
    };
    LabRAS = makeLabel("LabRAS", "Radio Automation Software", Qt::white, Qt::AlignHCenter, QRect(8, 30, 520, 24));
    LabVersion = makeLabel("LabVersion", "", Qt::black, Qt::AlignHCenter, QRect(8, 64, 520, 24));
    ShowLabel = makeLabel("ShowLabel", "", Qt::black, Qt::AlignRight, QRect(8, 128, 516, 22));

    timer_ = new QTimer(this);
    timer_->setInterval(RefreshInterval);
    connect(timer_, &QTimer::timeout, this, &TPresent::TimerTick);
    // Comes last because it uses the timer, the picture and the version label made above.
    FormCreate();
}

void TPresent::FormCreate()
{
    RefreshCounter = 0;
    SplashPaused = false;
    // The refreshes run on the user-interface thread, only while it processes events, as
    // the original's timing thread had them run there.
    timer_->start();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    const TVersionInfo& info = VersionInfo();
    MainVersion.Suffix.clear();
    MainVersion.Major = info.Major;
    MainVersion.Minor = info.Minor;
    MainVersion.Release = info.Release;
    MainVersion.Build = info.Build;
    LabVersion->setText(QString::fromStdString(
        VersionCaption(info.Major, info.Minor, info.Release, info.Build, MainVersion.Suffix)));
    // The build number is left out here: 3.1.2 build 140 gives "3.1.2", while the label's caption
    // is given all four numbers.
    MainVersion.Text = Format("%d.%d.%d", {info.Major, info.Minor, info.Release});

    setMask(BitmapToRegion(Image1->Bitmap(), KeyColor));
    // Also replaces an empty text left by an earlier splash, which would make the first Refresh
    // close this one.
    SetStatusText("Application launching...");
}

void TPresent::Refresh()
{
    if (ShowLabel->text().toStdString() != StatusText) {
        ShowLabel->setText(QString::fromStdString(StatusText));
        // Paints at once instead of waiting for the event loop, which a busy start may not reach
        // soon.
        ShowLabel->repaint();
    }
    ++RefreshCounter;
    if (StatusText.empty())
        RefreshCounter = SplashCloseCount;
    // The limit of 500 refreshes at 10 ms is about five seconds of unpaused ticks. A counter set
    // to 999 from outside becomes 1000 above, passes this limit and returns to 999, so TimerTick's
    // test for equality still holds.
    if (RefreshCounter >= MaxRefreshes || StatusText.empty()) {
        StatusText.clear();
        RefreshCounter = SplashCloseCount;
    }
}

void TPresent::TimerTick()
{
    if (!SplashPaused)
        Refresh();
    // Tested even while paused, so a start failure can close the splash. The timer is stopped
    // first because the object outlives close() until its deferred deletion.
    if (RefreshCounter == SplashCloseCount) {
        timer_->stop();
        close();
    }
}
