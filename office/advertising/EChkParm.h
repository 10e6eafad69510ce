#pragma once

// "Редактирование установок образца": one detector sample (name, file in the samples
// folder, recognition method, delay, precision of a recording and the kind's option).

#include <QDialog>

#include "office/advertising/SampleSetup.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class TEChkForm : public QDialog {
    Q_OBJECT
public:
    TEChkForm(const std::string& samplesFolder, int kind, QWidget* parent = nullptr);

    QLineEdit* EName;
    QLineEdit* EFile;
    QPushButton* SBFile;
    QComboBox* CBMethod;
    QPushButton* SBGetMode;
    QDoubleSpinBox* EDelay;
    QSlider* TBFide;
    QLabel* LFide;
    QLabel* LTime;
    QCheckBox* CBEnable;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    // With a name: the stored sample, its name then fixed.
    void LoadData(const std::string& name);
    void Changed();
    void SBGetModeClick();
    void BtnSaveClick();

private:
    TSampleRec Typed() const;

    std::string folder_;
    int kind_;
    std::string oldName_;
};

// True when the sample was saved.
bool EditSample(const std::string& samplesFolder, const std::string& name, int kind);
