#pragma once

// The fade and cue values of one play item in a compact dialog of the values alone, also in a
// shift mode where every value is a signed difference (the group sound settings use both).

#include <string>

#include <QDialog>

#include "shared/media/MediaFileRec.h"

class QDoubleSpinBox;
class TZMPlayer;
class QGroupBox;
class QLabel;
class QSpinBox;
class QPushButton;

// Values a stored block may not keep when it is opened for editing: a fade-out longer than
// the mix-out, a negative mix-in, an intro or outro below 0.01 s (and an outro above
// 1000 s), an abort fade on a type that has none.
void RepairMixForEditing(TMixParams& mix, uint16_t type);
// The groups of values an element type shows: intro, outro and liner only for music; the
// further values (those and the abort fade) for music, fill-ups and added songs.
bool MixTypeHasVocals(uint16_t type);
bool MixTypeHasMoreValues(uint16_t type);

// A text of the language file's SetMix section, or the fallback without a language file.
std::string SetMixText(const char* key, const char* fallback);
// The message that the file of the path is missing (the language text with the path in it).
std::string MissingFileText(const std::string& path);

class TFSetMix : public QDialog {
public:
    TFSetMix(const TMediaFileRec& item, bool shiftMode, QWidget* parent = nullptr);
    ~TFSetMix() override;

    QGroupBox* GBStart;
    QDoubleSpinBox* SEStart;
    QDoubleSpinBox* SEFadeIn;
    QSpinBox* SEStartVol;
    QDoubleSpinBox* SEMixIn;
    QGroupBox* GBMore;
    QDoubleSpinBox* SEIntro;
    QDoubleSpinBox* SEOutro;
    QDoubleSpinBox* SEAbort;
    QDoubleSpinBox* SELiner;
    QGroupBox* GBEnd;
    QDoubleSpinBox* SEMixOut;
    QDoubleSpinBox* SEFadeOut;
    QSpinBox* SEEndVol;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;
    // Shown only with a message: why the waveform is not there.
    QLabel* LabLength;

    // The edited block (the item's block with the edits in it).
    TMixParams Mix() const;
    void BtnSaveClick();

private:
    void ShowValues();
    void EditChanged();

    TMediaFileRec item_;
    bool shiftMode_;
    bool filling_ = false;
};

// Edits the item's values; on "Сохранить настройки" the edited block goes into the item and
// the result is true.
bool EditMixModal(TMediaFileRec& item);
// The same with the waveform (played on the player) when asked and the file can be opened, with
// the auto-mix panel when asked; the compact dialog otherwise, which names a missing file.
bool EditMixModal(TMediaFileRec& item, bool waveform, bool autoMixPanel, TZMPlayer* player);
// The same dialog for signed differences ("Сдвиг фейдов"); with the hint it first says what
// to fill in. On OK the differences go into the item's block.
bool ShiftFadesModal(TMediaFileRec& item, bool hint);
