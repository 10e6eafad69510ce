#include "studio/onair/F_Broad.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Forms.h"
#include "shared/Engine.h"
#include "studio/onair/HourClock.h"

namespace {

QLabel* Label(QWidget* parent, const char* name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    SetComponentClass(*label, "TLabel");
    label->setMinimumWidth(10);
    return label;
}

QLabel* TypePanel(QWidget* parent, const char* name)
{
    auto* panel = Label(parent, name, "X");
    panel->setAlignment(Qt::AlignCenter);
    panel->setFixedSize(28, 28);
    QFont font = panel->font();
    font.setBold(true);
    panel->setFont(font);
    return panel;
}

const char* TypeStyle(int clockType)
{
    return clockType == 0 ? "background: olive; color: white;"
         : clockType == 1 ? "background: green; color: white;"
                          : "background: #c02020; color: white;";
}

// The hour, its day, when its joining window opens and when it ends.
QString HourHint(const THourRecord& record)
{
    std::string hint = "Час " + std::to_string(record.Hour) + ", " + FormatDateTime("dd.mm.yyyy", record.Date) +
                       "\nСведение с " + FormatDateTime("hh:nn:ss", record.HourEnd - record.MeetWait) +
                       "\nСледующий час в " + FormatDateTime("hh:nn:ss", record.HourEnd);
    if (record.AutoSNH && record.ClockType == 1 && record.AddShape.empty() &&
        (record.MeetBefore != 0 || record.MeetWait != 0))
        hint += "\n(AutoStart)";
    return QString::fromStdString(hint);
}

}  // namespace

TF_Broad::TF_Broad(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Broad");
    SetComponentClass(*this, "TPanel");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    LabNHour = Label(this, "LabNHour", "Текущий час");
    LabNextHour = Label(this, "LabNextHour", "Следующий час");
    Lab_Active = Label(this, "Lab_Active");
    QFont bold = Lab_Active->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.5);
    Lab_Active->setFont(bold);
    Lab_Next = Label(this, "Lab_Next");
    PanCHour = TypePanel(this, "PanCHour");
    PanNHour = TypePanel(this, "PanNHour");
    HDCountDown = Label(this, "HDCountDown");
    QFont count = HDCountDown->font();
    count.setBold(true);
    count.setPointSizeF(count.pointSizeF() * 1.8);
    HDCountDown->setFont(count);
    HDCountDown->setAlignment(Qt::AlignCenter);
    HDCountDown->setMinimumWidth(110);
    SBRunNextHour = new QPushButton("00:00", this);
    SBRunNextHour->setObjectName("SBRunNextHour");
    SetComponentClass(*SBRunNextHour, "TSpeedButton");
    SBRunNextHour->setToolTip("Начать следующий час сейчас");
    SBRunNextHour->setFocusPolicy(Qt::NoFocus);
    SBRunNextHour->hide();

    grid->addWidget(PanCHour, 0, 0);
    grid->addWidget(LabNHour, 0, 1);
    grid->addWidget(Lab_Active, 0, 2);
    grid->addWidget(PanNHour, 1, 0);
    grid->addWidget(LabNextHour, 1, 1);
    grid->addWidget(Lab_Next, 1, 2);
    grid->addWidget(HDCountDown, 0, 3, 2, 1);
    grid->addWidget(SBRunNextHour, 0, 4, 2, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    connect(SBRunNextHour, &QPushButton::clicked, this, &TF_Broad::SBRunNextHourClick);
    View();
}

void TF_Broad::Bind(THourClock* clock)
{
    clock_ = clock;
    lastSeconds_ = -1;
    View();
}

void TF_Broad::View()
{
    if (!clock_) {
        Lab_Active->clear();
        Lab_Next->clear();
        HDCountDown->clear();
        SBRunNextHour->hide();
        return;
    }
    const THourRecord& current = clock_->Current;
    const THourRecord& next = clock_->Next;
    const QString active = current.ClockName.empty() ? "Часовой клок не задан" : QString::fromStdString(current.ClockName.str());
    if (Lab_Active->text() != active)
        Lab_Active->setText(active);
    Lab_Next->setText(next.ClockName.empty() ? "Следующий клок не задан" : QString::fromStdString(next.ClockName.str()));
    LabNHour->setToolTip(HourHint(current));
    LabNextHour->setToolTip(HourHint(next));
    PanCHour->setText(ClockTypeCaption(current.ClockType));
    PanCHour->setStyleSheet(TypeStyle(current.ClockType));
    PanNHour->setText(ClockTypeCaption(next.ClockType));
    PanNHour->setStyleSheet(TypeStyle(next.ClockType));

    const int seconds = clock_->SecondsLeft();
    const bool joining = clock_->JoiningWindowOpen();
    SBRunNextHour->setVisible(joining);
    if (seconds != lastSeconds_) {
        lastSeconds_ = seconds;
        const QString text = QString::fromStdString(DurationToText(3, seconds));
        SBRunNextHour->setText(joining ? text : QString());
        HDCountDown->setText(joining ? QString() : text);
        // The last minute is coloured, the rest takes the band's own text colour.
        QPalette colours = HDCountDown->palette();
        colours.setColor(QPalette::WindowText, seconds == 0    ? QColor(0xff, 0x40, 0x40)
                                               : seconds <= 15 ? QColor(0xff, 0x80, 0x00)
                                               : seconds <= 60 ? QColor(0xff, 0xd0, 0x00)
                                                               : palette().color(QPalette::WindowText));
        HDCountDown->setPalette(colours);
    }
}

void TF_Broad::SBRunNextHourClick()
{
    if (!clock_)
        return;
    clock_->RunNextHourNow();
    SBRunNextHour->hide();
}
