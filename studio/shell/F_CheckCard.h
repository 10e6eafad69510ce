#pragma once

// The sound-card check: while a device the settings ask for is not open, a window stays on
// screen naming it, lets the presenter pick another device and retries every 5 s.

#include <cstdint>

#include <string>

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

class TF_CheckCard : public QWidget {
    Q_OBJECT
public:
    explicit TF_CheckCard(QWidget* parent = nullptr);

    QLabel* LabMain;
    QLabel* LabCardError;
    QLineEdit* ECard;
    QLabel* LabWork;
    QComboBox* CBCard;
    QToolButton* SBSet;
    QToolButton* SBSetting;

    int MissingCard = -1;  // 0 on air, 1 listen
    uint64_t NextCheck = 0;
    int Grey = 20;
    int GreyStep = 4;

    void Tick();
    void ShowDevices();
    void SBSetClick();
    void SBSettingClick();
};

// Called by every main tick.
void CheckSoundCards();
TF_CheckCard* CheckCardWindow();
void CloseCheckCardWindow();

// The studio's message window (the shared progress window): a text or a percentage above 0
// shows it (a negative percentage hides the gauge); no text and a percentage of 0 or less
// closes it.
void ShowStudioMessage(const std::string* text, int percent);
