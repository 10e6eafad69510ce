/*
 * Picks the station the studio runs with, makes it current through SelectStation and keeps its
 * list position in StudioSettings.StationIndex. ChooseStation takes a lone station directly; with
 * more it builds the dialog, whose constructor already selects a station, lets the "/N:" switch
 * override that, and shows the window only if Delay is still above zero. While the window is open,
 * a timer fills the progress bar and accepts the dialog at the end, unless a click or a row change
 * stops it first. Accepting only closes the window, because the station was switched when its row
 * became current.
 */
#include "studio/shell/StudioSelradio.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/ZMSetIni.h"
#include "studio/shell/StudioSettings.h"

int CommandLineStation(const std::vector<std::string>& arguments, int stationCount)
{
    // The first argument with the switch decides, in either letter case: with 3 stations {"/a",
    // "/N:1", "/N:2"} gives 1.
    for (const std::string& argument : arguments) {
        if (UpperCaseAscii(argument.substr(0, 3)) != "/N:")
            continue;
        // Text that is not a number reads as 0 and so picks the first entry, as "/N:abc" does.
        const int number = StrToIntDef(argument.substr(3), 0);
        if (number < 0)
            return -1;
        return number < stationCount ? number : 0;
    }
    return -1;
}

TStudioSelrad::TStudioSelrad(const std::vector<std::string>& stations, QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmSelrad");
    setWindowTitle("Список радиостанций");
    auto* layout = new QVBoxLayout(this);
    LBRadio = new QListWidget(this);
    for (const std::string& name : stations)
        LBRadio->addItem(QString::fromStdString(name));
    GTimer = new QProgressBar(this);
    GTimer->setTextVisible(false);
    GTimer->hide();
    auto* row = new QHBoxLayout;
    BtnSave = new QPushButton("Выбрать", this);
    SBParm = new QToolButton(this);
    SBParm->setText("...");
    SBParm->hide();
    row->addWidget(BtnSave, 1);
    row->addWidget(SBParm);
    PanB = new QWidget(this);
    auto* params = new QVBoxLayout(PanB);
    // The "%d" stays in the kept caption, so ShowDelay can fill in a new number at every slider
    // move.
    delayCaption_ = "Время задержки %d c";
    LabDelay = new QLabel(PanB);
    TBar = new QSlider(Qt::Horizontal, PanB);
    TBar->setRange(0, 30);
    CBAutoSelect = new QCheckBox("Выбирать при запуске Студии", PanB);
    SBSaveParam = new QPushButton("Сохранить", PanB);
    params->addWidget(LabDelay);
    params->addWidget(TBar);
    params->addWidget(CBAutoSelect);
    params->addWidget(SBSaveParam);
    PanB->hide();
    layout->addWidget(LBRadio);
    layout->addWidget(GTimer);
    layout->addLayout(row);
    layout->addWidget(PanB);
    TimerSelect = new QTimer(this);
    TimerSelect->setInterval(100);

    TIniFile product(ProductIniPath);
    const std::string autoSelect = product.ReadString("Studio", "AutoSelect", "");
    Delay = product.ReadInteger("Studio", "DelaySelect", 10);
    StudioSettings.DelaySelect = static_cast<int16_t>(std::clamp(Delay, -1, 30));
    // Later matches override earlier ones: the first row, then the station already current, then
    // the remembered station if it is still listed.
    int selected = 0;
    for (int i = 0; i < LBRadio->count(); ++i)
        if (LBRadio->item(i)->text().toStdString() == ZMIni.StationName)
            selected = i;
    const auto found = LBRadio->findItems(QString::fromStdString(autoSelect), Qt::MatchExactly);
    if (!autoSelect.empty() && !found.isEmpty()) {
        selected = LBRadio->row(found.first());
        CBAutoSelect->setChecked(true);
    }
    LBRadio->setCurrentRow(selected);
    // The signals are not connected yet, so the handler is called directly; this makes the station
    // current even if the window is never shown. building_ is still true, which keeps the call
    // from touching the countdown widgets.
    LBRadioClick();
    TBar->setValue(std::clamp(Delay, 0, 30));
    ShowDelay(TBar->value());
    if (Delay > 0) {
        // One step for each 100 ms tick: a delay of 10 s gives a range of 0 to 100.
        GTimer->setRange(0, Delay * 10);
        GTimer->setValue(0);
        GTimer->show();
        TimerSelect->start();
    } else {
        SBParm->show();
    }
    connect(LBRadio, &QListWidget::currentRowChanged, this, &TStudioSelrad::LBRadioClick);
    connect(LBRadio, &QListWidget::itemDoubleClicked, this, &TStudioSelrad::BtnSaveClick);
    connect(BtnSave, &QPushButton::clicked, this, &TStudioSelrad::BtnSaveClick);
    connect(SBParm, &QToolButton::clicked, this, [this] { PanB->setVisible(!PanB->isVisible()); });
    // A click on the station already selected stops the countdown too.
    connect(LBRadio, &QListWidget::itemClicked, this, &TStudioSelrad::LBRadioClick);
    connect(TBar, &QSlider::valueChanged, this, &TStudioSelrad::ShowDelay);
    connect(SBSaveParam, &QPushButton::clicked, this, &TStudioSelrad::SBSaveParamClick);
    connect(TimerSelect, &QTimer::timeout, this, &TStudioSelrad::TimerSelectTimer);
    building_ = false;
}

