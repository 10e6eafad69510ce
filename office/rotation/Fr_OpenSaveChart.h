#pragma once

// The name dialog of charts (group type 0) and hour presets (1): open one of the saved names,
// or confirm or type the name to save under.

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class TStringGrid;

class TF_OpenSaveChart : public QDialog {
    Q_OBJECT
public:
    TF_OpenSaveChart(bool save, int groupType, const std::string& name, QWidget* parent = nullptr);

    QListWidget* LBNames = nullptr;
    QLineEdit* EName = nullptr;
    TStringGrid* SGPreview = nullptr;
    QPushButton* SBSave = nullptr;
    QPushButton* SBCancel = nullptr;

    std::string Chosen;

    void Preview();
    void ENameChange();
    void SBSaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool save_;
    int groupType_;
    std::string openingName_;
    std::vector<std::string> names_;
    bool typing_ = false;
};

// On confirmation the name receives the choice (open) or the trimmed name (save).
bool OpenChartDialog(std::string& name, int groupType);
bool SaveChartDialog(std::string& name, int groupType);
