#pragma once

// The office program's working settings, one record for the whole run, loaded from the
// chosen station's ini at start-up and after every change of station or settings; the
// settings window that edits and stores them.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/rtl/DateTime.h"
#include "shared/station/DataBase.h"

struct TOfficeSettings {
    // Data folders, stored paths without a trailing backslash.
    std::string Bases;        // database folder
    std::string EditDays;     // editing days (day files); may be empty
    std::string Music;
    std::string Jingles;
    std::string Advertisting; // advertising spots
    std::string Effect;       // DJ effects
    std::string Samples;      // relay detector samples
    std::string Beats;        // start and end stings
    std::string Liner;
    std::string Blocks;       // information rolls and programmes
    std::string PlayBack;     // beds
    std::string AdvEmpty;     // fillers and empty-block fillers
    std::string Report;       // air report tables
    std::string TextMsg;      // presenter texts
    std::string VoiceTracks;
    std::string Shape;        // report templates

    // The full path of every catalogue table, filled by BuildTablePaths (the monthly report
    // table, number 27, has no single path and stays empty).
    std::array<std::string, kTableCount> TablePaths;

    // Section "Settings": which side minilists and presenter texts belong to. The money
    // settings and requisites of the accounts are not kept here: another office may change
    // them while this one runs (SharedSettings.h).
    bool ModeAdsMiniList = false;
    bool ModeAdsText = false;

    // Section "Office". The two passwords hold their stored form (a salted hash, or the
    // older scrambled form until it is next typed); empty means no password.
    std::string AccRun;               // start password
    int AccMode = 0;                  // 0 full, 1 advertising only, 2 everything but advertising
    std::string Password;             // settings password
    std::string Device;               // pre-listen output device, up to 64 characters
    int OutputMode = 0;               // reports: 0 HTML pages, 1 Excel templates
    int ReadTag_Lirycist = 0;         // 0 none, 1 TOPE, 2 TEXT, 3 TOLY, 4 USLT
    int ReadTag_Source1 = 0;          // 0 none, 1 TPOS, 2 TCOP
    int ReadTag_Source2 = 0;
    bool Write_Tag = false;
    bool QuickOpen = false;
    int MuffleLiner = 20;             // per cent
    int MuffleVoice = 20;
    bool NoUpdate = false;
    TDateTime DateUpdate = 0;         // last version check
    int Bitrate = 44100;              // office player and waveform renderer sample rate
    bool ExportBTN = false;
};

extern TOfficeSettings OfficeSettings;

// The sample rates the office player takes; any other stored value counts as 44100.
inline constexpr std::array<int, 6> OfficeBitrates = {32000, 44100, 48000, 64000, 88200, 96000};
int ValidBitrate(int rate);

// Loads the record from the current settings ini (the station's). False when the database
// or reports folder does not exist (after a warning), or on a first run (no section
// "Settings" yet).
bool LoadSettings();
// The keys the settings window edits as the current settings ini holds them now (the record as
// LoadSettings reads it, without the table paths): another office may have stored them since
// this one started.
TOfficeSettings ReadStationSettings();
// The record as the settings window shows it: a tag option the window has no item for shows
// as none ("-Нет-"), and so does a second source without a first. A value so shown is not the
// user's change.
TOfficeSettings SettingsAsShown(TOfficeSettings s);

// What a save of the settings met.
struct TSettingsSave {
    bool Stored = false;
    // The keys the user changed that another office stored meanwhile, with other values:
    // nothing was written.
    std::vector<std::string> Conflicts;
    // With conflicts: the settings as the station ini holds them now.
    TOfficeSettings Station;
};
// Stores into the current settings ini the keys the user changed in `edited`, the record as the
// settings window left it, from `shown`, the station's settings the window showed (as
// SettingsAsShown shows them), when the database folder exists; otherwise an error and nothing
// written.
// A first run (no section "Settings" yet) writes every key. What another office stored
// meanwhile in the other keys stays; a key changed here that another office changed too since
// `shown` was read, to another value, is a conflict, and nothing is written.
TSettingsSave SaveSettings(const TOfficeSettings& edited, const TOfficeSettings& shown);
// `edited` with the keys the user left as `shown` showed them taken from `station`: what the
// settings window shows after a conflict, so that its next save writes the user's changes
// over what the station holds then.
TOfficeSettings MergedSettings(const TOfficeSettings& edited, const TOfficeSettings& shown,
                               const TOfficeSettings& station);
