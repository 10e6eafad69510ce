#pragma once

// "На какие ролики заменять в отмеченных  (Карусель)": the user ticks the spots that replace
// the marked outputs and sets the order in which they take turns.

#include <string>
#include <vector>

#include <QDialog>

#include "office/advertising/ReplaceChooser.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TSelect_ExecReplace : public QDialog {
    Q_OBJECT
public:
    TSelect_ExecReplace(const std::vector<const TAdvRollRec*>& candidates,
                        TReplaceChooser::TRandom random = {}, QWidget* parent = nullptr);

    QTableWidget* SGRoll;
    QLabel* PanCaption;  // "Выбор" / "Ротация"
    QPushButton* SBAll;
    QPushButton* SBSelect;
    QPushButton* SBRotate;
    QPushButton* SB2Select;
    QPushButton* SBUp;
    QPushButton* SBDown;
    QPushButton* SBRandom;
    QPushButton* SBRandAll;
    QPushButton* SBShuffle;  // "Постоянно"
    QPushButton* BtnSave;
    QPushButton* BtnClose;

    TReplaceChooser& Chooser() { return chooser_; }

    void SetRotateMode(bool rotation);
    void ShowRolls();
    // The highlighted grid rows, ascending.
    std::vector<size_t> HighlightedRows() const;
    void HighlightRows(size_t first, size_t last);
    void HeaderClick(int column);
    void CellClick(int row, int column);
    void SBAllClick();
    void SBSelectClick();
    void SBUpClick();
    void SBDownClick();
    void SBRandomClick();
    void SBRandAllClick();
    void SBShuffleClick();
    // The buttons' states from the list and the highlight.
    void CheckButtons();

private:
    const TReplaceItem& ItemOfRow(size_t row) const;
    TReplaceChooser chooser_;
};

// Shows the chooser with the candidates; on "Выполнить" the names of the chosen spots in
// their turn order and the "Постоянно" flag, and true; on "Закрыть" false.
bool ChooseReplacementRolls(const std::vector<const TAdvRollRec*>& candidates,
                            std::vector<std::string>& names, bool& shuffle);
