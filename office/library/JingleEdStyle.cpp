/*
 * Edits the cards of jingles, effects or underlays and writes them to the element table of their
 * kind. TJingleCards holds the cards, made from files in the media folder or from given elements;
 * Save writes the chosen rows, drops the saved cards and returns messages and conflicts. The form
 * edits the same cards by reference, and a row number in LbArray is an index in Cards, so the list
 * is filled again after a sort or a save. For a conflict the form asks, then rereads the card or
 * saves it again. With no cards left it closes.
 */
#include "office/library/JingleEdStyle.h"

#include <algorithm>
#include <filesystem>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/AddGroups.h"
#include "office/library/ElementBase.h"
#include "office/library/FrOrgCommands.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongDefaultMix.h"
#include "office/shell/FDialog.h"
#include "office/shell/MediaElements.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/media/FileInfo.h"
#include "shared/media/MediaConversions.h"
#include "shared/media/MediaTags.h"
#include "shared/station/FRMessage.h"
#include "shared/station/TheQuery.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Takes the name after the last backslash without its last extension, in capitals:
// "\A\intro.v2.wav" gives "INTRO.V2". A name whose only dot comes first is kept whole.
std::string TitleOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return UpperCaseText(name);
}

// The measured length in seconds; negative when the file cannot be measured.
double MeasuredLength(const std::string& fullPath)
{
    return MediaDurationSeconds(ResolveStoredPath(fullPath).string());
}

// What a card is of, as the window's title and its messages say it: "джингла".
std::string KindGenitive(uint16_t kind)
{
    // Any kind other than an effect or an underlay is worded as a jingle.
    return kind == etEffect ? "эффекта" : kind == etUnderlay ? "подложки" : "джингла";
}

}  // namespace

TJingleCards::TJingleCards(uint16_t kind) : kind_(kind)
{
    GetMediaFolderByType(kind, folder_);
    folder_ = ExcludeBackslash(folder_);
    table_ = ElementTablePath(kind);
}

// Keeps two copies: the one in Cards is edited, the one in read_ stays as it was read and is what
// Save compares with. An entry in read_ is also what marks a card as an existing row and not a new
// file. Its key is the upper-cased path, and Save and Reread must build it the same way.
void TJingleCards::AddItem(const TMediaFileRec& element)
{
    read_[UpperCaseText(element.Path.view())] = element;
    TMediaFileRec& card = Cards.emplace_back(element);
    card.FileDate = FileDateOf(ResolveStoredPath(FullPath(card)).string());
}

