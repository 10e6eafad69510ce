/*
 * Shows the effects table as a group list beside a grid, and lets the user add, edit, delete and
 * play what the grid holds. TEffectBase reads and deletes; TF_Effect keeps the last loaded effects
 * in Elements, where grid row n stands for Elements[n - 1]. Picking a group reloads the effects,
 * while an add, edit or delete ends in ShowRoot, which rebuilds the groups and then the effects.
 * ShowEffects keeps to one window, tracked by a pointer that clears itself when the window is
 * destroyed.
 */
#include "office/minilists/FJingle.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

#include "office/library/F_SmallPlayer.h"
#include "office/library/Fr_Org_Delete.h"
#include "office/library/JingleEdStyle.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/ui/Grids.h"
#include "platform/ui/WindowPlace.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

const TElementBaseKind EffectBaseKind{
    etEffect, kEffectsTable, "Эффект", " эффектов", "", "Эффект ", "", "", "", 0, false};

namespace {

// Does not own the window. It turns null when the window is destroyed, so nothing has to reset it.
QPointer<TF_Effect> OpenWindow;

// The window's place in the product ini.
constexpr int kEffectsPlaceIndex = 4;

}  // namespace

std::vector<std::string> TEffectBase::Groups() const
{
    std::vector<std::string> groups{kAllEffectGroups};
    for (std::string& group : base_.LoadGroups())
        groups.push_back(std::move(group));
    return groups;
}

std::vector<TMediaFileRec> TEffectBase::Effects(const std::string& group) const
{
    // The first list item is a caption, not a group in the table, so it is swapped before the
    // load.
    return base_.LoadElements(group == kAllEffectGroups ? std::string() : group, "", esName)
        .Elements;
}

double TEffectBase::NetLength(const TMediaFileRec& effect)
{
    // A length of 3 with a start of 0.5 and a mix-out of 1 gives 1.5 seconds.
    return effect.Mix.Length - effect.Mix.Start - effect.Mix.MixOut;
}

std::string TEffectBase::DeleteEffect(const TMediaFileRec& effect, int mode,
                                      const std::string& folder) const
{
    // The effect's rows of every group go with its file, or nothing does.
    const THeldTables held({base_.TablePath()});
    // Returning here keeps the wider delete below from running when this step has failed.
    if (std::string error = base_.DeleteElement(effect, mode, folder); !error.empty())
        return error;
    // Effects are played by name: rows of that name in other groups go too.
    TQuery query;
    // A table name cannot be a query parameter, so it is quoted into the text; the effect's name
    // is bound and may hold quotes.
    query.SQL.Add("DELETE FROM " + Quoted(base_.TablePath()) + " WHERE FName = :N");
    query.ParamByName("N").SetAsString(effect.Title.view());
    query.ExecSQL();
    return {};
}

TMediaFileRec TEffectBase::Playable(const TMediaFileRec& effect) const
{
    // Works on a copy, so the listed element keeps its relative path.
    TMediaFileRec playable = effect;
    playable.Path = base_.FullPath(effect);
    return playable;
}

