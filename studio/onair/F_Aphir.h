#pragma once

// The on-air panel's window: the element on air with its times and position bar, the buttons
// that stop and restart the list, skip with a fade, pause, mute, loop and switch auto-mix,
// the block buttons, the finish line and the status line. It only shows the panel's logic and
// hands it the clicks.

#include <cstdint>
#include <functional>
#include <string>

#include <QFrame>

class TLedMetter;

class QLabel;
class QPushButton;
class TAirBlockQueue;
class TOnAirPanel;
enum class TAphirDisplay;
enum THandIndex : uint8_t;

// The position bar: the played part of the element on air, its intro and outro and its
// liner; a press, a drag and a release seek.
class TAirTimeline : public QWidget {
    Q_OBJECT
public:
    explicit TAirTimeline(QWidget* parent = nullptr);
    TOnAirPanel* Panel = nullptr;
    bool Dragging = false;
    double SeekPosition = 0;

    // Seconds of the element at a pixel of the bar, and back.
    double PixelsToTime(int x) const;
    int TimeToPixels(double seconds) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TF_Aphir : public QFrame {
    Q_OBJECT
public:
    explicit TF_Aphir(QWidget* parent = nullptr);

    // The logic the window shows; none unbinds it (the buttons then do nothing).
    void Bind(TOnAirPanel* panel, TAirBlockQueue* queue);
    // The level meter takes the settings' range mask and mode; KeepIndicators puts the mode
    // the user clicked to back into the settings for saving.
    void ApplyIndicators();
    void KeepIndicators() const;
    // Every part at once; the panel's tick shows them one by one.
    void View();
    void ViewPart(TAphirDisplay part);
    void ShowMessage(const std::string& text);

    QLabel* LabArtist;
    QLabel* LabTime;
    QLabel* LabTenths;
    QLabel* LabIntro;
    TAirTimeline* ImgTime;
    TLedMetter* LedAphir;
    QPushButton* SBStop;
    QPushButton* SBNext;
    QPushButton* SBAbortDown;
    QPushButton* LabAbort;
    QPushButton* SBAbortUp;
    QPushButton* SBPause;
    QPushButton* SBPlay;
    QPushButton* SBShowAdd;
    QPushButton* SBMute;
    QPushButton* SBMuteOne;
    QPushButton* SBCycle;
    QPushButton* SBAutoMix;
    QPushButton* SB_A_Auto;
    QPushButton* SB_A_Hand;
    QPushButton* SB_I_Auto;
    QPushButton* SB_I_Hand;
    QPushButton* SB_T_Auto;
    QPushButton* SB_T_Hand;
    QLabel* PanFinish;
    QLabel* LabStatus;
    bool ElapsedView = false;
    bool ShowExtraButtons = false;

    void SBNextClick();
    void SBStopClick();
    void SBPauseClick();
    void SBPlayClick();
    void SBMuteClick();
    void SBMuteOneClick();
    void SBCycleClick();
    void SB_A_HandClick();
    void SB_I_HandClick();
    // The presenter texts' buttons: show the due announcements, and start reading them (the
    // program joins them to the texts page).
    std::function<void()> ShowTexts;
    std::function<void()> StartTexts;
    // A click on the finish line shows the next of song, item and block.
    void PanFinishClick();
    // A click on the time switches between the time left and the time played.
    void LabTimeClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowHandButton(QPushButton* autoButton, QPushButton* put, THandIndex index, int delay);

    TOnAirPanel* panel_ = nullptr;
    TAirBlockQueue* queue_ = nullptr;
};
