#pragma once

// The settings dialog: folders, output devices, administration and the display, written to
// the station ini when saved. A settings password is asked first when one is set.

#include <array>
#include <string>
#include <vector>

#include <QDialog>

#include "studio/shell/StudioSettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QLabel;

// The first failure of the relay sources' consistency, as a dialog name and its arguments;
// an empty name when the sources are consistent (or the relay is off).
struct TSourceCheck {
    std::string name;
    std::vector<int> args;
};
TSourceCheck CheckRelaySources(const std::array<TRelaySourceSettings, 4>& sources, int defaultSource,
                               bool relayOn);

class TF_Setting : public QDialog {
    Q_OBJECT
public:
    explicit TF_Setting(QWidget* parent = nullptr);
    ~TF_Setting() override;

    QTabWidget* Pages;
    std::vector<std::pair<std::string TStudioSettings::*, QLineEdit*>> FolderEdits;
    QComboBox* CBAirCard;
    QComboBox* CBListenCard;
    QCheckBox* CBUseListen;
    QComboBox* CBAirRate;
    QComboBox* CBListenRate;
    QSlider* TBBuffer;
    QLabel* LabBuffer;
    QLineEdit* EPassword;
    QCheckBox* CBShowPassword;
    QCheckBox* CBNoPassword;
    QCheckBox* CBLogFile;
    QCheckBox* CBAutorun;
    QCheckBox* CBDisableHotKeys;
    QCheckBox* CBDisableEffectKeys;
    QSpinBox* SEDelaySelect;
    std::array<QRadioButton*, 3> RBScreenMode{};
    QComboBox* CBTheme;

    void FullScreenParm();
    // Copies the controls into the settings; false (with its message shown) when a value is refused.
    bool StoreScreenParm();
    void SaveClick();

private:
    bool filling_ = false;
};

void ShowStudioSettings();
bool SettingsDialogOpen();