// Makes cards for the media files left after DropPathsInBase. They get no entry in read_, so Save
// treats them as new rows.
void TJingleCards::AddFiles(const std::function<void(size_t)>& progress)
{
    const fs::path onDisk = ResolveStoredPath(folder_);
    std::error_code error;
    // No cards are made when the folder is unset or not on disk, and ShowJingleCardForFiles then
    // opens no window.
    if (folder_.empty() || !fs::is_directory(onDisk, error))
        return;
    std::vector<std::string> paths =
        ListMediaFiles(folder_, onDisk.string(), true, [&](size_t count) {
            if (progress)
                progress(count);
            return true;
        });
    DropPathsInBase(paths, table_);
    std::sort(paths.begin(), paths.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    for (size_t i = 0; i < paths.size(); ++i) {
        // Progress is reported at each twentieth file: with 50 files at i = 0, 20 and 40, as 0, 40
        // and 80 percent.
        if (i % 20 == 0)
            ShowProgress("Добавление новых файлов", static_cast<float>(i * 100 / paths.size()));
        TMediaFileRec card;
        card.Kind = kind_;
        card.Path = paths[i];
        card.Title = TitleOfPath(paths[i]);
        // The sound settings come from the first source that has them: LoadFileInfo, then
        // ImportDigMarkers. The default mix of the kind is loaded only when both return false.
        if (!LoadFileInfo(UpperCaseText(folder_), card) && !ImportDigMarkers(FullPath(card), card))
            LoadDefaultMix(kind_, card.Mix);
        card.FileDate = FileDateOf(ResolveStoredPath(FullPath(card)).string());
        Cards.push_back(card);
    }
    ShowProgress("", -1);
}

// Mode 1 sorts by title, mode 2 by file date with the latest first, and other values by path. The
// sort is stable, so after sorting by path and then by date, files with equal dates stay in path
// order. Indexes into Cards taken before the call no longer fit.
void TJingleCards::Sort(int mode)
{
    std::stable_sort(Cards.begin(), Cards.end(),
                     [mode](const TMediaFileRec& a, const TMediaFileRec& b) {
                         switch (mode) {
                             case 1:
                                 return CompareText(a.Title.view(), b.Title.view()) < 0;
                             case 2:
                                 return a.FileDate > b.FileDate;
                             default:
                                 return CompareText(a.Path.view(), b.Path.view()) < 0;
                         }
                     });
}

// Categories have no table of their own here: they are the distinct FGroup values, so one that no
// element uses is not offered.
std::vector<std::string> TJingleCards::Groups() const
{
    TQuery query;
    query.SQL.Add("SELECT DISTINCT FGroup FROM \"" + table_ + "\" ORDER BY FGroup");
    query.Open();
    std::vector<std::string> groups;
    for (; !query.Eof(); query.Next())
        groups.push_back(query.Fields(0).AsString());
    return groups;
}

// Writes the cards at the given indexes and returns what could not be written. A saved card leaves
// Cards; a card stays there when it lacks a title or category, its name is taken, its row is gone
// or its changes conflict. overShown carries the conflicts the user has already decided to
// overwrite.
TJingleSave TJingleCards::Save(const std::vector<int>& rows,
                               const std::vector<TJingleConflict>& overShown)
{
    TJingleSave result;
    // Saved cards are just marked during the loop and removed after it, because removing one at
    // once would shift the indexes still waiting in rows.
    std::vector<bool> saved(Cards.size(), false);
    // Declared before the table object and so destroyed after it, which keeps the hold for as long
    // as the table is open.
    const THeldTables held({table_});
    TTable table;
    table.TableName = table_;
    table.Open();
    // The same writer serves a new row and both sides of the merge, so they set the same fields
    // and the path is stored in capitals each time.
    const auto write = [](TDataSet& row, const TMediaFileRec& card) {
        row.FieldByName("FGroup").SetAsString(card.Category.view());
        row.FieldByName("FName").SetAsString(card.Title.view());
        row.FieldByName("FPath").SetAsString(UpperCaseText(card.Path.view()));
        WriteElementSound(row, card.Mix);
    };
    const auto element = [this](TDataSet& row) {
        return TElementRowReader(row, kind_, "").Element();
    };
    for (int row : rows) {
        if (row < 0 || row >= static_cast<int>(Cards.size()))
            continue;
        TMediaFileRec& card = Cards[static_cast<size_t>(row)];
        // Passed over without a message; the card simply stays in the list. This matters when
        // several cards are selected, since the Save button looks only at the fields on show.
        if (card.Title.empty() || card.Category.empty())
            continue;
        const std::string path = UpperCaseText(card.Path.view());
        // A name may occur once in the whole table, letter case ignored, and not once per group.
        // The card's own row also matches by name, so a row with the same path is let through.
        if (table.Locate("FName", {SqlValue(card.Title.str())},
                         {TLocateOption::loCaseInsensitive}) &&
            UpperCaseText(table.FieldByName("FPath").AsString()) != path) {
            result.messages.push_back("Наименование " + card.Title.str() +
                                      " уже существует в группе " +
                                      table.FieldByName("FGroup").AsString());
            continue;
        }
        // The file is measured again just before writing. If that gives no positive length, the
        // card keeps the one it has.
        if (const double length = MeasuredLength(FullPath(card)); length > 0)
            card.Mix.Length = static_cast<float>(length);
        const auto read = read_.find(path);
        // Moves the table to the card's own row, because the name lookup above may have left it on
        // another one, and Edit and the merge work on the current row.
        const bool found =
            table.Locate("FPath", {SqlValue(path)}, {TLocateOption::loCaseInsensitive});
        if (read == read_.end()) {
            // A card for a new file: its row is added (or, added meanwhile, written over).
            if (found)
                table.Edit();
            else
                table.Append();
            write(table, card);
            table.Post();
        } else if (!found) {
            // The row existed when the card was read but is gone now, so nothing is written. The
            // message names the title as it was read, since the user may have changed it in the
            // card.
            result.messages.push_back(RowGoneText(RecordText(read->second)));
            continue;
        } else {
            // Fields the user has already answered for this path go into the merge, so the same
            // question is not raised again.
            const auto shown = std::find_if(
                overShown.begin(), overShown.end(),
                [&](const TJingleConflict& conflict) { return conflict.Path == path; });
            // Three states meet here: the element as it was read, the card as edited, and the row
            // the table holds now. The first writer must therefore use the copy in read_, not the
            // card.
            TRowMerge merge(
                table, [&](TDataSet& fields) { write(fields, read->second); },
                [&](TDataSet& fields) { write(fields, card); },
                shown == overShown.end() ? std::vector<TRowConflict>{} : shown->Fields);
            if (!merge.Post(TRowWrite::Check)) {
                TJingleConflict conflict{path, merge.Conflicts(), {}, {}};
                // Both elements are needed by Reread: Merged becomes the card and Stored the new
                // copy to compare with.
                merge.ReadStored([&](TDataSet& fields) { conflict.Stored = element(fields); });
                merge.ReadMerged([&](TDataSet& fields) { conflict.Merged = element(fields); });
                result.conflicts.push_back(std::move(conflict));
                continue;
            }
            // The card is about to leave the list, so its copy as read goes too. Cards in conflict
            // skip this and keep theirs for the next attempt.
            read_.erase(read);
        }
        saved[static_cast<size_t>(row)] = true;
    }
    std::vector<TMediaFileRec> left;
    for (size_t i = 0; i < Cards.size(); ++i)
        if (!saved[i])
            left.push_back(Cards[i]);
    Cards = std::move(left);
    return result;
}

// Gives the card the merged values and makes the stored row the new copy to compare with. Without
// the second step the next Save would meet the same differences again. The file date is carried
// over because it was taken from the disk and not from the table.
void TJingleCards::Reread(const TJingleConflict& conflict)
{
    for (TMediaFileRec& card : Cards)
        if (UpperCaseText(card.Path.view()) == conflict.Path) {
            const double fileDate = card.FileDate;
            card = conflict.Merged;
            card.FileDate = fileDate;
        }
    read_[conflict.Path] = conflict.Stored;
}

// Finds the cards again by path, because a Save may have removed others and the former row numbers
// then no longer fit.
std::vector<int> TJingleCards::RowsOf(const std::vector<TJingleConflict>& conflicts) const
{
    std::vector<int> rows;
    for (size_t i = 0; i < Cards.size(); ++i)
        for (const TJingleConflict& conflict : conflicts)
            if (UpperCaseText(Cards[i].Path.view()) == conflict.Path)
                rows.push_back(static_cast<int>(i));
    return rows;
}

std::string TJingleCards::RecordText(const TMediaFileRec& card) const
{
    return KindGenitive(kind_) + " «" + card.Title.str() + "»";
}

TJingleEdStyleForm::TJingleEdStyleForm(TJingleCards& cards, QWidget* parent)
    : QDialog(parent), cards_(cards)
{
    setObjectName("JingleEdStyleForm");
    setWindowTitle(Q("Редактирование карточки " + KindGenitive(cards.Kind())));
    setMinimumSize(360, 300);
    resize(720, 480);

    LbArray = new QListWidget(this);
    LbArray->setObjectName("LbArray");
    LbArray->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EFnd = new QLineEdit(this);
    EFnd->setObjectName("EFnd");
    auto* sortBar = new QHBoxLayout;
    const char* sortCaptions[] = {"Путь", "Имя файла", "Дата"};
    for (int i = 0; i < 3; ++i) {
        SBSort[i] = new QToolButton(this);
        SBSort[i]->setText(sortCaptions[i]);
        SBSort[i]->setCheckable(true);
        SBSort[i]->setAutoExclusive(true);
        sortBar->addWidget(SBSort[i]);
        // i is captured by value, since it is the mode passed to Sort long after the loop has
        // ended. Sorting moves the cards, so the list has to be filled again at once to keep rows
        // and indexes equal.
        connect(SBSort[i], &QToolButton::clicked, this, [this, i] {
            cards_.Sort(i);
            ShowList();
            LbArrayClick();
        });
    }
    SBSort[0]->setChecked(true);
    SBPlayStop = new QToolButton(this);
    SBPlayStop->setText("▶");
    SBPlayStop->setToolTip("Запустить/остановить проигрывание");
    LPosition = new QLabel(this);
    LPosition->setToolTip("Позиция проигрывателя");
    sortBar->addWidget(SBPlayStop);
    sortBar->addWidget(LPosition, 1);

    EName = new QLineEdit(this);
    EName->setObjectName("EName");
    EName->setMaxLength(64);
    SBSetMix = new QPushButton("Настроить звучание", this);
    SBSetMix->setToolTip("Настройка громкости и отступов файлов");
    LBCategory = new QListWidget(this);
    LBCategory->setObjectName("LBCategory");
    SBAMood = new QToolButton(this);
    SBAMood->setText("+");
    SBAMood->setToolTip("Добавить");
    BtnSave = new QPushButton("Сохранить", this);
    BtnCancel = new QPushButton("Отмена", this);

    auto* left = new QVBoxLayout;
    left->addLayout(sortBar);
    left->addWidget(LbArray, 1);
    left->addWidget(EFnd);
    auto* right = new QVBoxLayout;
    auto* nameLabel = new QLabel("Наименование", this);
    nameLabel->setBuddy(EName);
    right->addWidget(nameLabel);
    right->addWidget(EName);
    right->addWidget(SBSetMix);
    auto* groupHead = new QHBoxLayout;
    auto* groupLabel = new QLabel("Категория", this);
    groupLabel->setBuddy(LBCategory);
    groupHead->addWidget(groupLabel, 1);
    groupHead->addWidget(SBAMood);
    right->addLayout(groupHead);
    right->addWidget(LBCategory, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    for (const std::string& group : cards_.Groups())
        LBCategory->addItem(Q(group));
    timer_ = new QTimer(this);
    // Ten polls a second; the timer runs only between SBPlayClick and SBStopClick.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TJingleEdStyleForm::ViewCurrentStatus);
    connect(LbArray, &QListWidget::itemSelectionChanged, this, &TJingleEdStyleForm::LbArrayClick);
    connect(LbArray, &QListWidget::itemDoubleClicked, this, &TJingleEdStyleForm::SBPlayClick);
    // busy_ stops the list and the search field from answering each other. Choosing a row here
    // runs LbArrayClick through the selection signal, and LbArrayClick writes the card's path into
    // this field, which would start the search again.
    connect(EFnd, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (busy_)
            return;
        busy_ = true;
        for (int i = 0; i < LbArray->count(); ++i)
            if (LbArray->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                LbArray->clearSelection();
                LbArray->setCurrentRow(i);
                break;
            }
        busy_ = false;
        LbArrayClick();
    });
    // textEdited reports typing only, so the setText in LbArrayClick does not write back into a
    // card. The title goes to the current card alone, even when several are selected.
    connect(EName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (TMediaFileRec* card = Current())
            card->Title = Trim(text.toStdString());
    });
    connect(LBCategory, &QListWidget::itemClicked, this, &TJingleEdStyleForm::LBCategoryClick);
    connect(SBAMood, &QToolButton::clicked, this, &TJingleEdStyleForm::SBAMoodClick);
    connect(SBPlayStop, &QToolButton::clicked, this, [this] {
        if (playItem_.ChannelId > 0)
            SBStopClick();
        else
            SBPlayClick();
    });
    connect(SBSetMix, &QPushButton::clicked, this, [this] {
        TMediaFileRec* card = Current();
        if (!card || !LibraryMixTools().EditMixModal)
            return;
        SBStopClick();
        // The mix editor gets a copy with the full path. Only the mix is taken back, and only when
        // the editor returns true, so the card keeps its own path.
        TMediaFileRec onDisk = *card;
        onDisk.Path = cards_.FullPath(*card);
        if (LibraryMixTools().EditMixModal(onDisk, true, true))
            card->Mix = onDisk.Mix;
    });
    connect(BtnSave, &QPushButton::clicked, this, &TJingleEdStyleForm::BtnSaveClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowList();
    if (LbArray->count() > 0) {
        busy_ = true;  // the first card is chosen without touching the search field
        LbArray->setCurrentRow(0);
        busy_ = false;
        LbArrayClick();
    }
}

// The player is shared and would go on playing after the window is gone.
TJingleEdStyleForm::~TJingleEdStyleForm()
{
    SBStopClick();
}

// Points into the Cards vector, so the result must not be kept across Sort, which moves the cards,
// or Save, which replaces the vector.
TMediaFileRec* TJingleEdStyleForm::Current()
{
    const int row = LbArray->currentRow();
    return row >= 0 && row < static_cast<int>(cards_.Cards.size())
               ? &cards_.Cards[static_cast<size_t>(row)]
               : nullptr;
}

std::vector<int> TJingleEdStyleForm::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < LbArray->count(); ++i)
        if (LbArray->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

// Signals are blocked so that LbArrayClick does not run on a half-filled list. Afterwards no row
// is current, and the caller has to choose one if a card is to be shown.
void TJingleEdStyleForm::ShowList()
{
    const QSignalBlocker block(LbArray);
    LbArray->clear();
    for (const TMediaFileRec& card : cards_.Cards)
        LbArray->addItem(Q(card.Path.str()));
}

void TJingleEdStyleForm::LbArrayClick()
{
    SBStopClick();
    // This is how the window closes once the last card has been saved.
    if (cards_.Cards.empty()) {
        accept();
        return;
    }
    TMediaFileRec* card = Current();
    if (!card)
        return;
    // Save works on the selected rows, so the card on show has to be one of them. If this changes
    // the selection, the signal runs the method once more, and that inner run finds the row
    // already selected.
    LbArray->currentItem()->setSelected(true);
    EName->setText(Q(card->Title.str()));
    LBCategory->clearSelection();
    if (!busy_) {
        busy_ = true;
        EFnd->setText(Q(card->Path.str()));
        busy_ = false;
    }
    // A category that is not in the list leaves nothing selected there, and VeryfyBtn then turns
    // the Save button off.
    const QList<QListWidgetItem*> groups =
        LBCategory->findItems(Q(card->Category.str()), Qt::MatchExactly);
    if (!groups.isEmpty())
        LBCategory->setCurrentItem(groups.first());
    const double length = MeasuredLength(cards_.FullPath(*card));
    card->Mix.Length = static_cast<float>(std::max(length, 0.0));
    VeryfyBtn();
}

// Judges only the fields on show. Other selected cards may still lack a title or category, and
// Save passes over those itself.
void TJingleEdStyleForm::VeryfyBtn()
{
    BtnSave->setEnabled(!LBCategory->selectedItems().isEmpty() &&
                        !Trim(EName->text().toStdString()).empty());
}

// Gives the clicked category to the selected cards that have another one. With several selected it
// asks once, before the first change, so a refusal leaves the cards as they were. With one card
// there is no question.
void TJingleEdStyleForm::LBCategoryClick()
{
    VeryfyBtn();
    const QList<QListWidgetItem*> chosen = LBCategory->selectedItems();
    if (chosen.isEmpty())
        return;
    const std::string group = chosen.first()->text().toStdString();
    const std::vector<int> rows = SelectedRows();
    bool asked = false;
    for (int row : rows) {
        TMediaFileRec& card = cards_.Cards[static_cast<size_t>(row)];
        if (card.Category.str() == group)
            continue;
        if (!asked && rows.size() > 1) {
            asked = true;
            if (!LibraryConfirm("Вы хотите установить категорию " + group + " для выделенных?"))
                return;
        }
        card.Category = CharLeft(group, 48);
    }
    VeryfyBtn();
}

void TJingleEdStyleForm::SBAMoodClick()
{
    const std::string name = InputTextDialog("", "Введите имя новой категории", 40);
    if (!name.empty()) {
        // The new category exists only in this list until a card is saved with it, because Groups
        // reads the categories from the rows of the table.
        LBCategory->addItem(Q(name));
        LBCategory->sortItems();
    }
    VeryfyBtn();
}

void TJingleEdStyleForm::BtnSaveClick()
{
    SBStopClick();
    TJingleSave result = cards_.Save(SelectedRows());
    // Each card's question is asked until the card is saved or re-read: a card another
    // workplace saved again while its question was up is asked about with the new values,
    // and what its earlier questions showed and still stands is not asked again.
    std::vector<TRowFieldCaption> captions =
        WithSoundFieldCaptions(ShownFieldCaptions({{"FName", EName}, {"FGroup", LBCategory}}));
    captions.push_back({"FTime", "Длина"});
    std::vector<TJingleConflict> conflicts = std::move(result.conflicts);
    std::vector<TJingleConflict> answered;
    while (!conflicts.empty()) {
        // Collects the cards of this round to be written over. A reread card is left out: it stays
        // in the list with the merged values until the user saves again.
        std::vector<TJingleConflict> overwrite;
        for (const TJingleConflict& conflict : conflicts) {
            const std::string record = cards_.RecordText(conflict.Stored);
            if (AskRowConflict(record, conflict.Fields, captions) == TRowConflictAnswer::Reread) {
                cards_.Reread(conflict);
                continue;
            }
            overwrite.push_back(conflict);
            const auto same =
                std::find_if(answered.begin(), answered.end(),
                             [&](const TJingleConflict& a) { return a.Path == conflict.Path; });
            // One entry per card is kept over all rounds, and later answers are joined to the
            // earlier ones, because Save looks up just one entry for a path.
            if (same == answered.end())
                answered.push_back(conflict);
            else
                same->Fields = WithAnswered(std::move(same->Fields), conflict.Fields);
        }
        if (overwrite.empty())
            break;
        // Only this round's cards are saved again, but answered covers earlier rounds too, so a
        // field settled before is not asked about anew.
        TJingleSave again = cards_.Save(cards_.RowsOf(overwrite), answered);
        result.messages.insert(result.messages.end(), again.messages.begin(), again.messages.end());
        conflicts = std::move(again.conflicts);
    }
    for (const std::string& message : result.messages)
        LibraryMessage(message);
    ShowList();
    if (!cards_.Cards.empty())
        LbArray->setCurrentRow(0);
    // Called directly because an empty list reports no change of row, and it is this call that
    // then closes the window.
    LbArrayClick();
}

void TJingleEdStyleForm::SBPlayClick()
{
    TMediaFileRec* card = Current();
    TZMPlayer* player = SharedPlayer();
    if (!card || !player)
        return;
    player->StopAll();
    // A copy is played, so the full path and NoAutoMix do not get into the card. A ChannelId above
    // zero in this copy is what the other methods take as a running preview.
    playItem_ = *card;
    playItem_.Path = cards_.FullPath(*card);
    playItem_.Mix.NoAutoMix = true;
    player->AddAndPlay(playItem_);
    SBPlayStop->setText("■");
    timer_->start();
}

// Called before most actions, also when nothing plays. The shared player is stopped only if this
// window has a preview running; otherwise just the timer, position and button are reset.
void TJingleEdStyleForm::SBStopClick()
{
    if (playItem_.ChannelId > 0)
        if (TZMPlayer* player = SharedPlayer())
            player->StopAll();
    playItem_.ChannelId = 0;
    timer_->stop();
    LPosition->clear();
    SBPlayStop->setText("▶");
}

void TJingleEdStyleForm::ViewCurrentStatus()
{
    TZMPlayer* player = SharedPlayer();
    if (!player || playItem_.ChannelId <= 0)
        return;
    // What the user hears: the player's current channel; once the preview has ended there is
    // none and the play button comes back.
    int id = 0;
    double position = 0, length = 0;
    player->GetCurrentChannel(id, position, length);
    // Both conditions are needed: as long as the player still has the preview's channel, polling
    // goes on even if no channel is current.
    if (id == 0 && !player->HasChannel(playItem_.ChannelId)) {
        SBStopClick();
        return;
    }
    LPosition->setText(Q(DurationToText(6, position) + " / " + DurationToText(6, length)));
}

// Opens the form for files that are not in the table yet. The cards are declared before the form,
// which holds a reference to them, and so outlive it.
void ShowJingleCardForFiles(uint16_t kind)
{
    TJingleCards cards(kind);
    cards.AddFiles();
    if (cards.Cards.empty())
        return;
    // Path order agrees with the sort button that the form shows pressed when it opens.
    cards.Sort(0);
    TJingleEdStyleForm form(cards);
    Dialogs().RunModal(form);
}

// Opens the same form for given elements. AddItem keeps a copy of each as read, so saving merges
// into their rows instead of adding new ones.
void ShowJingleCards(uint16_t kind, const std::vector<TMediaFileRec>& elements)
{
    TJingleCards cards(kind);
    for (const TMediaFileRec& element : elements)
        cards.AddItem(element);
    if (cards.Cards.empty())
        return;
    cards.Sort(0);
    TJingleEdStyleForm form(cards);
    Dialogs().RunModal(form);
}
