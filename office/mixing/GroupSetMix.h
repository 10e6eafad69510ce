#pragma once

// Sound settings for many files at once, and the writers that store a mix block into the
// current row of an element table.

#include <cstdint>
#include <vector>

#include <QDialog>

#include "office/mixing/DefaultMix.h"
#include "shared/audio/MixShapes.h"
#include "shared/media/MediaFileRec.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class TAutoAmplif;
class TDataSet;

struct TGroupMixSettings {
    uint8_t FadesMode = 0;     // 0 keep, 1 automatic pick, 2 set values, 3 shift values
    TMixShape Shape;           // template of the automatic pick
    TMixParams Change;         // mode 2: values to set (0 keeps); mode 3: signed differences
    bool RemeasureLength = false;
    uint8_t AutoMixMode = 0;   // 0 keep, 1 turn off, 2 turn on
    uint8_t LevelMode = 0;     // 0 keep, 1 set manually, 2 by peak level, 3 by RMS
    float PeakTarget = 0;      // dB: the amplification of mode 1, the target of mode 2
    float RmsTarget = 0;       // dB: the target of mode 3
    int32_t RmsBlock = 30;     // ms, 5..150

    // Modes 2 and 3 measure each file's level against a target.
    bool MeasuresLevel() const { return LevelMode == 2 || LevelMode == 3; }
};
extern TGroupMixSettings GroupMixSettings;

// Adds the settings' change block to the mix block: times not below 0, volumes within
// 0..100; a difference that rounds to 0 at three decimals changes nothing. True when
// anything changed.
bool ApplyGroupSetMix(TMixParams& mix);
// A block that changes nothing: all zero, start and end volume 100. With the hint the user
// is told to fill in what is to change.
void ClearChangeBlock(TMixParams& mix, bool hint = false);

// The level defaults of the element type into the settings: the RMS block from the station
// ini, the peak and RMS targets from the type's "Default" row (an RMS target above −5 dB,
// too loud to be meant, becomes −9 dB). What cannot be read keeps the settings' values. The
// targets as they are then in the settings, in hundredths of a dB.
TLevelDefaults LoadGroupLevelDefaults(int type, TGroupMixSettings& settings);
// Stores the RMS block and, of the targets of a measuring level mode (2 or 3), those that
// changed from `read` (as LoadGroupLevelDefaults gave them) as the type's defaults
// (office/shell/RowMerge.h); other modes store nothing. A table that cannot be written is
// passed by: the files are still changed.
TLevelDefaultsSave SaveGroupLevelDefaults(int type, const TLevelDefaults& read,
                                          const TGroupMixSettings& settings, TRowWrite mode);

// What the settings did to one file.
struct TGroupMixChange {
    bool Mix = false;    // the fades, cues or length changed
    bool Level = false;  // the amplification or the no-automix flag changed
    bool Any() const { return Mix || Level; }
};
// Applies the settings to one play item whose path names its file on disk: the fades by
// their mode (an automatic pick, values set, values shifted), the length measured anew, the
// no-automix flag, the amplification set or measured by `amplif` (needed for level modes 2
// and 3; the caller keeps one for the whole group). The caller writes a changed item back.
TGroupMixChange ApplyGroupMixSettings(TMediaFileRec& item, TAutoAmplif* amplif);

// Stores the mix block into the current row (FTime when the length is positive, the cue
// and fade times, volumes, the no-automix flag, FAbort and FHAmplif where the table has
// them). Negative times become 0, in the caller's block too; the fade-out is cut to the
// mix-out.
void WriteMixToTable(TDataSet& table, TMixParams& mix);
// Stores only what the change block changes (times not 0, volumes not 100), and FTime.
void WriteMixChangeToTable(TDataSet& table, const TMixParams& change);

// The sound settings window for a group of files of one element type.
class TFGroupSetMix : public QDialog {
public:
    explicit TFGroupSetMix(QWidget* parent = nullptr);
    ~TFGroupSetMix() override;

    QButtonGroup* RGFades;
    QPushButton* BtnFadesSettings;
    QCheckBox* CBLength;
    QGroupBox* GBAutoMix;
    QButtonGroup* RGAutoMix;
    QButtonGroup* RGLevel;
    QWidget* PLevel;
    QDoubleSpinBox* SELevel;
    QWidget* PRmsBlock;
    QSlider* TBRmsBlock;
    QLabel* LRmsBlock;
    QPushButton* BtnLevelHelp;
    QPushButton* BtnRun;
    QPushButton* BtnClose;

    // Keeps the type, offers the template chooser at once, clears the change block and reads
    // the level defaults.
    void LoadModes(int type);
    // Shows the settings' modes without opening any editor.
    void Run();
    void FadesModeClick();
    void BtnFadesSettingsClick();
    void LevelModeClick();
    void BtnLevelHelpClick();
    void ApplyForm();
    // Stores the level defaults; false when they stay unsaved (the user chose to read them
    // again, the window shows them).
    bool SaveModes();
    void BtnRunClick();

private:
    void OpenFadesEditor(bool fresh);
    void ShowFadesMode();
    void ShowLevelMode();
    void SELevelChange();
    void TBRmsBlockChange();

    int type_ = 0;
    bool filling_ = false;
    TLevelDefaults levelsRead_;  // the type's level targets as the window read them
};

// Clears the settings, asks for them for files of the element type; true on "Выполнить"
// (GroupMixSettings then holds what to do, ApplyGroupMixSettings does it file by file).
bool ShowGroupSetMix(int type);

// The confirmed settings applied to one file of a calling panel (its path naming the file on
// disk), levels measured at the office player's rate. The caller writes a changed item back.
TGroupMixChange ApplyGroupMixToFile(TMediaFileRec& item);
