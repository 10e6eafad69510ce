#pragma once

// The work monitor window: the system messages on the left, the control points on the
// right (shown on demand, refreshed every 200 ms while shown).

#include <QWidget>

class QTableWidget;
class QTimer;
class QToolButton;

class TF_Monitor : public QWidget {
    Q_OBJECT
public:
    explicit TF_Monitor(QWidget* parent = nullptr);
    ~TF_Monitor() override;

    QTableWidget* SGSystemMsg;
    QTableWidget* SGMonitor;
    QWidget* PanR;
    QToolButton* SBCopy;
    QToolButton* SBShow;
    QToolButton* SBEnable;
    QTimer* Timer1;

    void ShowRecords();
    void SBEnableClick();
    void SBShowClick();
    // The selected rows of the message grid: cells joined by tabs, rows by carriage returns.
    QString SelectedMessages() const;
    void SBCopyClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Opens the monitor, or closes it when it is open.
void ShowStudioMonitor();
TF_Monitor* StudioMonitorWindow();
