/*
 * Shows video in a separate top-level window and gives the studio page a small live preview of it.
 * Every 100 ms the page asks OnAirPosition what is on air and passes the answer to a follower
 * built on the player's core. The window runs its own 10 ms timer that ticks this core, which
 * reaches the two stacked picture panels through thin surface adapters. Pictures come back to the
 * page through the CopyPreview callback, which writes into a label the page owns. The page's Init
 * may run again after a settings change, and Quit takes the player and its follower down together.
 */
#include "studio/video/F_Video.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/video/VideoWindow.h"
#include "shared/Engine.h"
#include "shared/media/MediaFileRec.h"
#include "studio/shell/StudioSettings.h"

namespace {

int MonitorCount()
{
    return int(QGuiApplication::screens().size());
}

QRect MonitorArea(int monitor)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Without a screen there is nothing to index, so a fixed area stands in. This test must stay
    // ahead of the lookup below.
    if (screens.isEmpty())
        return QRect(0, 0, 1024, 768);
    return screens[ClampVideoMonitor(monitor, int(screens.size()))]->geometry();
}

}  // namespace

// A picture panel as the core drives it. Opening a file is quick enough here to be done at
// once (the panel decodes on a thread of its own), so a connection ends at the next tick.
class TFVideoPlayer::TSurface : public TVideoSurface {
public:
    explicit TSurface(TVideoWindow& window) : window_(window) {}
    void Connect(const std::string& file) override
    {
        // A failed open also counts as done: ConnectDone then returns true with a non-empty error,
        // so the caller has to check both.
        error_ = window_.RenderFile(file) ? std::string() : "the file shows no picture";
        done_ = true;
    }
    bool ConnectDone(std::string& error) override
    {
        error = error_;
        return done_;
    }
    void Clear() override { window_.Clear(); }
    void Play() override { window_.Play(); }
    // Pause and Stop make the same panel call, so this adapter adds no difference between them.
    void Pause() override { window_.Stop(); }
    void Stop() override { window_.Stop(); }
    int64_t DurationMs() const override { return window_.DurationMs(); }
    int64_t PositionMs() const override { return window_.PositionMs(); }
    void SetPositionMs(int64_t ms) override { window_.SetPositionMs(ms); }
    void SetShown(bool shown) override { window_.setVisible(shown); }
    void Raise() override { window_.raise(); }

private:
    TVideoWindow& window_;
    std::string error_;
    bool done_ = false;
};

