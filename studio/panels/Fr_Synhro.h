#pragma once

// The sound-bite panel: ten slots filled by drops of songs from the music library or files
// from the file guide, played on a click over the programme; the playing row shows its
// remaining time and a position bar that seeks when dragged. The hour clock's sound-bite
// button slides it in (Run) and out (Stop). The logic is TSynhroSlots'.

#include <functional>

#include <QFrame>

#include "studio/onair/AirBlocks.h"
#include "studio/panels/SynhroSlots.h"
#include "studio/shell/StudioPanels.h"

class QTimer;
class QToolButton;
class TLedMetter;

// The ten rows: the button column on the left, title and time, the playing row's bar.
class TSynhroGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 31;
    static constexpr int ButtonWidth = 68;
    TSynhroGrid(TSynhroSlots& bites, QWidget* parent);

    int Selected = 0;
    // A drop of a panel drag on a row: the source code and the row.
    std::function<void(int source, int row)> OnDrop;
    std::function<void(int row)> OnButton;
    int RowAt(int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    double PositionAt(int x) const;
    TSynhroSlots& bites_;
};

class TF_Synhro : public QFrame, public TStudioPanel {
    Q_OBJECT
public:
    explicit TF_Synhro(QWidget* parent = nullptr);

    TSynhroSlots Slots;
    // The dragged element of a source: a music block of the library (2) or the guide's
    // current element (9).
    std::function<TAirBlockPtr(int source)> SourceBlock;
    // The close button slides the panel away through the hour clock's button.
    std::function<void()> OnClose;

    TSynhroGrid* SGPList;
    TLedMetter* ImgLed;
    QToolButton* SBClose;
    QTimer* Timer;

    void Init() override;
    void Run() override;
    void Stop() override;
    void ApplyIndicators() override;
    void DropOn(int source, int row);
    void TimerTick();
};