TF_Effect::TF_Effect(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("F_Effect");
    // Qt deletes the window once it closes, so one that lives on the stack must not be closed.
    setAttribute(Qt::WA_DeleteOnClose);
    std::unique_ptr<std::vector<std::string>> stations;
    ReadStationNames(stations);
    std::string caption = "Редактор эффектов";
    // The station is named only where there are several to tell apart; the list may also be null.
    if (stations && stations->size() > 1)
        caption += " " + ZMIni.StationName;
    setWindowTitle(QString::fromStdString(caption));
    setMinimumSize(350, 260);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Эффекты", this));
    ListRoot = new QListWidget(this);
    ListRoot->setObjectName("ListRoot");
    ListRoot->setMaximumWidth(180);
    left->addWidget(ListRoot, 1);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    SBAdd = new QPushButton("Добавить", this);
    SBAdd->setObjectName("SBAdd");
    SBAdd->setToolTip("Добавить эффект");
    SBEdit = new QPushButton("Редактировать", this);
    SBEdit->setObjectName("SBEdit");
    SBDel = new QPushButton("Удалить", this);
    SBDel->setObjectName("SBDel");
    SBDel->setToolTip("Удалить эффект");
    // "Добавить" and "Удалить" a third each, "Редактировать" between them.
    buttons->addWidget(SBAdd, 1);
    buttons->addWidget(SBEdit, 1);
    buttons->addWidget(SBDel, 1);
    right->addLayout(buttons);
    SGEffect = NewMinilistGrid(this, "SGEffect", {"Название", "Время"});
    // A selection may span several rows, and editing and deleting take them all.
    SGEffect->SetOptions(SGEffect->Options() | goRangeSelect);
    right->addWidget(SGEffect, 1);
    layout->addLayout(right, 1);

    std::array<int, 4> place{100, 100, 520, 420};
    ReadWindowPos(kEffectsPlaceIndex, place);
    // Keeps a stored size from falling below the window's minimum: a stored width of 200 opens as
    // 350.
    PlaceWindow(*this, QRect(place[0], place[1], std::max(place[2], 350), std::max(place[3], 260)));

    connect(ListRoot, &QListWidget::currentRowChanged, this, [this] { ViewEffects(); });
    connect(SGEffect, &TStringGrid::SelectionChanged, this, [this] { SGEffectClick(); });
    connect(SBAdd, &QPushButton::clicked, this, [this] { SBAddClick(); });
    connect(SBEdit, &QPushButton::clicked, this, [this] { SBEditClick(); });
    connect(SBDel, &QPushButton::clicked, this, [this] { SBDelClick(); });
    // Mouse presses and resizes of the cell area arrive at the viewport, not at the grid itself.
    SGEffect->viewport()->installEventFilter(this);
    ShowRoot();
}

TF_Effect::~TF_Effect() = default;

void TF_Effect::ShowRoot()
{
    // Read before clear() drops the items, so the same group can be picked again by its text.
    const QString selected = ListRoot->currentItem() ? ListRoot->currentItem()->text() : QString();
    // Without the block, clearing and refilling the list would run ViewEffects on a half-built
    // list; it is called once at the end instead.
    const QSignalBlocker block(ListRoot);
    ListRoot->clear();
    for (const std::string& group : Base.Groups())
        ListRoot->addItem(QString::fromStdString(group));
    const auto found = ListRoot->findItems(selected, Qt::MatchExactly);
    // A group may have vanished with its last effect. Row 0 is then taken, which exists because
    // Groups() puts the every-group item first.
    ListRoot->setCurrentRow(found.isEmpty() ? 0 : ListRoot->row(found.front()));
    ViewEffects();
}

void TF_Effect::ViewEffects()
{
    const int selectedRow = SGEffect->Row();
    // The name is kept rather than the row number, since a reload can move the effect to another
    // row.
    const std::string selected = SGEffect->Cells(0, selectedRow);
    const std::string group =
        ListRoot->currentItem() ? ListRoot->currentItem()->text().toStdString() : kAllEffectGroups;
    Elements = Base.Effects(group);
    if (Elements.empty()) {
        GridClear(*SGEffect);
    } else {
        // One row more for the headings: three effects make four rows.
        SGEffect->SetRowCount(static_cast<int>(Elements.size()) + 1);
        for (size_t i = 0; i < Elements.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            SGEffect->SetCells(0, row, Elements[i].Title.str());
            SGEffect->SetCells(1, row, DurationToText(6, TEffectBase::NetLength(Elements[i])));
        }
    }
    if (!selected.empty())
        GridFindPrefix(selected, *SGEffect, 0);
    // Called directly because the selection may not have changed although the effects under it
    // did.
    SGEffectClick();
}

