#pragma once

// The hour clock's band across the top of the main window: the current and the next clock
// with their types, the count-down to the hour's end and the button that ends the hour early
// inside the joining window, and the indicators of the special modes, the work monitor, the
// relay panel and the sound-bite panel. Its texts come from the language section "Clocks".

#include <cstdint>
#include <functional>
#include <vector>

#include <QFrame>

#include "shared/APHeadLabel.h"
#include "shared/ZMLanguage.h"
#include "shared/audio/ZMFader.h"
#include "studio/onair/OnAirPanel.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class THourClock;
class TAirBlockQueue;
struct TBandGradient;

// The band's strip of what is coming on air; it paints the segments it is given. A press
// chooses how many elements a double-click hands the transition editor: the left button 3,
// with Shift or Ctrl 2, any other button 0.
class TRunString : public QWidget {
    Q_OBJECT
public:
    explicit TRunString(QWidget* parent = nullptr);
    void Show(std::vector<TSequenceSegment> segments);
    const std::vector<TSequenceSegment>& Segments() const { return segments_; }
    int MouseMode = 0;
    std::function<void(int elementCount)> OnDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::vector<TSequenceSegment> segments_;
};

// One indicator of the band: a gradient strip with a flat button over it.
class TBandIndicator : public QFrame {
public:
    TBandIndicator(QWidget* parent, const char* panel, const char* head, const char* button);

    TAPHeadLabel* Head;
    QToolButton* Button;

    // The strip's gradient; the button's text takes the contrasting colour.
    void Show(const TBandGradient& gradient);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class TF_Broad : public QFrame {
    Q_OBJECT
public:
    explicit TF_Broad(QWidget* parent = nullptr);
    ~TF_Broad() override;

    // The clock the band shows (the band's Init: its texts are read then); none unbinds it
    // and frees the texts (its Bye).
    void Bind(THourClock* clock);
    // The on-air model the strip shows and the on-air panel's position record; none leaves
    // the strip empty.
    void BindAir(const TAirBlockQueue* queue, const TAirPosition* onAir);
    // Every tick of the clock.
    void View();

    QLabel* LabNHour;
    QLabel* Lab_Active;
    QLabel* LabNextHour;
    QLabel* Lab_Next;
    QLabel* PanCHour;
    QLabel* PanNHour;
    TAPHeadLabel* HDCountDown;
    QPushButton* SBRunNextHour;
    TBandIndicator* PanSynhro;
    TBandIndicator* PanHRetr;
    TBandIndicator* PanInfo;
    TBandIndicator* PanExclusion;
    QFrame* PanLed;
    TRunString* ImgRunString;

    // The relay detector's block state the current hour's panel is coloured by; without it the
    // station's own programme is on air.
    std::function<int()> RelayBlockState;

    // The transition editor on the element on air, with the number of elements it takes.
    std::function<void(int elementCount)> OpenTransitionEditor;

    // The relay frame and the sound-bite panel the band slides in and out: each follows a
    // fader from 0 (gone) to 10 (all there) over 0.2 s, and is told every step and the end
    // (finished) of its slide. Without them their buttons are disabled and the flags stay as
    // they are.
    std::function<void(double value, bool finished)> OnRelayPanel;
    std::function<void(double value, bool finished)> OnSynhroPanel;
    TZMFader RetransFader;
    TZMFader SynhronFader;
    bool RelayPanelHidden() const { return relayHidden_; }
    bool SynhroPanelShown() const { return synhroShown_; }
    // The special-mode indicator's last state (255 before the first view).
    int ExclusionIndicator() const { return exclusionState_; }

    void SBRunNextHourClick();
    void SBExclusionClick();
    void SBInfoClick();
    void SBHideRetransClick();
    void SBSynhroClick();

    // A band too narrow for its texts whole beside the indicators in one row puts them in two
    // rows: its size is that of one row, its minimum that of two rows, so the window can give
    // the relay frame the room they leave.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool IndicatorsInTwoRows() const { return twoRows_; }

protected:
    // A press on an hour label shows the head station's hours until the button is released.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string Message(std::string_view name, std::initializer_list<FormatArg> args = {}) const;
    void ViewIndicators(uint64_t tickMs);
    void ArrangeIndicators(bool twoRows);
    std::vector<TBandIndicator*> ShownIndicators() const;
    // The width the indicators save in two rows.
    int TwoRowSaving() const;

    THourClock* clock_ = nullptr;
    const TAirBlockQueue* queue_ = nullptr;
    const TAirPosition* onAir_ = nullptr;
    TLanguageListVar texts_;
    int lastSeconds_ = -1;
    int exclusionState_ = 255;
    bool relayHidden_ = false;
    bool synhroShown_ = false;
    // The sound-bite indicator is lit once the panel has slid all the way in.
    bool synhroLit_ = false;
    QGridLayout* indicators_ = nullptr;
    bool twoRows_ = false;
    std::vector<TBandIndicator*> arranged_;
};
