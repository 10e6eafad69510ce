/*
 * Builds two modal dialogs around string grids and the functions that open them. In both grids row
 * 0 holds the captions, so entry i of the vector sits in row i + 1. The first dialog is filled
 * once in its constructor and shown when a generation fails. The second keeps its own copy of the
 * moved songs, because saving a song's card removes that song from the list and refills the grid
 * until nothing is left.
 */
#include "office/rotation/PlayListerWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/library/SongEdStyle.h"
#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RotationGrid.h"
#include "platform/db/sql/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/media/SongCard.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

// Whatever is put here must return true just for a saved card, since BtnEditClick drops the song
// from its list on true.
std::function<bool(TSongCard&)> SlippingEditSongCard = DefaultSlippingEditSongCard;

bool DefaultSlippingEditSongCard(TSongCard& card)
{
    return EditSongCard(QApplication::activeWindow(), card, TSongOrigin::Base);
}

TFPlayListerWindow::TFPlayListerWindow(const std::vector<TUnfilledSlot>& unfilled, QWidget* parent) : QDialog(parent)
{
    setObjectName("FPlayLister");
    setWindowTitle("Ошибки набора плейлиста на сутки");
    setMinimumSize(400, 300);
    resize(560, 400);
    auto* layout = new QVBoxLayout(this);
    SGPList = MakeListGrid(this, "SGPList", {"№№", "Час", "Позиция", "Причина отказа"});
    layout->addWidget(SGPList, 1);
    BtnCancel = new QPushButton("Закрыть", this);
    BtnCancel->setObjectName("BtnCancel");
    layout->addWidget(BtnCancel);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrOk); });
    // One caption row plus one row per slot, but not fewer than two: three slots give 4 rows, none
    // gives 2 with a blank row under the captions.
    SGPList->SetRowCount(std::max<int>(2, static_cast<int>(unfilled.size()) + 1));
    for (size_t i = 0; i < unfilled.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        SGPList->SetCells(0, row, std::to_string(unfilled[i].Number));
        SGPList->SetCells(1, row, std::to_string(unfilled[i].Hour));
        SGPList->SetCells(2, row, std::to_string(unfilled[i].Position));
        SGPList->SetCells(3, row, unfilled[i].Reason);
    }
    // The numbers take their captions' width, the reason the rest, whatever the window's size.
    for (const auto& [col, sample] : {std::pair{0, "999"}, {1, "99"}, {2, "999"}})
        FitColToCaption(*SGPList, col, sample);
    KeepColPercents(*SGPList, {0, 0, 0, 100});
}

// The extra pointer argument selects the overload that does the generating and collects the
// unfilled slots. The caller gets that overload's result, whatever happens in the window.
bool MakeDayPlayList(const std::string& patternName, bool quickSelection, bool incompleteAnalysis, TDateTime date)
{
    IdleStep();
    std::vector<TUnfilledSlot> unfilled;
    const bool result = MakeDayPlayList(patternName, quickSelection, incompleteAnalysis, date, &unfilled);
    if (!result) {
        TFPlayListerWindow window(unfilled);
        Dialogs().RunModal(window);
    }
    return result;
}

TFPlayLister_Slipping::TFPlayLister_Slipping(std::vector<TSlipInfoRec> moved, QWidget* parent)
    : QDialog(parent), moved_(std::move(moved))
{
    setObjectName("FPlayLister_Slipping");
    setWindowTitle("Список песен изменяющих свои категории по правилам схождения");
    setMinimumSize(650, 300);
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    SGPList = MakeListGrid(this, "SGPList",
                           {"№№", "Наименование", "Исполнитель", "Из категории", "В категорию", "Схождение"});
    layout->addWidget(SGPList, 1);
    auto* buttons = new QHBoxLayout;
    BtnEdit = new QPushButton("Редактировать карточку файла", this);
    BtnEdit->setObjectName("BtnEdit");
    BtnEdit->setEnabled(static_cast<bool>(SlippingEditSongCard));
    BtnCancel = new QPushButton("Закрыть", this);
    BtnCancel->setObjectName("BtnCancel");
    buttons->addWidget(BtnEdit, 1);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { BtnEditClick(); });
    connect(SGPList, &TStringGrid::CellDoubleClicked, this, [this](int, int) { BtnEditClick(); });
    for (const auto& [col, sample] : {std::pair{0, "999"}, {5, "9999"}})
        FitColToCaption(*SGPList, col, sample);
    // Columns 0 and 5 were fitted to their captions above and take no share; the four text columns
    // split the rest, 30 + 30 + 20 + 20 = 100.
    KeepColPercents(*SGPList, {0, 30, 30, 20, 20, 0});
    Full();
}

void TFPlayLister_Slipping::Full()
{
    SGPList->SetRowCount(std::max<int>(2, static_cast<int>(moved_.size()) + 1));
    // Row 1 exists even when there are no songs, so it is blanked first; otherwise it could keep
    // text from an earlier fill.
    for (int c = 0; c < SGPList->ColCount(); ++c)
        SGPList->SetCells(c, 1, "");
    for (size_t i = 0; i < moved_.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const TSlipInfoRec& m = moved_[i];
        SGPList->SetCells(0, row, std::to_string(row));
        SGPList->SetCells(1, row, m.Title);
        SGPList->SetCells(2, row, m.Artist);
        SGPList->SetCells(3, row, m.FromCategory);
        SGPList->SetCells(4, row, m.ToCategory);
        SGPList->SetCells(5, row, std::to_string(m.NewSlipping));
    }
    // Each refill puts the selection back on the first song; a caller that wants another row has
    // to select it afterwards.
    GridSelectRow(*SGPList, 1);
}

void TFPlayLister_Slipping::BtnEditClick()
{
    const int index = SGPList->Row() - 1;
    // A double click on the grid arrives here even while the button is disabled, so the empty
    // editor is checked again. The index check covers the caption row and the blank row of an
    // empty list.
    if (!SlippingEditSongCard || index < 0 || index >= static_cast<int>(moved_.size()))
        return;
    // The list holds just a few of the song's fields, so the full record is read from the table by
    // its path. A song no longer found there is left in the list.
    TQuery q;
    q.SQL.Add("SELECT * FROM \"" + GetTablePath(kBaseSongTable) + "\" WHERE FPath = :p");
    q.ParamByName("p").SetAsString(moved_[static_cast<size_t>(index)].Path);
    q.Open();
    if (q.Eof())
        return;
    TSongCard card;
    ReadSongRecord(q, card);
    if (!SlippingEditSongCard(card))
        return;
    moved_.erase(moved_.begin() + index);
    if (moved_.empty()) {
        done(mrOk);
        return;
    }
    Full();
    // Selects the song that moved up into the freed place. With five songs, removing index 2
    // selects row min(3, 4) = 3; removing the last, index 4, selects row min(5, 4) = 4.
    GridSelectRow(*SGPList, std::min(index + 1, static_cast<int>(moved_.size())));
}

void ShowSlippingResult(const std::vector<TSlipInfoRec>& moved)
{
    if (moved.empty())
        return;
    TFPlayLister_Slipping window(moved);
    Dialogs().RunModal(window);
}
