#pragma once

// The pre-listen panel under the page host: it slides open while an element sent to it
// plays on the listen player, shows the position bar, the time and the levels, and puts the
// element (or a hook cut from it) into the hour playlist. The logic is TListenModel's.

#include <functional>

#include <QFrame>

#include "studio/panels/PreListen.h"
#include "studio/shell/StudioPanels.h"

class QLabel;
class QToolButton;
class TLedMetter;

// The position bar: the played part of the element; a press and a drag choose where to seek.
class TListenBar : public QWidget {
    Q_OBJECT
public:
    TListenBar(TListenModel& model, QWidget* parent);
    std::function<void(double seconds)> OnSeek;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double SecondsAt(int x) const;
    TListenModel& model_;
};

class TFrPListen : public QFrame, public TStudioPanel {
    Q_OBJECT
public:
    explicit TFrPListen(QWidget* parent = nullptr);
    ~TFrPListen() override;

    TListenModel Model;
    // Puts a block into the hour playlist at its selected row.
    std::function<void(TAirBlockPtr block)> InsertBlock;
    // Shows the element's card.
    std::function<void(const TMediaFileRec& element)> ShowInfo;

    QWidget* PanL;
    QToolButton* SBPlay;
    QToolButton* SBPause;
    QToolButton* SBInList;
    QToolButton* SBHookS;
    QToolButton* SBHookE;
    QToolButton* SBInfo;
    QToolButton* SBClose;
    TLedMetter* ImgLed;
    QLabel* LabTimes;
    TListenBar* ImgListenPlay;

    void Init() override;
    void Run() override;
    bool Tick() override;
    void Stop() override;
    void Bye() override;
    void ApplyIndicators() override;

    void SendElement(const TMediaFileRec& element, int sendMode);
    void SBCloseClick();
    void OnAddInList();
    void OnAddHook();
    // The time label shows the elapsed time instead of the remaining one, and back.
    void ToggleTimeMode();
    int TimeMode() const { return timeMode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowButtons();
    void ShowTime();
    void PlaceInnerPanel();
    int timeMode_ = 0;
    bool ticking_ = false;
};
