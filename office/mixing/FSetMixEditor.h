#pragma once

// The mix shape editor: the levels and fade lengths of one shape of "Mixes.Ini", with
// copying under a new name, renaming and deleting.

#include <string>

#include <QDialog>

#include "shared/ZMLanguage.h"
#include "shared/audio/MixShapes.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A shape as its edits hold it: levels in dB, lengths in seconds.
struct TMixShapeEdits {
    double InCutLevel = 0;
    double InEndLevel = 0;
    double InLength = 0;
    bool InSetsMixIn = false;
    double OutMixLevel = 0;
    double OutStopLevel = 0;
    double OutLength = 0;
    bool OutVolumeOnly = false;
};

TMixShapeEdits MixShapeEditValues(const TMixShape& shape);
// Levels are cut to whole dB and lengths to tenths of a second (a hundredth added against
// binary fractions); a level outside −128..127 or a length outside 0..6553.5 s raises
// ERangeError.
TMixShape MixShapeFromEdits(const TMixShapeEdits& edits);

class TFSetMixEditor : public QDialog {
public:
    explicit TFSetMixEditor(QWidget* parent = nullptr);
    ~TFSetMixEditor() override;

    QLineEdit* EName;
    QSpinBox* SEInCut;
    QSpinBox* SEInEnd;
    QDoubleSpinBox* SEInLength;
    QCheckBox* CBInMixIn;
    QSpinBox* SEOutMix;
    QSpinBox* SEOutStop;
    QDoubleSpinBox* SEOutLength;
    QCheckBox* CBOutVolume;
    QPushButton* BtnCopy;
    QPushButton* BtnRename;
    QPushButton* BtnDelete;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    void Load(const std::string& name);
    void ApplyValues();
    void SaveValues(const std::string& name);
    const TMixShape& Shape() const { return shape_; }

    void BtnSaveClick();
    void BtnCopyClick();
    void BtnRenameClick();
    void BtnDeleteClick();

private:
    // The trimmed name the user typed, empty when none was given.
    std::string AskNewName(const std::string& suggestion);
    TModalResult Message(const char* key, TMsgDlgType type, TMsgDlgButtons buttons, const std::string& name);
    void ShowNames();
    void SEInCutChange();
    void SEOutMixChange();

    TMixShape shape_;
    TLanguageListVar texts_;
};

// Opens the editor on the shape; true when the user saved.
bool ShowMixShapeEditor(const std::string& name);