std::vector<int> TF_Effect::SelectedElements() const
{
    std::vector<int> rows;
    const TGridRect selection = SGEffect->Selection();
    // Skips the heading row, and the check against Elements drops rows with no effect behind them,
    // as in an emptied grid. Rows 1 to 2 give indexes 0 and 1.
    for (int row = std::max(selection.Top, 1); row <= selection.Bottom; ++row)
        if (row - 1 < static_cast<int>(Elements.size()))
            rows.push_back(row - 1);
    return rows;
}

void TF_Effect::SGEffectClick()
{
    const bool element = !SelectedElements().empty();
    SBEdit->setEnabled(element);
    SBDel->setEnabled(element);
}

void TF_Effect::SBAddClick()
{
    ShowJingleCardForFiles(etEffect);
    // The groups are rebuilt too, as an added effect may bring a group the list lacks.
    ShowRoot();
}

void TF_Effect::SBEditClick()
{
    std::vector<TMediaFileRec> chosen;
    // The cards get copies, independent of Elements, which ShowRoot replaces.
    for (int index : SelectedElements())
        chosen.push_back(Elements[size_t(index)]);
    if (chosen.empty())
        return;
    ShowJingleCards(etEffect, chosen);
    ShowRoot();
}

void TF_Effect::SBDelClick()
{
    bool yesToAll = false;
    int mode = OrgDeleteMode;
    std::string folder = OrgDeleteFolder;
    // The indexes are taken once and stay valid through the loop, because Elements is reloaded
    // only by ShowRoot after it.
    for (int index : SelectedElements()) {
        const TMediaFileRec& effect = Elements[size_t(index)];
        if (!yesToAll) {
            const TModalResult answer = ShowOrgDeleteDialog(effect, mode, folder);
            // Any other answer ends the whole run, not just this effect; effects already deleted
            // stay deleted.
            if (answer != mrYes && answer != mrYesToAll)
                break;
            yesToAll = answer == mrYesToAll;
        }
        // A failure is reported and the loop goes on to the next effect.
        if (const std::string error = Base.DeleteEffect(effect, mode, folder); !error.empty())
            MinilistMessage(error, mtError, mbOKOnly);
    }
    ShowRoot();
}

void TF_Effect::PlayRow(int row)
{
    // Turns away the heading row, a click outside the cells, where row may still be -1, and the
    // blank row of an empty grid.
    if (row < 1 || row > static_cast<int>(Elements.size()))
        return;
    SGEffect->SetSelection({0, row, SGEffect->ColCount() - 1, row});
    PlaySmallPlayer(Base.Playable(Elements[size_t(row - 1)]));
}

bool TF_Effect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SGEffect->viewport() && event->type() == QEvent::Resize)
        // The name column takes the width the length column leaves.
        SGEffect->SetColWidths(
            0, std::max(80, SGEffect->viewport()->width() - SGEffect->ColWidths(1) - 2));
    if (watched == SGEffect->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            int col = -1;
            int row = -1;
            SGEffect->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
            PlayRow(row);
            // The right press is consumed here and does not reach the grid, while a resize goes on
            // to it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TF_Effect::closeEvent(QCloseEvent* event)
{
    const QRect frame = frameGeometry();
    // The position includes the window frame but the size does not; the order is the one the
    // constructor reads back.
    const std::array<int, 4> place{frame.left(), frame.top(), width(), height()};
    WriteWindowPos(kEffectsPlaceIndex, place);
    QWidget::closeEvent(event);
}

void ShowEffects()
{
    if (OpenWindow) {
        OpenWindow->raise();
        OpenWindow->activateWindow();
        return;
    }
    auto window = std::make_unique<TF_Effect>();
    // Ownership passes to Qt here; a unique_ptr still holding the window would destroy it on
    // return.
    OpenWindow = window.release();  // frees itself when it closes
    OpenWindow->show();
}

TF_Effect* OpenEffects()
{
    return OpenWindow.data();
}