TFVideoPlayer::TFVideoPlayer(QLabel* preview) : preview_(preview)
{
    setObjectName("FVideoPlayer");
    setWindowTitle("Video");
    // Closing must not delete the object, because its creator holds it in a unique_ptr.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    for (size_t i = 0; i < 2; ++i) {
        // The panels are Qt children of this window, while the surfaces only keep references to
        // them.
        windows_[i] = new TVideoWindow(this);
        surfaces_[i] = std::make_unique<TSurface>(*windows_[i]);
    }
    core_ = std::make_unique<TVideoPlayerCore>(
        std::array<TVideoSurface*, 2>{surfaces_[0].get(), surfaces_[1].get()});
    core_->CopyPreview = [this](int surface) {
        // With no picture decoded yet, the label keeps what it last showed.
        if (!preview_ || windows_[size_t(surface)]->Picture().isNull())
            return;
        preview_->setPixmap(QPixmap::fromImage(windows_[size_t(surface)]->Picture().scaled(
            preview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    timer_ = new QTimer(this);
    timer_->setInterval(10);
    connect(timer_, &QTimer::timeout, this, &TFVideoPlayer::TimerTick);
    timer_->start();
}

TFVideoPlayer::~TFVideoPlayer()
{
    // Runs while the panels still exist; Qt deletes child widgets later, in the base class
    // destructor.
    core_->ClearAll();
}

void TFVideoPlayer::Init(int monitor, int mode, const QRect& rect)
{
    core_->SetPreviewFPS(1000 / kPreviewIntervalDefault);
    monitor_ = ClampVideoMonitor(monitor, MonitorCount());
    ApplySize(mode, rect);
}

void TFVideoPlayer::ApplySize(int mode, const QRect& rect)
{
    mode_ = EffectiveVideoMode(mode, MonitorCount());
    // Full screen leaves the stored rectangle alone, so the last windowed place is not
    // overwritten.
    if (mode_ != 0)
        rect_ = rect;
    core_->FullScreen = mode_ == 0;
    // A sizeable border with a title only in mode 2; always on top of the studio.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
    if (mode_ != 2)
        flags |= Qt::FramelessWindowHint;
    // Changing the flags of a visible widget makes Qt hide it. Place shows it again, so it has to
    // come afterwards.
    setWindowFlags(flags);
    // Away from a normal window the mouse cursor is hidden while it is over the picture.
    setCursor(mode_ == 2 ? Qt::ArrowCursor : Qt::BlankCursor);
    Place();
}

void TFVideoPlayer::Place()
{
    const QRect area = MonitorArea(monitor_);
    const QRect place = VideoWindowPlace(mode_, area, rect_);
    if (mode_ == 0) {
        // The geometry goes first so that the window is on the chosen monitor when it is
        // maximized.
        setGeometry(place);
        showMaximized();
    } else {
        // Here the order is reversed: the window must leave the maximized state before it is given
        // its own geometry.
        showNormal();
        setGeometry(place);
    }
}

QRect TFVideoPlayer::GetVideoRect() const
{
    const QRect area = MonitorArea(monitor_);
    // Relative to the monitor's corner, not the desktop: with a monitor starting at x = 1920, a
    // window at x = 2020 gives left = 100.
    return QRect(geometry().left() - area.left(), geometry().top() - area.top(), width(), height());
}

void TFVideoPlayer::TimerTick()
{
    core_->Tick(TickCount64());
}

void TFVideoPlayer::closeEvent(QCloseEvent* event)
{
    core_->ClearAll();
    event->accept();
}

void TFVideoPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Both panels fill the whole window, so stacking and visibility decide which one is seen.
    for (TVideoWindow* window : windows_)
        window->setGeometry(rect());
}

std::unique_ptr<TFVideoPlayer> CreateVideoPlayer(QLabel* preview, int monitor, int mode,
                                                 const QRect& rect)
{
    auto player = std::make_unique<TFVideoPlayer>(preview);
    player->Init(ClampVideoMonitor(monitor, MonitorCount()), mode, rect);
    player->show();
    return player;
}

TF_Video::TF_Video(QWidget* parent) : QFrame(parent)
{
    setObjectName("TF_Video");
    // Black like the video window, so the page's light texts stay readable.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* caption = new QLabel("Preview FPS", this);
    TBFps = new QSlider(Qt::Horizontal, this);
    TBFps->setObjectName("TBFps");
    TBFps->setRange(1, 60);
    TBFps->setValue(30);
    LabFps = new QLabel("30", this);
    LabFps->setObjectName("LabFps");
    top->addWidget(caption);
    top->addWidget(TBFps, 1);
    top->addWidget(LabFps);
    layout->addLayout(top);
    ImgPreview = new QLabel(this);
    ImgPreview->setObjectName("ImgPreview");
    ImgPreview->setAlignment(Qt::AlignCenter);
    ImgPreview->setStyleSheet("background: black");
    layout->addWidget(ImgPreview, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
    // Connected after setValue above, which is why the label gets its first "30" by hand. Without
    // a player only the label changes; Init hands over the slider value later.
    connect(TBFps, &QSlider::valueChanged, this, [this](int value) {
        LabFps->setText(QString::number(value));
        if (player_)
            player_->Core().SetPreviewFPS(value);
    });
    tick_ = new QTimer(this);
    tick_->setInterval(100);
    connect(tick_, &QTimer::timeout, this, &TF_Video::Tick);
}

TF_Video::~TF_Video()
{
    Quit();
}

void TF_Video::Init()
{
    if (!StudioSettings.EnableVideo) {
        Quit();
        return;
    }
    const QRect rect(StudioSettings.VideoW_X, StudioSettings.VideoW_Y, StudioSettings.VideoW_W,
                     StudioSettings.VideoW_H);
    if (player_) {
        // Back from the settings dialog: the window takes its new mode and place.
        player_->ApplySize(StudioSettings.VideoMode, rect);
        return;
    }
    player_ =
        CreateVideoPlayer(ImgPreview, StudioSettings.VideoMonitor, StudioSettings.VideoMode, rect);
    // The player's own Init has just set the default preview rate, so the slider's value is
    // applied after it.
    player_->Core().SetPreviewFPS(TBFps->value());
    follower_ = std::make_unique<TVideoFollower>(player_->Core());
    tick_->start();
}

void TF_Video::Quit()
{
    // The follower goes before the player, since it was built on the player's core. Each step also
    // works when nothing was started, so Quit can be called repeatedly, as Init and the destructor
    // do.
    tick_->stop();
    follower_.reset();
    if (player_)
        player_->close();
    player_.reset();
}

void TF_Video::Tick()
{
    if (!follower_)
        return;
    TMediaFileRec element;
    double position = 0;
    // An unset callback and one that returns false are treated alike: the follower is told that
    // nothing is on air. The element is a local, so the pointer to it is good only during the
    // call.
    if (OnAirPosition && OnAirPosition(element, position))
        follower_->Follow(&element, position);
    else
        follower_->Follow(nullptr, 0);
}

void TF_Video::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FitPreview();
}

void TF_Video::FitPreview()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    double ratio = 0;
    // Height over width of the second screen, for example 1080 / 1920 = 0.5625. The ratio stays 0
    // when there is no such screen, and the width test prevents a division by zero.
    if (screens.size() >= 2 && screens[1]->geometry().width() > 0)
        ratio = double(screens[1]->geometry().height()) / screens[1]->geometry().width();
    ImgPreview->setFixedSize(VideoPreviewArea(size(), TBFps->sizeHint().height(), ratio));
}
