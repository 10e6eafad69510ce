/*
 * Shows the records collected in the global StudioMonitor in a window that stays on top: system
 * messages on the left, control points in a panel that starts hidden. Drawing goes through
 * ShowRecords, called by a timer while the panel is open and through the Refresh callback that the
 * window installs. The constructor announces the window in StudioMonitor and the destructor
 * withdraws it. At most one window is tracked at a time, and ShowStudioMonitor opens or closes it.
 */
#include "studio/shell/F_Monitor.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "studio/shell/StudioMonitor.h"

namespace {

// QPointer turns null by itself when the window is destroyed, so it also tells whether a monitor
// exists.
QPointer<TF_Monitor> monitorWindow;

QTableWidget* MakeGrid(QWidget* parent, const char* name)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(name);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are selected, so testing the first cell is enough for SelectedMessages to know
    // that a row is chosen.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

// Makes the grid match the records, one row each in their stored order. setRowCount drops surplus
// rows, and setItem deletes the items it replaces, so repeated calls do not pile up.
void Fill(QTableWidget* grid, const std::deque<TMonitorEntry>& entries, const char* timeFormat)
{
    grid->setRowCount(static_cast<int>(entries.size()));
    int row = 0;
    for (const TMonitorEntry& entry : entries) {
        grid->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(FormatDateTime(timeFormat, entry.Time))));
        grid->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(entry.Text)));
        ++row;
    }
    grid->resizeColumnToContents(0);
}

} // namespace

TF_Monitor::TF_Monitor(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("F_Monitor");
    // Closing also deletes the window, which runs the destructor and empties monitorWindow.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Монитор контроля работы Студии");
    resize(900, 420);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* header = new QHBoxLayout;
    SBCopy = new QToolButton(this);
    SBCopy->setObjectName("SBCopy");
    SBCopy->setText("Копировать");
    SBShow = new QToolButton(this);
    SBShow->setObjectName("SBShow");
    SBShow->setText("Показать/Спрятать контрольные точки");
    header->addWidget(SBCopy);
    header->addWidget(SBShow, 1);
    left->addLayout(header);
    SGSystemMsg = MakeGrid(this, "SGSystemMsg");
    SGSystemMsg->setHorizontalHeaderLabels({"Время", "Сообщение"});
    left->addWidget(SGSystemMsg);
    layout->addLayout(left, 3);
    PanR = new QWidget(this);
    PanR->setObjectName("PanR");
    auto* right = new QVBoxLayout(PanR);
    SGMonitor = MakeGrid(PanR, "SGMonitor");
    SGMonitor->setHorizontalHeaderLabels({"Время", "Контрольная точка"});
    SBEnable = new QToolButton(PanR);
    SBEnable->setObjectName("SBEnable");
    SBEnable->setText("Пауза");
    right->addWidget(SGMonitor);
    right->addWidget(SBEnable);
    layout->addWidget(PanR, 2);
    PanR->hide();
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    // Runs at 200 ms, five times a second, once SBShowClick has started it. A pause leaves it
    // ticking and skips the drawing, so resuming needs no restart.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (StudioMonitor.Open && !StudioMonitor.Paused)
            ShowRecords();
    });
    connect(SBEnable, &QToolButton::clicked, this, &TF_Monitor::SBEnableClick);
    connect(SBShow, &QToolButton::clicked, this, &TF_Monitor::SBShowClick);
    connect(SBCopy, &QToolButton::clicked, this, &TF_Monitor::SBCopyClick);
    StudioMonitor.Open = true;
    // Set so that the first ShowRecords fills the message grid even if no new message has arrived.
    StudioMonitor.RedrawMark = true;
    StudioMonitor.Refresh = [this] { ShowRecords(); };
    ShowRecords();
}

TF_Monitor::~TF_Monitor()
{
    StudioMonitor.Open = false;
    // The callback holds a bare pointer to this window; left in place, it would be called on a
    // destroyed object.
    StudioMonitor.Refresh = nullptr;
}

// Control points are redrawn on each call while their panel is visible. System messages are
// rebuilt just when RedrawMark says they changed, which spares the timer needless work.
void TF_Monitor::ShowRecords()
{
    if (PanR->isVisible())
        Fill(SGMonitor, StudioMonitor.ControlPoints, "hh:nn:ss.zzz");
    if (StudioMonitor.RedrawMark) {
        StudioMonitor.RedrawMark = false;
        Fill(SGSystemMsg, StudioMonitor.SystemMessages, "dd.mm.yy hh:nn:ss.zzz");
    }
}

void TF_Monitor::SBEnableClick()
{
    StudioMonitor.Paused = !StudioMonitor.Paused;
    SBEnable->setText(StudioMonitor.Paused ? "Продолжить" : "Пауза");
}

void TF_Monitor::SBShowClick()
{
    PanR->setVisible(!PanR->isVisible());
    // Asked again after the change: the timer runs only while the panel can be seen. The direct
    // ShowRecords fills it at once, without waiting for the first tick and even during a pause.
    if (PanR->isVisible()) {
        Timer1->start();
        ShowRecords();
    } else {
        Timer1->stop();
    }
}

// Joins the selected rows, with a tab between time and text and a carriage return between rows but
// none at the end. Two rows give "time, tab, text, return, time, tab, text"; no selection gives an
// empty string.
QString TF_Monitor::SelectedMessages() const
{
    QString text;
    for (int row = 0; row < SGSystemMsg->rowCount(); ++row) {
        const QTableWidgetItem* time = SGSystemMsg->item(row, 0);
        if (!time || !time->isSelected())
            continue;
        if (!text.isEmpty())
            text += '\r';
        text += time->text() + '\t' + SGSystemMsg->item(row, 1)->text();
    }
    return text;
}

void TF_Monitor::SBCopyClick()
{
    QApplication::clipboard()->setText(SelectedMessages());
}

// The copy shortcut does the same as the button and ends here; other keys go on to the base class,
// which may pass them to a parent.
void TF_Monitor::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        SBCopyClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Works as a switch: the first call opens the monitor, the next closes it. close also leads to
// deletion, so the pointer need not be cleared here.
void ShowStudioMonitor()
{
    if (monitorWindow) {
        monitorWindow->close();
        return;
    }
    // Created without a parent; the window deletes itself on closing.
    monitorWindow = new TF_Monitor;
    monitorWindow->show();
    StudioMonitor.RedrawMark = false;
}

// Null while no monitor exists, so callers have to test it.
TF_Monitor* StudioMonitorWindow()
{
    return monitorWindow.data();
}