void TStudioSelrad::LBRadioClick()
{
    const int row = LBRadio->currentRow();
    if (row >= 0) {
        SelectStation(LBRadio->item(row)->text().toStdString());
        StudioSettings.StationIndex = row;
    }
    if (!building_)
        ProgressStop();
}

void TStudioSelrad::ShowDelay(int seconds)
{
    LabDelay->setText(QString(delayCaption_).replace("%d", QString::number(seconds)));
}

void TStudioSelrad::TimerSelectTimer()
{
    GTimer->setValue(GTimer->value() + 1);
    // ProgressStop also resets the bar and stops the timer, so no further tick can accept the
    // dialog again.
    if (GTimer->value() >= Delay * 10) {
        ProgressStop();
        BtnSaveClick();
    }
}

void TStudioSelrad::ProgressStop()
{
    TimerSelect->stop();
    GTimer->hide();
    GTimer->setValue(0);
    SBParm->show();
}

void TStudioSelrad::BtnSaveClick()
{
    done(mrOk);
}

void TStudioSelrad::SBSaveParamClick()
{
    // Without a current row currentItem() would be null, so nothing is stored and the window stays
    // open.
    if (LBRadio->currentRow() < 0)
        return;
    TIniFile product(ProductIniPath);
    product.WriteString("Studio", "AutoSelect", LBRadio->currentItem()->text().toStdString());
    product.WriteInteger("Studio", "DelaySelect", TBar->value());
    BtnSaveClick();
}

void TStudioSelrad::CheckParmOnN(const std::vector<std::string>& arguments)
{
    bool given = false;
    for (const std::string& argument : arguments)
        given = given || UpperCaseAscii(argument.substr(0, 3)) == "/N:";
    if (!given)
        return;
    const int entry = CommandLineStation(arguments, LBRadio->count());
    if (entry >= 0) {
        LBRadio->setCurrentRow(entry);
        // Setting the row that is already current emits no signal, so the handler is called here
        // in any case.
        LBRadioClick();
    }
    // Also reached for a switch without a usable entry, such as "/N:-2": the constructor's choice
    // then stands and ChooseStation skips the window.
    Delay = 0;
}

void ChooseStation(const std::vector<std::string>& arguments)
{
    std::unique_ptr<std::vector<std::string>> names;
    ReadStationNames(names);
    std::vector<std::string> stations;
    for (const std::string& name : *names)
        stations.push_back(CharLeft(name, 32));
    if (stations.empty())
        stations.push_back("Zelmora");
    if (stations.size() == 1) {
        SelectStation(stations.front());
        StudioSettings.StationIndex = 0;
        return;
    }
    TStudioSelrad window(stations);
    window.CheckParmOnN(arguments);
    // A station is already current at this point, so with no delay left there is nothing more to
    // do.
    if (window.Delay > 0)
        Dialogs().RunModal(window);
}
