/*
 * Keeps a single progress window that the free functions reach only through F_Message.
 * ShowProgress creates, updates or closes it, while the two setters do nothing when none is open.
 * The constructor sets the pointer and closeEvent clears it, so the pointer is null from the
 * moment of closing even though Qt deletes the object later. The pointer has no lock, so calls
 * belong on the interface thread.
 */
#include "shared/station/FRMessage.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "shared/Engine.h"
#include "shared/ZMLanguage.h"

TF_Message* F_Message = nullptr;

namespace {

// Cuts off the fraction, then limits the result to the gauge's range: 55.7 gives 55, 140 gives 100
// and -3 gives 0.
int GaugeValue(double percent)
{
    return static_cast<int>(std::clamp(std::trunc(percent), 0.0, 100.0));
}

QProgressBar* MakeGauge(QWidget* parent, const char* name, int height, bool withText)
{
    auto* gauge = new QProgressBar(parent);
    gauge->setObjectName(name);
    gauge->setRange(0, 100);
    gauge->setFixedSize(380, height);
    gauge->setTextVisible(withText);
    QPalette palette = gauge->palette();
    palette.setColor(QPalette::Highlight, Qt::darkBlue);
    gauge->setPalette(palette);
    return gauge;
}

} // namespace

TF_Message::TF_Message(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_Message");
    // Closing also schedules the deletion, so the window must be created with new and never
    // deleted by its user.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Ход процесса"));
    setFixedSize(400, 75);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, Qt::lightGray);
    setPalette(grey);
    setAutoFillBackground(true);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(2);

    LabMess = new QLabel(panel);
    LabMess->setObjectName("LabMess");
    LabMess->setFixedWidth(380);
    LabMess->setAlignment(Qt::AlignCenter);
    QFont bold = LabMess->font();
    bold.setBold(true);
    LabMess->setFont(bold);
    MsgProcent = MakeGauge(panel, "MsgProcent", 21, true);
    SubPercent = MakeGauge(panel, "SubPercent", 10, false);
    // Explicitly hidden, so showing the window does not reveal it; only SetSubProgress does.
    SubPercent->hide();
    layout->addWidget(LabMess);
    layout->addWidget(MsgProcent);
    layout->addWidget(SubPercent);

    // Comes after the children are built so that their texts can be reached; Lang may be null, and
    // then the texts stay as they are.
    if (Lang)
        Lang->Translate(*this);
    // rect() already has the fixed size of 400 by 75, so the subtraction centres the window.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    FormCreate();
}

void TF_Message::FormCreate()
{
    F_Message = this;
}

void TF_Message::FormClose()
{
    // A window clears the pointer only if it is still the current one, so a late close cannot drop
    // a newer window.
    if (F_Message == this)
        F_Message = nullptr;
}

void TF_Message::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void ShowProgress(const std::string& text, float percent)
{
    if (text.empty() && percent < 0) {
        // close() runs closeEvent, which nulls F_Message; it must not be used after this.
        if (F_Message)
            F_Message->close();
        return;
    }
    // The result of new is not kept because the constructor stores the window in F_Message, which
    // is read just below.
    if (!F_Message)
        new TF_Message();  // owns itself: freed when it closes
    TF_Message& window = *F_Message;
    if (!text.empty())
        window.LabMess->setText(QString::fromStdString(text));
    if (percent >= 0) {
        window.MsgProcent->setValue(GaugeValue(percent));
        window.MsgProcent->show();
    } else {
        window.MsgProcent->hide();
        window.MsgProcent->setValue(0);
    }
    window.show();
    // Stands last because pending events may close the window here, and nothing touches it
    // afterwards.
    IdleStep(false);
}

// Changes the value only: a hidden gauge stays hidden, and a negative percent becomes 0 instead of
// hiding it.
void SetProgress(float percent)
{
    if (F_Message)
        F_Message->MsgProcent->setValue(GaugeValue(percent));
}

void SetSubProgress(double percent)
{
    if (!F_Message)
        return;
    // The sign is tested before truncation, so -0.5 hides the gauge instead of showing 0.
    if (percent < 0) {
        F_Message->SubPercent->hide();
        return;
    }
    F_Message->SubPercent->setValue(GaugeValue(percent));
    F_Message->SubPercent->show();
}
