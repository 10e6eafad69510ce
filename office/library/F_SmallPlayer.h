#pragma once

// The pre-listen window: plays one element on the office's shared player with its position
// bar, elapsed and remaining time and level meter, and closes itself ten seconds after the
// playing stopped. While open it takes over the player's idle and stop events. A video file's
// pictures are shown below in a panel that follows the sound's position.

#include <cstdint>
#include <functional>

#include <QWidget>

#include "shared/media/MediaFileRec.h"

class QLabel;
class QTimer;
class QToolButton;
class TImage;
class TLedMetter;
class TVideoWindow;
class TZMPlayer;

class TFSmallPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TFSmallPlayer(QWidget* parent = nullptr);
    ~TFSmallPlayer() override;

    QLabel* LPath;
    QLabel* LArt;
    QLabel* LName;
    QToolButton* SBPlayStop;
    TImage* PlayImg;
    QLabel* LabOst;
    TLedMetter* iLed;
    QWidget* PanParms;
    QWidget* PanVideo;
    TVideoWindow* VW;
    QTimer* Timer1;

    TMediaFileRec Element;
    bool Playing = false;
    bool VideoActive = false;
    bool VideoResyncPending = false;
    bool Dragging = false;
    double DragPosition = 0;

    // Opens the element's pictures when it is a video file and sizes the window for them.
    void PrepareFile();
    void Do_Play();
    void Do_Stop();
    void SBPlayStopClick();
    void ViewCurrentStatus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(TZMPlayer&)> savedIdle_;
};

// Plays the element in the pre-listen window, opening it when needed.
void PlaySmallPlayer(const TMediaFileRec& element);
// Closes the window when it is open.
void CloseSmallPlayer();
// From the main timer: closes the window once its deadline has passed.
void CheckSmallPlayerTimeout();
// The open window, if any.
TFSmallPlayer* SmallPlayer();
