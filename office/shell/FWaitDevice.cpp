/*
 * Shows one small non-modal window while the output device cannot be opened and collects the
 * user's choice from it. The caller polls WaitOutputDevice with a device code: a non-zero code
 * creates or refreshes the window and returns the choice made so far, code 0 closes it. The
 * buttons just record a choice in the window, so a click reaches the caller at its next poll. The
 * free functions share the window pointer and the suspended flag.
 */
#include "office/shell/FWaitDevice.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "office/shell/OfficeSettings.h"
#include "shared/ZMLanguage.h"

namespace {

// Turns null by itself when the window is deleted, so after the user closes the window the next
// non-zero code makes a new one.
QPointer<TF_WaitDevice> Window;
bool Suspended = false;

void CloseWindow()
{
    // Forgotten at once: the window is deleted later, a new check must not reuse it.
    if (TF_WaitDevice* window = Window.data()) {
        Window = nullptr;
        window->close();
    }
}

} // namespace

TF_WaitDevice::TF_WaitDevice(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_WaitDevice");
    setWindowTitle("Wait output device");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(402, 90);
    auto* status = new QLabel(QString::fromUtf8("Состояние"), this);
    status->setObjectName("Label1");
    auto* device = new QLabel(QString::fromUtf8("Устройство"), this);
    device->setObjectName("Label2");
    EStatus = new QLineEdit(this);
    EStatus->setObjectName("EStatus");
    EStatus->setReadOnly(true);
    EDevice = new QLineEdit(this);
    EDevice->setObjectName("EDevice");
    EDevice->setReadOnly(true);
    BtnParms = new QPushButton(QString::fromUtf8("Настройки"), this);
    BtnParms->setObjectName("BtnParms");
    SBCancel = new QPushButton(QString::fromUtf8("Закрыть программу"), this);
    SBCancel->setObjectName("SBCancel");

    auto* layout = new QGridLayout(this);
    layout->addWidget(status, 0, 0);
    layout->addWidget(EStatus, 0, 1);
    layout->addWidget(device, 1, 0);
    layout->addWidget(EDevice, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnParms);
    buttons->addWidget(SBCancel);
    layout->addLayout(buttons, 2, 0, 1, 2);

    connect(BtnParms, &QPushButton::clicked, this, &TF_WaitDevice::BtnParmsClick);
    connect(SBCancel, &QPushButton::clicked, this, &TF_WaitDevice::SBCancelClick);
    if (Lang)
        Lang->Translate(*this);
    // Uses the 402 by 90 size set above: on a 1920 by 1080 screen at 0,0 the top left corner goes
    // to 759,495.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TF_WaitDevice::~TF_WaitDevice() = default;

// Codes other than these two change neither the status nor the button; in a new window the status
// then stays empty.
void TF_WaitDevice::LoadParm(int code)
{
    if (code == DeviceNotPresent) {
        EStatus->setText(QString::fromUtf8("В настройках указано устройство, которого сейчас нет"));
        BtnParms->setEnabled(true);
    } else if (code == NoPlaybackDevices) {
        EStatus->setText(QString::fromUtf8("В системе нет устройств воспроизведения. Подключите"));
        BtnParms->setEnabled(false);
    }
    EDevice->setText(OfficeSettings.Device.empty() ? QString::fromUtf8("Любое устройство")
                                                   : QString::fromStdString(OfficeSettings.Device));
}

void TF_WaitDevice::BtnParmsClick()
{
    Choice = WaitChoiceSettings;
}

void TF_WaitDevice::SBCancelClick()
{
    Choice = WaitChoiceQuit;
}

int WaitOutputDevice(int code)
{
    if (code == 0 || Suspended) {
        CloseWindow();
        return WaitChoiceNone;
    }
    ShowWaitDevice(code);
    return Window ? Window->Choice : WaitChoiceNone;
}

// show() returns at once, unlike exec(), so the caller can go on polling while the window is open.
void ShowWaitDevice(int code)
{
    if (!Window) {
        Window = new TF_WaitDevice;
        Window->show();
    }
    Window->LoadParm(code);
}

// Sets the flag alone: an open window closes at the next WaitOutputDevice call, whatever its code.
void SuspendWaitDevice()
{
    Suspended = true;
}

void ResumeWaitDevice()
{
    Suspended = false;
}

TF_WaitDevice* WaitDeviceWindow()
{
    return Window.data();
}
