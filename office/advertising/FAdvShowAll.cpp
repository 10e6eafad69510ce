/*
 * Shows the catalogue's spots in a sortable grid and returns the name and client of the one
 * picked. Show_Rolls fills rolls_ and the grid rows in the same order, so grid row n is rolls_[n -
 * 1], and the drawing code relies on that to find the type and the recycle mark of a row. The form
 * keeps only a reference to the catalogue, which must outlive it.
 */
#include "office/advertising/FAdvShowAll.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/station/AdvFollow.h"

TFormShowAll::TFormShowAll(const TAdvCatalogue& lists, QWidget* parent)
    : QDialog(parent), lists_(lists)
{
    setObjectName("FormShowAll");
    setWindowTitle(QString::fromUtf8("Все ролики"));
    setMinimumSize(300, 150);
    resize(520, 480);
    SGRolls = NewAdvGrid(this, "SGRolls", {"Наименование ролика", "Тип", "Клиент"});
    EFND = new QLineEdit(this);
    EFND->setObjectName("EFND");
    EFND->setToolTip(QString::fromUtf8("Строка поиска"));
    EFnd1 = new QLineEdit(this);
    EFnd1->setObjectName("EFnd1");
    EFnd1->setToolTip(QString::fromUtf8("Строка поиска"));
    SBSave = new QPushButton(QString::fromUtf8("Выбрать ролик"), this);
    SBSave->setObjectName("SBSave");
    SBCancel = new QPushButton(QString::fromUtf8("Закрыть"), this);
    SBCancel->setObjectName("SBCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SGRolls);
    auto* search = new QHBoxLayout;
    search->addWidget(EFND, 1);
    search->addWidget(EFnd1, 1);
    layout->addLayout(search);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBSave);
    buttons->addWidget(SBCancel);
    layout->addLayout(buttons);

    SGRolls->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        if (row == 0) {
            GridDrawSortHeader(*SGRolls, col, rect, sort_, 0.8, 0, 2);
            return;
        }
        // Row 1 is index 0. The bounds check leaves roll null for a grid row with no spot behind
        // it, which is then drawn as a plain cell.
        const size_t index = static_cast<size_t>(row - 1);
        const TAdvRollRec* roll = index < rolls_.size() ? rolls_[index] : nullptr;
        const bool selected = (state & gdSelected) != 0 || row == SGRolls->Row();
        // The type column keeps its type colour even for a recycled or selected spot. The grey of
        // recycled spots applies to the other columns, darker with white text when the row is
        // selected.
        if (roll && col == 1) {
            const TColor color = GetAdvTypeColor(roll->Type);
            GridDrawCellText(*SGRolls, col, row, rect, color, ContrastTextColor(color), 0.9, 0, 2);
        } else if (roll && roll->Recycle) {
            GridDrawCellText(*SGRolls, col, row, rect, TColor(selected ? 0x808080 : 0xE0E0E0),
                             selected ? clWhite : clBlack, 0.9, 0, 2);
        } else {
            GridDrawCellText(*SGRolls, col, row, rect, selected ? clHighlight : clDefault,
                             clDefault, 0, 0, 2);
        }
    };
    // The header drawing and AllRolls read the same sort_, so the mark in the header and the order
    // of the rows change together.
    SortOnHeaderClick(*SGRolls, sort_, [this] { Show_Rolls(); });
    KeepColPercents(*SGRolls, {50, 0, 50});
    connect(SBSave, &QPushButton::clicked, this, &TFormShowAll::SBSaveClick);
    connect(SBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SGRolls, &TStringGrid::CellDoubleClicked, this, &TFormShowAll::SBSaveClick);
    // The two search fields work separately: this one looks through the names in column 0, the
    // next through the clients in column 2.
    connect(EFND, &QLineEdit::textChanged, this,
            [this](const QString& text) { GridFindPrefix(text.toStdString(), *SGRolls, 0); });
    connect(EFnd1, &QLineEdit::textChanged, this,
            [this](const QString& text) { GridFindPrefix(text.toStdString(), *SGRolls, 2); });
    Show_Rolls();
}

void TFormShowAll::Show_Rolls()
{
    rolls_ = AllRolls(lists_, sort_);
    TGridRows rows;
    // Client is dereferenced without a test, so each spot must have its client set.
    for (const TAdvRollRec* roll : rolls_)
        rows.push_back({roll->Name, GetAdvTypeShortName(roll->Type), roll->Client->ShortName});
    FillAdvGrid(*SGRolls, rows);
}

void TFormShowAll::SBSaveClick()
{
    const int row = SGRolls->Row();
    // Row 0 is the header, and a negative row means no selection; neither closes the dialog.
    if (row < 1)
        return;
    const std::string name = SGRolls->Cells(0, row);
    // A row without a name holds no spot, so choosing it ends the dialog as a cancel.
    if (name.empty()) {
        reject();
        return;
    }
    ChosenRoll = CharLeft(name, 64);
    ChosenClient = CharLeft(SGRolls->Cells(2, row), 64);
    accept();
}

bool ShowAllRolls(const TAdvCatalogue& lists, std::string& roll, std::string& client)
{
    TFormShowAll form(lists);
    const bool chosen = Dialogs().RunModal(form) == mrOk;
    // Both outputs are overwritten on cancel too, so a caller that wants to keep its old values
    // must pass other variables.
    roll = chosen ? form.ChosenRoll : std::string();
    client = chosen ? form.ChosenClient : std::string();
    return chosen;
}
