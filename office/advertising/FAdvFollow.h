#pragma once

// "Последовательность в блоке": the fill order of a block template as four rows of spot
// types that the user moves up and down (or drags); a double click changes a type's colour,
// which is saved at once.

#include <QDialog>

class QPushButton;
class TStringGrid;

class TFAdvFollow : public QDialog {
    Q_OBJECT
public:
    TFAdvFollow(int order, QWidget* parent = nullptr);

    TStringGrid* SG;
    QPushButton* SBUp;
    QPushButton* SBDown;
    QPushButton* SBSave;
    QPushButton* SBClose;

    int Order() const { return order_; }
    // Selected turn 0..3.
    int Position() const;
    void ShowByType();
    // Moves the type of turn `from` to turn `to`.
    void MoveData(int from, int to);
    void SBUpClick();
    void SBDownClick();
    // The colour dialog for the type of the turn.
    void ChangeColor(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();

    int order_;
    int dragFrom_ = -1;
    bool noDrag_ = false;
};

// Shows the picker on the order; the order changes only when the user saves.
void ShowAdvFollow(int& order);
