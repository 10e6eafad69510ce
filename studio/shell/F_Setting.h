#pragma once

// The settings dialog: folders, output devices, administration and the display, written to
// the station ini when saved. A settings password is asked first when one is set.

#include <array>
#include <functional>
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
class QListWidget;
class QTabBar;
class QTimeEdit;

// The first failure of the relay sources' consistency, as a dialog name and its arguments;
// an empty name when the sources are consistent (or the relay is off).
struct TSourceCheck {
    std::string name;
    std::vector<int> args;
};
TSourceCheck CheckRelaySources(const std::array<TRelaySourceSettings, 4>& sources, int defaultSource,
                               bool relayOn);

// The meter rules of the display page: "Vertical" only for the on-air and relay meters; with
// "Vertical" on, the ranges -48 to -90 only together with "Smooth"; at least one range stays
// ticked (the previous ones come back when the last is unticked).
TIndicatorSetting ApplyMeterRules(int meter, TIndicatorSetting setting, uint8_t previousMask);

// The fill-up cuts of the blocks page: advertising blocks bit 4, minilists bit 2, hour fill-ups bit 1.
inline constexpr std::array<int, 3> AddCutBits = {4, 2, 1};

// The relay source programs and the output and microphone module groups the lists offer; the
// peer messaging fills them from the module list when the studio runs.
extern std::function<std::vector<std::string>()> RelaySourceTypes;
extern std::function<std::vector<std::string>()> OutputGroupNames;
extern std::function<std::vector<std::string>()> MicrophoneGroupNames;
// Opens the artist exclusion list (the on-air side keeps it); unset: the button is disabled.
extern std::function<void()> ShowArtistExclusion;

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

    // A check box, number control or choice bound to one setting.
    struct Binding {
        QWidget* control;
        std::function<int(const TStudioSettings&)> get;
        std::function<void(TStudioSettings&, int)> set;
    };
    std::vector<Binding> Bindings;

    QSlider* TBAmplifier;
    QLabel* LabAmplifier;
    QComboBox* CBDSTMode;
    QComboBox* CBMicMode;
    QCheckBox* CBUseRetrans;
    QSlider* TBRecognize;
    QLabel* LabRecognize;
    QCheckBox* CBBigBlock;
    QTabBar* SourceTabs;
    QComboBox* CBSrcMode;
    QSpinBox* SEPID;
    QSpinBox* SEWaitSrc;
    std::array<QRadioButton*, 3> RBSilenceMode{};
    QSpinBox* SESilenceSrc;
    QSpinBox* SESilenceTime;
    QSpinBox* SEnSilenceTime;
    QSpinBox* SESilenceLev;
    int ShownSource = -1;
    QTimeEdit* TEHoldAdv;
    QTimeEdit* TEHoldInfo;
    QLineEdit* EPlugins;
    QListWidget* LBFound;
    QListWidget* LBActive;
    std::array<QCheckBox*, 3> CBAddCuts{};
    QComboBox* CBLanguage;
    QSlider* TBRunStr;
    QLabel* LabRunStr;
    QTabBar* MeterTabs;
    std::array<QCheckBox*, 5> CBMeterFlags{};  // Grayscale, Vertical, Smooth, Hide marks, Mono
    std::array<QCheckBox*, 8> CBMeterRanges{};
    std::array<TIndicatorSetting, 5> Meters{};
    int ShownMeter = -1;

    void Full_TabSources();
    void Save_TabSources();
    void ShowSourceControls();
    void ShowMeter(int meter);
    void StoreMeter();
    void ViewPlugIns();
    // Stores the plug-in folder typed and lists its plug-ins.
    void ApplyPluginFolder();
    void AddPlugin();
    void RemovePlugin();
    void MovePlugin(int step);
    // "Свойства": what the on-air player knows of the chosen active plug-in.
    void PluginProperties();

    void FullScreenParm();
    // Copies the controls into the settings; false (with its message shown) when a value is refused.
    bool StoreScreenParm();
    void SaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildOnAirPage();
    QWidget* BuildRelayPage();
    QWidget* BuildPluginPage();
    QWidget* BuildBlocksPage();
    QWidget* BuildMorePage();
    QWidget* BuildMeterGroup(QWidget* parent);
    QCheckBox* BoolBox(QWidget* parent, const char* caption, bool TStudioSettings::*field);
    bool filling_ = false;
};

void ShowStudioSettings();
bool SettingsDialogOpen();
