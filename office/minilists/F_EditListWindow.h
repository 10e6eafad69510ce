#pragma once

// The content editor window of one minilist: the content on the left, the element types'
// groups and elements on the right; every change is written at once.

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "office/minilists/F_EditList.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class TStringGrid;

class TFr_EditList : public QDialog {
    Q_OBJECT
public:
    TFr_EditList(const std::string& name, int listType, QWidget* parent = nullptr);

    void LoadList();
    void TCKeyChange();
    void ViewRoll();
    void SBAddRollClick();
    void SBAddRndClick();
    void SBAddShedClick();
    void SBDeSetClick();
    void SBShedClick();
    // "База" (tab "Инфо" only): the information-roll base, then everything read again.
    void SBEditClick();
    // A right click on a content element: its tab, group and element shown on the right.
    void FindInfoRoll(int index);
    // A right press on an element row: the element plays in the small player.
    void PlayElementRow(int row);
    void SGPListClick();
    void MoveSelected(int step);
    int TabType() const;

    TStringGrid *SGPList = nullptr, *SGCat = nullptr, *SGRoll = nullptr;
    QTabBar* TCKey = nullptr;
    QPushButton *SBShed = nullptr, *SBDeSet = nullptr, *SBAddRnd = nullptr, *SBAddShed = nullptr,
                *SBAddRoll = nullptr, *SBEdit = nullptr;
    QListWidget* RxDeniedMode = nullptr;
    QLineEdit *E_FndCat = nullptr, *E_FNDRoll = nullptr;
    // A drag from one of the grids and its drop on the content grid's row.
    void StartDrag(TEditorDrag drag);
    void DropOnContent(int row);
    TEditorDrag Dragging() const { return drag_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddGroup(int mode, int position);
    void FitRollColumns();
    int SelectedElement() const;
    TMinilistContentEditor editor_;
    int listType_;
    std::vector<std::string> groups_;
    std::vector<TEditorElement> elements_;
    bool loading_ = false;
    TEditorDrag drag_ = edNone;
    int dragRow_ = 0;
};

// Opens the content editor of the list modally; nothing for an empty name.
void ShowMinilistEditor(const std::string& name, int listType);
