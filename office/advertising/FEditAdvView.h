#pragma once

// "Настройка вида рекламной сетки": the weekly grid's columns in order, with the share of
// the free width of each per-cent column; columns added, removed and moved.

#include <string>
#include <vector>

#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;
class TStringGrid;

class TFEditAdvViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TFEditAdvViewForm(const std::string& layout, QWidget* parent = nullptr);

    TStringGrid* SGView;
    QComboBox* CBAdd;
    QPushButton* SBAdd;
    QPushButton* SBDel;
    QPushButton* SBUp;
    QPushButton* SBDown;
    QSpinBox* SEWidth;
    QPushButton* SBSave;
    QPushButton* SBClose;

    const std::vector<std::string>& Words() const { return words_; }
    std::string Layout() const;
    void Execute();
    void SBAddClick();
    void SBDelClick();
    void Move(int by);
    void SBSaveClick();

private:
    int Selected() const;

    std::vector<std::string> words_;
};

// The dialog on the current layout; true (the layout stored) when saved.
bool ShowEditAdvView(std::string& layout);
