/*
 * Watches the sound cards and runs the window that reports a missing one. CheckSoundCards decides
 * on each call whether the window should exist, and while it does, passes the call on to Tick.
 * Tick moves the background pulse every time, but looks at the players, refreshes the device list
 * and retries opening only when NextCheck is due. A device chosen in the window goes into
 * StudioSettings and the station ini, and is then opened at once.
 */
#include "studio/shell/F_CheckCard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/FRMessage.h"
#include "studio/shell/F_Setting.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioSettings.h"

namespace {

// The window deletes itself on close, and this pointer then turns null by itself. That happens
// when the deferred delete is processed, so it can still be set just after close().
QPointer<TF_CheckCard> checkWindow;

} // namespace

TF_CheckCard::TF_CheckCard(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName("F_CheckCard");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Нет звуковой карты");
    setAutoFillBackground(true);
    auto* layout = new QGridLayout(this);
    LabMain = new QLabel("В системе отсутствует указанная", this);
    LabCardError = new QLabel("эфирная звуковая карта", this);
    ECard = new QLineEdit(this);
    ECard->setReadOnly(true);
    LabWork = new QLabel("подключите карту, выберите из списка\nдругую или перейдите в настройки", this);
    CBCard = new QComboBox(this);
    SBSet = new QToolButton(this);
    SBSet->setText("Применить");
    SBSet->setEnabled(false);
    SBSetting = new QToolButton(this);
    SBSetting->setText("Настройки");
    layout->addWidget(LabMain, 0, 0, 1, 2);
    layout->addWidget(LabCardError, 1, 0, 1, 2);
    layout->addWidget(ECard, 2, 0, 1, 2);
    layout->addWidget(LabWork, 3, 0, 1, 2);
    layout->addWidget(CBCard, 4, 0, 1, 2);
    layout->addWidget(SBSet, 5, 0);
    layout->addWidget(SBSetting, 5, 1);
    // Makes the first Tick check the devices at once instead of after 5 s.
    NextCheck = TickCount64();
    connect(SBSet, &QToolButton::clicked, this, &TF_CheckCard::SBSetClick);
    connect(SBSetting, &QToolButton::clicked, this, &TF_CheckCard::SBSettingClick);
    connect(CBCard, &QComboBox::currentIndexChanged, this, [this](int index) { SBSet->setEnabled(index >= 0); });
}

void TF_CheckCard::Tick()
{
    // Starting from 20 the grey climbs 24, 28 and so on to 252, turns, falls to 16 and turns
    // again. The overshoot of one step stays within the 0 to 255 a colour takes.
    Grey += GreyStep;
    if (Grey > 250)
        GreyStep = -4;
    else if (Grey < 20)
        GreyStep = 4;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(Grey, Grey, Grey));
    setPalette(palette);
    if (TickCount64() < NextCheck)
        return;
    NextCheck = TickCount64() + 5000;
    TZMPlayer* air = StudioPlayers[AirPlayer].get();
    TZMPlayer* listen = StudioPlayers[ListenPlayer].get();
    // The on-air card comes first: a missing listen card is named only once the on-air one is
    // open.
    if (!air || !air->IsOutputOpen()) {
        LabCardError->setText("эфирная звуковая карта");
        ECard->setText(QString::fromStdString(StudioSettings.Air_Device));
        MissingCard = 0;
    } else if (StudioSettings.Use_Listen && (!listen || !listen->IsOutputOpen())) {
        LabCardError->setText("звуковая карта прослушки");
        ECard->setText(QString::fromStdString(StudioSettings.Listen_Device));
        MissingCard = 1;
    }
    ShowDevices();
    SBSet->setEnabled(CBCard->currentIndex() >= 0);
    OpenOutputDevices();
}

void TF_CheckCard::ShowDevices()
{
    TZMPlayer* air = StudioPlayers[AirPlayer].get();
    if (!air)
        return;
    air->RefreshDevices();
    // The list is rebuilt only when the count changes; otherwise the texts are replaced in place,
    // so the presenter's selection survives the refresh. After a clear, Qt selects the first item
    // added.
    if (CBCard->count() != air->DeviceCount())
        CBCard->clear();
    for (int i = 0; i < air->DeviceCount(); ++i) {
        const QString name = QString::fromStdString(Trim(air->DeviceName(i)));
        if (i < CBCard->count())
            CBCard->setItemText(i, name);
        else
            CBCard->addItem(name);
    }
}

void TF_CheckCard::SBSetClick()
{
    // MissingCard is -1 until a check has found a closed device, and without it there is no
    // setting to write to.
    if (MissingCard < 0 || CBCard->currentIndex() < 0)
        return;
    const std::string name = CBCard->currentText().toStdString();
    (MissingCard == 0 ? StudioSettings.Air_Device : StudioSettings.Listen_Device) = name;
    OpenStationIni();
    ZMIni.StationIni->WriteString("Settings", MissingCard == 0 ? "Air_Device" : "Listen_Device", name);
    CloseStationIni();
    // Also disables the button through the index signal; the name was copied before this.
    CBCard->setCurrentIndex(-1);
    OpenOutputDevices();
    NextCheck = TickCount64();
}

void TF_CheckCard::SBSettingClick()
{
    ShowStudioSettings();
}

void CheckSoundCards()
{
    if (!SoundCardsOk()) {
        if (!SettingsDialogOpen() && !checkWindow) {
            checkWindow = new TF_CheckCard;
            checkWindow->show();
        }
        // Runs in the same call that created the window, so it already names the card when that
        // call returns.
        if (!SettingsDialogOpen() && checkWindow)
            checkWindow->Tick();
        if (SettingsDialogOpen() && checkWindow)
            checkWindow->close();
    } else if (checkWindow) {
        checkWindow->close();
    }
}

TF_CheckCard* CheckCardWindow()
{
    return checkWindow.data();
}

void CloseCheckCardWindow()
{
    if (checkWindow)
        checkWindow->close();
}

void ShowStudioMessage(const std::string* text, int percent)
{
    // Without a text a percentage still shows: null with 40 passes an empty string and 40.
    if (text || percent > 0)
        ShowProgress(text ? *text : std::string(), static_cast<float>(percent));
    else
        ShowProgress("", -1);
}
