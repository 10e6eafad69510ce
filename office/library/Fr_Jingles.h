#pragma once

// The jingle page of the library window, and its twin, the bed page: the groups of the base
// on the right, the elements of the chosen group on the left with a search, a title filter
// and (jingles) three sort orders, the commands on the selected elements and a line on the
// current one. Elements are dragged into the playlists, which then ask the page for the
// current one.

#include <random>
#include <string>
#include <vector>

#include <QWidget>

#include "office/library/DragSource.h"
#include "office/library/ElementBase.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

class TF_Jingles : public QWidget {
    Q_OBJECT
public:
    explicit TF_Jingles(QWidget* parent = nullptr) : TF_Jingles(JingleBaseKind, parent) {}

    QLabel* LabJing;
    QListWidget* ListRoot;
    QLineEdit* SrRoot;
    QLabel* PanRoot;
    QToolButton* SBRefresh;
    QToolButton* SBAdd;
    QToolButton* SBEdit;
    QToolButton* SBDel;
    QToolButton* SBN = nullptr;
    QToolButton* SBT = nullptr;
    QToolButton* SBR = nullptr;
    QListWidget* ListJing;
    QLineEdit* SrJing;
    QLineEdit* EFilter;
    QLabel* PanJing;
    QToolButton* SBExport = nullptr;
    QToolButton* SBRotate = nullptr;
    QToolButton* SBSetMix;
    QLabel* LPath;
    QLabel* LCat;
    QLabel* LTime;

    std::vector<TMediaFileRec> Elements;  // one per row of the list, in its order
    TElementSort SortMode = esName;
    int RefreshCountdown = 0;

    void Init();
    void Tick();
    void ShowRoot();
    void ShowJingles();
    // The element of the current row (relative path, the base's kind); false, zeroed, without.
    bool GetSelectedJingle(TMediaFileRec& element) const;
    // Shows every group and selects the elements of that stored path; false (with a message)
    // when none has it.
    bool FindJingleInBase(const std::string& path);

    void SBRefreshClick();
    void ListRootClick();
    void ListJingClick();
    void EFilterChange();
    void SortClick(TElementSort mode);
    void SBAddClick();
    void SBEditClick();
    void SBDelClick();
    void SBSetMixClick();
    void SBRotateClick();
    void SBExportClick();
    void EchoFileParam();
    void RunSmallPlay(int row);
    // Moves the selected elements to the group after asking.
    void ReplaceJingleGroup(const std::string& group);

protected:
    TF_Jingles(const TElementBaseKind& kind, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<TMediaFileRec> SelectedElements() const;
    std::string CurrentGroup() const;

    TElementBase base_;
    std::string filter_;
    bool busy_ = false;
    TDragArm arm_;
    std::mt19937 random_{std::random_device{}()};
};

class TF_PlayBack : public TF_Jingles {
    Q_OBJECT
public:
    explicit TF_PlayBack(QWidget* parent = nullptr) : TF_Jingles(BedBaseKind, parent) {}
    bool GetSelectedBack(TMediaFileRec& element) const { return GetSelectedJingle(element); }
};
