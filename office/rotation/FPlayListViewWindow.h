#pragma once

// "Настройка отображения плейлиста": editing the two views of the workbench's hour grid.

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class TStringGrid;

// The edits of one view text, word by word (no window).
class TPlayListViewEdit {
public:
    std::string View;
    int WordCount() const;
    std::string Word(int index) const;
    // The captions of the catalogue's columns that the view lacks, in catalogue order.
    std::vector<char> MissingLetters() const;
    void Add(char letter);
    void Delete(int index);
    // Exchanges a word with its neighbour (-1 above, +1 below); false at the ends.
    bool Move(int index, int by);
    void SetNumber(int index, int value);
    int PercentSum() const;
};

class TFPlayListViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TFPlayListViewForm(QWidget* parent = nullptr);
    TPlayListViewEdit Edit;
    QTabBar* Tabs = nullptr;
    TStringGrid* SGView = nullptr;
    QComboBox* CBAdd = nullptr;
    QPushButton* SBAdd = nullptr;
    QPushButton* SBDelete = nullptr;
    QPushButton* SBUp = nullptr;
    QPushButton* SBDown = nullptr;
    QPushButton* SBCorrectProc = nullptr;
    QLineEdit* ESum = nullptr;
    QSpinBox* SEWidth = nullptr;
    QComboBox* CBFormat = nullptr;
    QPushButton* BtnSave = nullptr;

    void Execute();
    void SelectRow(int row);

private:
    int shownView_ = 0;
    bool filling_ = false;
};

// Modal; true when closed by "Сохранить". The stored views are read again however it closes.
bool ShowPlayListViewSettings();