// The language file name of section "Language" of the current settings ini.
std::string ReadLanguageSetting();
void WriteLanguageSetting(const std::string& fileName);
// Today's day number as "LastBackupBases" of section "Setting" of ZM.ini in the database folder.
void WriteLastArchiveDate();
// The settings password as the station ini holds it now (stored form; empty: none): another
// office may have set or changed it since this one started.
std::string ReadSettingsPassword();
// After an older scrambled password, `replaced` as stored, was typed right: its hash replaces it
// in the ini and the record, unless the ini holds another password by then (another office set
// it): that one stays, and the record takes it. `startPassword` picks AccRun, otherwise Password.
void ReplaceStoredPassword(bool startPassword, const std::string& replaced,
                           const std::string& hash);

// ---------------------------------------------------------------------------------------
// The settings window

// The default-fades editor belongs to the mix editing windows, which sit above the shell:
// the program hands it in here. Without it the settings window's button stays disabled.
void SetDefaultMixEditor(std::function<void()> editor);

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRadioGroup;

class TSetForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetForm(QWidget* parent = nullptr);
    ~TSetForm() override;

    // Folder edits, in the order of the record.
    QLineEdit* EBase;
    QLineEdit* EEditDays;
    QLineEdit* EMusic;
    QLineEdit* EJingle;
    QLineEdit* EAds;
    QLineEdit* EDJEffect;
    QLineEdit* ESample;
    QLineEdit* EBeats;
    QLineEdit* ELiner;
    QLineEdit* EBlocks;
    QLineEdit* EBackGround;
    QLineEdit* EFree;
    QLineEdit* EReport;
    QLineEdit* ETextMsg;
    QLineEdit* EVoiceTrack;
    QLineEdit* EShape;

    QCheckBox* CBAdsMini;
    QCheckBox* CBAdsText;
    QCheckBox* CBQuickOpen;
    QCheckBox* CBNewVersion;
    QCheckBox* CBExport;
    TRadioGroup* CBAccAdv;
    TRadioGroup* RGOut;
    QLineEdit* EditPass;
    QLineEdit* EditPass2;
    QLineEdit* EditPassRun;
    QLineEdit* EditPassRun2;
    QLabel* LRetSett;
    QLabel* LRetRun;
    QComboBox* ECardOut;
    QComboBox* CBAuthorT;
    QComboBox* CBSource1;
    QComboBox* CBSource2;
    QComboBox* CBBitrate;
    QComboBox* CBLanguage;
    QToolButton* SBSel;
    QToolButton* SBSetDefFader;
    QPushButton* BtnCancel;
    QPushButton* BtnSave;

    void EditPassChange();
    void EditPassRunChange();
    void ECardOutChange();
    void CBSource1Change();
    void CBLanguageChange();
    void SBSelClick();
    void SBSetDefFaderClick();
    void BtnCancelClick();
    void BtnSaveClick();
    // Storing; true when the settings were stored (the window may close).
    bool StoreSettings();

    // The setting of a key ("Bitrate") named as the window shows it ("Частота дискретизации, Гц").
    std::string SettingCaption(const std::string& key) const;

    // Closing without storing puts back the record as it was when the window opened.
    void done(int result) override;

private:
    void FormCreate();
    // Takes the station's settings as its ini holds them now into the record, as shown.
    void ReadStation();
    void FillControls();
    void ShowCaption();

    std::string baseCaption_;
    // The record as it was when the window opened: closing without storing puts it back,
    // so what was changed and cancelled does not go on working.
    TOfficeSettings opened_;
    // The station's settings as the window last read them: what the user changed is told from
    // them, and what another office changed since.
    TOfficeSettings shown_;
    // The language chosen when the window opened: only another choice is written.
    int languageShown_ = -1;
    bool stored_ = false;
    // New passwords, hashed when stored (not at every keystroke).
    std::optional<std::string> newPassword_;
    std::optional<std::string> newAccRun_;
};
