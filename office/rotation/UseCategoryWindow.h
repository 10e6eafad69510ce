/*
 * Declares the page where categories are listed in one grid and slips in a second, with buttons
 * and editors beside them. The records behind the page sit in list_, while the sort column and
 * direction are static and so outlive any single window.
 */
#pragma once

// The page of normal categories in the clock manager.

#include <QWidget>

#include <vector>

#include "office/rotation/UseCategory.h"
#include "platform/ui/Graphics.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QWidget;
class TStringGrid;

class TFUseCategory : public QWidget {
    Q_OBJECT
public:
    explicit TFUseCategory(QWidget* parent = nullptr);

    // The clock manager calls Init once while it is being built, Run whenever this page comes to
    // the front, and Bye once when its window closes.
    void Init();
    void Run();
    void Bye();

    void LoadCategory();
    void ViewCategory();
    void SGCategoryClick();
    void SortBy(int column);
    void CBCatSlippChange();
    void SBSaveClick();
    void SBAddCatClick();
    void SBRenameClick();
    void SBDelCatClick();
    void ChangeColor(int row);

    TStringGrid* SGCategory = nullptr;
    TStringGrid* SGSlipping = nullptr;
    QPushButton *SBAddCat = nullptr, *SBRename = nullptr, *SBDelCat = nullptr, *SBSave = nullptr;
    QComboBox *CBCatSlipp = nullptr, *CBProtect = nullptr;
    QSpinBox *RxSlipping = nullptr, *RxSlipDate = nullptr, *RXKRotate = nullptr, *RxPior = nullptr;
    QCheckBox* CBHidden = nullptr;
    QWidget* SlipEditors = nullptr;

    // The grid's sort: shared by every page of categories while the program runs.
    static int SortColumn;
    static bool SortDescending;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TCategoryRec* Selected() const;
    std::vector<TCategoryRec> list_;
    std::vector<TColor> chainColors_;
    bool ranOnce_ = false;
};
