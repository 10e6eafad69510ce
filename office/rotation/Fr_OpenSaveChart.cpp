/*
 * Asks for the name of a saved chart or hour set, either to open one or to save under a name, with
 * a preview of the selected set. save_ decides where the name comes from: the list when opening,
 * the edit field when saving. The list, the preview and the field are kept in step by clicks and
 * by completion while typing. The result is passed in Chosen, which is set just before the dialog
 * ends with mrOk; RunNameDialog copies it to the caller.
 */
#include "office/rotation/Fr_OpenSaveChart.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/rotation/Fr_ClipHour.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"

namespace {

std::string Trimmed(const QString& text) { return text.trimmed().toStdString(); }

}  // namespace

TF_OpenSaveChart::TF_OpenSaveChart(bool save, int groupType, const std::string& name, QWidget* parent)
    : QDialog(parent), save_(save), groupType_(groupType), openingName_(save ? name : std::string())
{
    setObjectName("F_OpenSaveChart");
    setWindowTitle(QString::fromStdString(std::string(save ? "Сохранить " : "Открыть ") +
                                          (groupType == kChartGroupType ? "чарт" : "заготовку часа")));
    resize(520, 420);
    auto* column = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    LBNames = new QListWidget;
    LBNames->setObjectName("LBNames");
    lists->addWidget(LBNames, 2);
    SGPreview = new TStringGrid(this);
    SGPreview->setObjectName("SGPreview");
    SGPreview->SetColCount(3);
    SGPreview->SetFixedCols(0);
    SGPreview->SetRowCount(2);
    SGPreview->SetColWidths(0, 40);
    SGPreview->SetCells(0, 0, "№№");
    SGPreview->SetCells(1, 0, "Наименование");
    SGPreview->SetCells(2, 0, "Исполнитель");
    // Column widths are shares of the grid's width, so they are set again on a resize, and that
    // event arrives at the viewport.
    SGPreview->viewport()->installEventFilter(this);
    lists->addWidget(SGPreview, 3);
    column->addLayout(lists, 1);
    EName = new QLineEdit;
    EName->setObjectName("EName");
    EName->setVisible(save);
    column->addWidget(EName);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 1, 0);
    SBSave = new QPushButton(save ? "Сохранить" : "Открыть");
    SBSave->setDefault(true);
    SBCancel = new QPushButton("Отменить");
    buttons->addWidget(SBSave, 1);
    buttons->addWidget(SBCancel);
    column->addLayout(buttons);

    names_ = ReadChartNames(groupType);
    for (const std::string& n : names_)
        LBNames->addItem(QString::fromStdString(n));
    if (!names_.empty()) {
        // Preview is tied to item clicks and not to row changes, so selecting a row from code
        // needs its own call.
        LBNames->setCurrentRow(0);
        Preview();
    }
    // Saving suggests the caller's name, even though the first list entry is the one selected and
    // previewed.
    if (save)
        EName->setText(QString::fromStdString(name));
    connect(LBNames, &QListWidget::itemClicked, this, [this] {
        Preview();
        // While typing_ is set, ENameChange returns at once, so text put in by code is not taken
        // for the user's typing.
        typing_ = true;
        EName->setText(LBNames->currentItem()->text());
        typing_ = false;
    });
    connect(EName, &QLineEdit::textEdited, this, [this] { ENameChange(); });
    connect(EName, &QLineEdit::returnPressed, this, [this] { SBSaveClick(); });
    connect(SBSave, &QPushButton::clicked, this, [this] { SBSaveClick(); });
    connect(SBCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TF_OpenSaveChart::Preview()
{
    const QListWidgetItem* item = LBNames->currentItem();
    const auto rows = item ? ReadChartPreview(item->text().toStdString(), groupType_)
                           : std::vector<std::array<std::string, 3>>{};
    // Keeps one row under the heading; blanking it clears the old preview when the set is empty or
    // nothing is selected.
    SGPreview->SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
    for (int c = 0; c < 3; ++c)
        SGPreview->SetCells(c, 1, "");
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            SGPreview->SetCells(c, static_cast<int>(r) + 1, rows[r][static_cast<size_t>(c)]);
    GridSetColPercents(SGPreview, {0, 50, 50});
}

void TF_OpenSaveChart::ENameChange()
{
    if (typing_)
        return;
    const std::string typed = Trimmed(EName->text());
    if (typed.empty())
        return;
    // The search may move the current row, and completion happens only if it did. After a name is
    // completed, deleting its last letter still matches the same row, so the shorter text stays
    // and can become a new name.
    const int before = LBNames->currentRow();
    // Typing the first letters of a saved name completes it.
    if (ListBoxFindPrefix(*LBNames, typed) && LBNames->currentRow() != before) {
        Preview();
        typing_ = true;
        EName->setText(LBNames->currentItem()->text());
        typing_ = false;
    }
}

void TF_OpenSaveChart::SBSaveClick()
{
    // Opening takes the selected entry and never reads the hidden field; with nothing selected the
    // dialog stays open.
    if (!save_) {
        if (!LBNames->currentItem())
            return;
        Chosen = LBNames->currentItem()->text().toStdString();
        done(mrOk);
        return;
    }
    const std::string typed = Trimmed(EName->text());
    // The typed name is judged against the opening name and the names read at construction.
    // Ignore, or any answer but yes to the replace question, returns without done, so the user can
    // correct the name.
    switch (CheckSaveName(typed, openingName_, names_)) {
    case TSaveNameVerdict::Ignore: return;
    case TSaveNameVerdict::AskReplace:
        if (DataBaseMessage("Такой набор уже существует. Заменить его текущим?", mtConfirmation, mbYesNo) != mrYes)
            return;
        break;
    case TSaveNameVerdict::Accept: break;
    }
    Chosen = typed;
    done(mrOk);
}

bool TF_OpenSaveChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGPreview->viewport() && event->type() == QEvent::Resize)
        GridSetColPercents(SGPreview, {0, 50, 50});
    // The event is passed on after the widths are set, so the grid still gets its own resize.
    return QDialog::eventFilter(watched, event);
}

namespace {

// name works both ways: it is the suggestion when saving and receives the chosen name. After a
// cancel it keeps its value and the result is false.
bool RunNameDialog(bool save, std::string& name, int groupType)
{
    TF_OpenSaveChart dialog(save, groupType, name);
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    name = dialog.Chosen;
    return true;
}

}  // namespace

bool OpenChartDialog(std::string& name, int groupType) { return RunNameDialog(false, name, groupType); }
bool SaveChartDialog(std::string& name, int groupType) { return RunNameDialog(true, name, groupType); }
