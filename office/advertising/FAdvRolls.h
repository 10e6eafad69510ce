#pragma once

// The spots page ("Рекламные ролики") of the client list: the selected client's spots by view
// mode and sort column, the selected spot's properties with "Применить", archiving,
// restoring, deleting and renaming spots, the markup editor on a spot's file, the adding of
// spot files, the orders that place a spot and the search over all spots.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"

#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvRollOps.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TAdvTexts;
class TStringGrid;

class TAdvRolls : public TFrame {
    Q_OBJECT
public:
    TAdvRolls(TAdvCatalogue& lists, QWidget* parent = nullptr);
    ~TAdvRolls() override;

    TStringGrid* SGListRoll;
    QComboBox* CBViewRolls;
    QPushButton* SBAdd;
    QPushButton* SBRecycled;
    QPushButton* SBActive;
    QPushButton* SBDelete;
    QPushButton* SBInOrders;
    QPushButton* SBFind;
    QGroupBox* GBEdit;
    QLineEdit* EName;
    QPushButton* SBRename;
    QLineEdit* EPath;
    QPushButton* SBPath;
    QComboBox* CBType;
    QComboBox* CBMode;
    QComboBox* CBDictor;
    QComboBox* CBAuthor;
    QComboBox* CBProducer;
    QDoubleSpinBox* ETime;
    QPushButton* SBSetLen;
    QComboBox* CBAfterPlay;
    QDateEdit* EDate;
    QDoubleSpinBox* RxMakeCost;
    QComboBox* CBMakeOrder;
    QListWidget* RxDeniedMode;
    QPushButton* SBSave;
    QPushButton* SBSetMix;

    // The host's ways to reload the lists and to go to a spot or an order.
    std::function<void()> OnRollsChanged;
    std::function<void(const std::string& client, const std::string& roll)> OnFindRoll;
    std::function<void(int32_t order, int32_t year)> OnFindOrder;

    void Init(int view);
    void Close();
    int View() const;
    void Select(TAdvClientRec* client);
    // Refills the value boxes from all spots (after the spots were read).
    void FillValueBoxes();
    void ChangeClient();
    void SGListRollClick();
    // Selects the spot of that name among the shown ones; false when not shown.
    bool FindRoll(const std::string& name);
    TAdvRollRec* SelectedRoll() const { return selected_; }
    bool Modified() const { return modified_; }

    void SBAddClick();
    void SBRecycledClick();
    void SBActiveClick();
    void SBDeleteClick();
    void SBInOrdersClick();
    void SBFindClick();
    void SBSaveClick();
    void SBRenameClick();
    void SBSetMixClick();
    void SBSetLenClick();
    void SBPathClick();
    // A file chosen for the spot: its stored path when it lies in the advertising folder;
    // "Применить" is disabled for one outside it.
    void TakeChosenFile(const std::string& file);
    void CBTypeChange();

private:
    void ShowRolls();
    // The spot list from the records shown, the selection kept.
    void ShowRollList();
    void ShowRollParm();
    // The property boxes for the spot (none: emptied), without counting as an edit.
    void ShowRollValues(const TAdvRollRec* roll);
    void BuildMakeOrder();
    void SetModified();
    void EnableRename();
    void ChangeSort();
    TRollEdit EditOfControls() const;
    // The records of these kinds are about to be freed: the page shows none of them until the
    // client is selected again, and then selects the spot again by its name.
    void ForgetRecords(TAdvRecordKinds going);

    TAdvCatalogue& lists_;
    std::unique_ptr<TAdvTexts> texts_;
    TAdvClientRec* client_ = nullptr;
    TAdvRollRec* selected_ = nullptr;
    std::vector<TAdvRollRec*> shown_;
    std::string forgotten_;  // the selected spot's name when its record went
    std::vector<TOrderKey> makeOrders_;
    TGridSortState sort_{0, 0};
    bool modified_ = false;
    bool filling_ = false;
    TAdvCatalogue::TWatch watch_;
};
