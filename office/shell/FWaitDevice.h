#pragma once

// The output device wait window: when the shared player cannot open the output device of
// the settings, the launcher's device check shows this small window saying what is wrong,
// with two ways out (the settings, or the end of the program). It closes by itself once the
// output opens; the launcher keeps trying every 50 ms meanwhile.

#include <QDialog>

class QLineEdit;
class QPushButton;

// Device result codes: 0 the output is open; 1 the device is not present now; 2 the system
// has no playback device; -1 the device named in the settings was not found; others as the
// device reports them.
inline constexpr int DeviceNotPresent = 1;
inline constexpr int NoPlaybackDevices = 2;
inline constexpr int DeviceNotFound = -1;

// The user's choice in the window.
inline constexpr int WaitChoiceNone = 0;
inline constexpr int WaitChoiceSettings = 1;
inline constexpr int WaitChoiceQuit = -1;

class TF_WaitDevice : public QDialog {
    Q_OBJECT
public:
    explicit TF_WaitDevice(QWidget* parent = nullptr);
    ~TF_WaitDevice() override;

    QLineEdit* EStatus;
    QLineEdit* EDevice;
    QPushButton* BtnParms;
    QPushButton* SBCancel;

    int Choice = WaitChoiceNone;

    void LoadParm(int code);
    void BtnParmsClick();
    void SBCancelClick();
};

// Code 0, or a suspended window: closes the window when it is open and returns 0. Otherwise
// shows the window for the code and returns the user's current choice.
int WaitOutputDevice(int code);
void ShowWaitDevice(int code);
void SuspendWaitDevice();
void ResumeWaitDevice();
// The open window, nullptr when there is none.
TF_WaitDevice* WaitDeviceWindow();
