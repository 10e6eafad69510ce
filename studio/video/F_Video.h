#pragma once

// The video window on its monitor (two picture surfaces, one playing, one preparing the next
// file) and the preview page of the page host, which creates and closes it by the video
// setting and follows the on-air player with it.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QFrame>
#include <QWidget>

#include "studio/panels/PresenterPanel.h"
#include "studio/video/VideoPlayerCore.h"

class QLabel;
class QSlider;
class QTimer;
class TVideoWindow;
struct TMediaFileRec;

class TFVideoPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TFVideoPlayer(QLabel* preview);
    ~TFVideoPlayer() override;

    void Init(int monitor, int mode, const QRect& rect);
    void ApplySize(int mode, const QRect& rect);
    // The window's place relative to its monitor, and its size.
    QRect GetVideoRect() const;
    int Mode() const { return mode_; }
    int Monitor() const { return monitor_; }
    TVideoPlayerCore& Core() { return *core_; }
    TVideoWindow& Surface(int index) { return *windows_[size_t(index)]; }
    void TimerTick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class TSurface;
    void Place();
    QLabel* preview_;
    std::array<TVideoWindow*, 2> windows_{};
    std::array<std::unique_ptr<TSurface>, 2> surfaces_;
    std::unique_ptr<TVideoPlayerCore> core_;
    QTimer* timer_;
    int mode_ = 2;
    int monitor_ = 0;
    QRect rect_{0, 0, 400, 320};
};

// Creates the window on the preview image; the monitor is kept within the monitors there are.
std::unique_ptr<TFVideoPlayer> CreateVideoPlayer(QLabel* preview, int monitor, int mode,
                                                 const QRect& rect);

class TF_Video : public QFrame, public TPresenterPanel {
    Q_OBJECT
public:
    explicit TF_Video(QWidget* parent = nullptr);
    ~TF_Video() override;

    QSlider* TBFps;
    QLabel* LabFps;
    QLabel* ImgPreview;

    // The element on air and its position, asked at each tick; false when nothing plays.
    std::function<bool(TMediaFileRec& element, double& position)> OnAirPosition;

    // Creates the window when the video setting is on (or re-applies its place), closes it
    // when it is off.
    void Init() override;
    void Stop() override { Quit(); }
    void Quit();
    TFVideoPlayer* Player() const { return player_.get(); }
    void Tick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitPreview();
    std::unique_ptr<TFVideoPlayer> player_;
    std::unique_ptr<TVideoFollower> follower_;
    QTimer* tick_;
};
