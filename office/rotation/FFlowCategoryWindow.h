#pragma once

// The pages of floating and combined categories in the clock manager: one frame, told apart
// by the kind of group it edits.

#include <QWidget>

#include <string>
#include <vector>

#include "office/rotation/FFlowCategory.h"

class QLineEdit;
class QPushButton;
class TStringGrid;

class TFr_CategoryGroups : public QWidget {
    Q_OBJECT
public:
    TFr_CategoryGroups(int kind, QWidget* parent);

    void Init();
    void Run();
    void Bye();

    void ShowGroups();
    void SGGroupsClick();
    void ShowMembers();
    void SGCategoryClick();
    void SBAddCatClick();
    void SBDelCatClick();
    void SBAddGroupClick();
    void SBRenGroupClick();
    void SbDelGroupClick();
    void EFndChange();
    // A member dragged from one row to another (floating only).
    void DropMember(int from, int to);

    const int Kind;
    TStringGrid* SGGroups = nullptr;
    TStringGrid* SGCategory = nullptr;
    TStringGrid* SGMembers = nullptr;
    QPushButton *SBAddGroup = nullptr, *SbDelGroup = nullptr, *SBRenGroup = nullptr;
    QPushButton *SBAddCat = nullptr, *SBDelCat = nullptr;
    QLineEdit* EFnd = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string currentGroup_;
    std::vector<TGroupRec> groups_, normal_;
    std::vector<TMemberRec> members_;
    int dragRow_ = -1;
};

class TFr_Flow : public TFr_CategoryGroups {
    Q_OBJECT
public:
    explicit TFr_Flow(QWidget* parent = nullptr);
};

class TFr_Union : public TFr_CategoryGroups {
    Q_OBJECT
public:
    explicit TFr_Union(QWidget* parent = nullptr);
};
