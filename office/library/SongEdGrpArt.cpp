/*
 * Splits the artist text of a song performed by several into single artists, keeps them as table
 * rows and lets the user edit them in a window. On opening, the form fills its member list from
 * the stored group or, for a card without one, from the artist text split at a joining word. That
 * list is the working state: changes to it rebuild the display text and the button states. Saving
 * goes through SaveArtistGroup, which changes the form's own copy of the card; EditArtistGroup
 * hands that copy back after mrOk.
 */
#include "office/library/SongEdGrpArt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/LibraryTables.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"
#include "shared/media/MediaConversions.h"

// The order here decides, not the place in the text: "A & B feat. C" splits at " feat." into "A &
// B" and "C", and "A & B" needs a second split. The spaces around the letter words keep them from
// matching inside a name.
const std::vector<std::string_view> JoiningWords = {" feat.", " feat ", " ft.", " ft ", " vs.", " vs ", "&",
                                                    "/",      "+",      ",",    " и ", " і ",  " та "};

namespace {

// Position of the word in the text ignoring letter case; npos when absent.
size_t FindWord(std::string_view text, std::string_view word)
{
    return UpperCaseText(text).find(UpperCaseText(word));
}

std::string Table(int number)
{
    return "\"" + LibraryTable(number) + "\"";
}

void DeleteGroupRows(int groupId)
{
    TQuery query;
    query.SQL.Add("DELETE FROM " + Table(kSongGrpArtTable) + " WHERE FID = :ID");
    query.ParamByName("ID").SetAsInteger(groupId);
    query.ExecSQL();
}

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool JoiningWordSplits(std::string_view text, std::string_view word)
{
    // UpperCaseText keeps byte lengths of the letters it knows, so positions carry over.
    const size_t at = FindWord(text, word);
    // A word at the very start has no artist before it. Only the first occurrence is tried, so "&
    // A & B" does not split at "&" although the later "&" has text on both sides.
    if (at == std::string_view::npos || at < 1)
        return false;
    return !Trim(text.substr(0, at)).empty() && !Trim(text.substr(at + word.size())).empty();
}

// The returned view points into JoiningWords, not into the text, so it may outlive a temporary
// text such as the one SBDuetTooClick passes.
std::string_view FirstSplittingWord(std::string_view text)
{
    for (std::string_view word : JoiningWords)
        if (JoiningWordSplits(text, word))
            return word;
    return {};
}

std::vector<std::string> SplitAtWord(std::string_view text, std::string_view word)
{
    std::vector<std::string> parts;
    std::string work(text);
    // Each round cuts one part off the front: "A & B & C" gives "A", then "B", and the rest "C" is
    // added after the loop. A word that begins the rest ends the loop, so "A & & B" gives "A" and
    // "& B".
    for (size_t at = FindWord(work, word); at != std::string::npos && at >= 1; at = FindWord(work, word)) {
        parts.push_back(Trim(work.substr(0, at)));
        work = Trim(work.substr(at + word.size()));
    }
    if (!work.empty())
        parts.push_back(work);
    return parts;
}

int NewArtistGroupNumber()
{
    TQuery query;
    // DISTINCT is needed because a group has a row per member: with 1, 1, 2 the second 1 would end
    // the count and give 2, which is in use. The loop stops at the first gap or at the end of the
    // rows.
    query.SQL.Add("SELECT DISTINCT FID FROM " + Table(kSongGrpArtTable) + " WHERE FID > 0 ORDER BY FID");
    query.Open();
    int number = 1;
    for (; !query.Eof() && query.Fields(0).AsInteger() == number; query.Next())
        ++number;
    return number;
}

std::vector<std::string> ReadArtistGroup(int groupId)
{
    std::vector<std::string> members;
    TQuery query;
    query.SQL.Add("SELECT FArtist FROM " + Table(kSongGrpArtTable) + " WHERE FID = :ID ORDER BY FNumber");
    query.ParamByName("ID").SetAsInteger(groupId);
    query.Open();
    for (; !query.Eof(); query.Next())
        members.push_back(query.Fields(0).AsString());
    return members;
}

// An empty member list is handled like a single member. The group's rows and the card in memory
// change here, but the song's own row is not written: the caller has to store the card.
void SaveArtistGroup(TSongCard& card, const std::vector<std::string>& members, const std::string& display)
{
    // The group's rows are rewritten (and a new group's number chosen) with nobody writing in
    // between; the card takes its artist only once they are.
    const THeldTables held({LibraryTable(kSongGrpArtTable)});
    if (members.size() > 1) {
        if (card.ArtistGroupId <= 0)
            card.ArtistGroupId = NewArtistGroupNumber();
        else
            DeleteGroupRows(card.ArtistGroupId);
        // The index becomes FNumber, so ReadArtistGroup returns the members in the order given
        // here.
        for (size_t i = 0; i < members.size(); ++i) {
            // Members longer than the table's 40 characters are cut by the table.
            TQuery query;
            query.SQL.Add("INSERT INTO " + Table(kSongGrpArtTable) + " (FID, FNumber, FArtist) VALUES (:ID, :N, :A)");
            query.ParamByName("ID").SetAsInteger(card.ArtistGroupId);
            query.ParamByName("N").SetAsInteger(static_cast<int64_t>(i));
            query.ParamByName("A").SetAsString(members[i]);
            query.ExecSQL();
        }
    } else {
        if (card.ArtistGroupId > 0)
            DeleteGroupRows(card.ArtistGroupId);
        card.ArtistGroupId = 0;
    }
    card.Element.Artist = Trim(display);
}

// ---------------------------------------------------------------------------------------

TSongEdGrpArtForm::TSongEdGrpArtForm(const TSongCard& card, QWidget* parent) : QDialog(parent), Card(card)
{
    setObjectName("SongEdGrpArtForm");
    setWindowTitle(Q("Редактирование списка исполнителей композиции"));
    setMinimumSize(400, 300);
    resize(620, 420);

    auto tool = [this](const char* name, const char* text, const char* hint) {
        return NamedToolButton(this, name, text, hint);
    };
    LbArtist = new QListWidget(this);
    LbArtist->setObjectName("LbArtist");
    LbBaseArts = new QListWidget(this);
    LbBaseArts->setObjectName("LbBaseArts");
    EShow = new QLineEdit(this);
    EShow->setObjectName("EShow");
    ESeparator = new QLineEdit(this);
    ESeparator->setObjectName("ESeparator");
    ESeparator->setMaximumWidth(60);
    CBHold = new QCheckBox(Q("Не изменять"), this);
    CBHold->setObjectName("CBHold");
    EFnd = new QLineEdit(this);
    EFnd->setObjectName("EFnd");
    SBAdd = tool("SBAdd", "◀", "Добавить");
    SBAddAsIs = tool("SBAddAsIs", "+", "Добавить как написано\n(исполнитель в списке не найден)");
    SBDelete = tool("SBDelete", "✕", "Удалить");
    SBUp = tool("SBUp", "▲", "Выше");
    SBDown = tool("SBDown", "▼", "Ниже");
    SBDuetToo = tool("SBDuetToo", "÷", "Разделить исполнителя на дуэты\n(это тоже дуэт)\n\nДвойной клик по дуэту");
    BtnSave = new QPushButton(Q("Сохранить параметры"), this);
    BtnSave->setObjectName("BtnSave");
    BtnCancel = new QPushButton(Q("Отмена"), this);
    BtnCancel->setObjectName("BtnCancel");

    auto* members = new QGroupBox(Q("Перечень исполнителей"), this);
    auto* membersLayout = new QHBoxLayout(members);
    membersLayout->addWidget(LbArtist);
    auto* memberButtons = new QVBoxLayout;
    for (QToolButton* b : {SBDelete, SBUp, SBDown, SBDuetToo})
        memberButtons->addWidget(b);
    memberButtons->addStretch();
    membersLayout->addLayout(memberButtons);
    auto* base = new QGroupBox(Q("Исполнители базы"), this);
    auto* baseLayout = new QGridLayout(base);
    baseLayout->addWidget(EFnd, 0, 0);
    baseLayout->addWidget(SBAddAsIs, 0, 1);
    baseLayout->addWidget(LbBaseArts, 1, 0, 1, 2);
    auto* work = new QHBoxLayout;
    work->addWidget(members, 1);
    work->addWidget(SBAdd);
    work->addWidget(base, 1);
    auto* show = new QGroupBox(Q("Отображение в базе"), this);
    auto* showLayout = new QHBoxLayout(show);
    showLayout->addWidget(EShow, 1);
    showLayout->addWidget(CBHold);
    showLayout->addWidget(new QLabel(Q("Разделитель"), show));
    showLayout->addWidget(ESeparator);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(work, 1);
    layout->addWidget(show);
    layout->addLayout(buttons);

    // The separator and the hold flag are remembered as opened, so that BtnSaveClick writes the
    // settings only when they differ. Both must be in their controls before SplitMember runs
    // below, because RebuildDisplay reads them.
    OpenStationIni();
    openedSeparator_ = ZMIni.StationIni->ReadString("Settings", "Artist_Separator", "/");
    if (openedSeparator_.empty())
        openedSeparator_ = "/";
    openedHold_ = ZMIni.StationIni->ReadBool("Settings", "Artist_Hold", false);
    CloseStationIni();
    ESeparator->setText(Q(openedSeparator_));
    CBHold->setChecked(openedHold_);

    for (const std::string& artist : DistinctSongValues("FArtist"))
        LbBaseArts->addItem(Q(artist));
    EShow->setText(Q(Card.Element.Artist.view()));
    if (Card.ArtistGroupId > 0)
        for (const std::string& member : ReadArtistGroup(Card.ArtistGroupId))
            LbArtist->addItem(Q(member));
    // No group, or a group without rows: the whole artist text becomes the one member.
    if (LbArtist->count() == 0)
        LbArtist->addItem(Q(Card.Element.Artist.view()));
    UpdateButtons();
    // A stored group keeps its members as they are; a card without a group is split on opening, so
    // "Кино & Алиса" becomes two members. One word is applied here, and SBDuetToo splits further.
    if (Card.ArtistGroupId <= 0) {
        const std::string_view word = FirstSplittingWord(Card.Element.Artist.view());
        if (!word.empty())
            SplitMember(0, word);
    }

    connect(SBAdd, &QToolButton::clicked, this, &TSongEdGrpArtForm::SBAddClick);
    connect(SBAddAsIs, &QToolButton::clicked, this, &TSongEdGrpArtForm::SBAddAsIsClick);
    connect(SBDelete, &QToolButton::clicked, this, &TSongEdGrpArtForm::SBDeleteClick);
    connect(SBUp, &QToolButton::clicked, this, [this] { MoveMember(-1); });
    connect(SBDown, &QToolButton::clicked, this, [this] { MoveMember(1); });
    connect(SBDuetToo, &QToolButton::clicked, this, &TSongEdGrpArtForm::SBDuetTooClick);
    connect(LbArtist, &QListWidget::itemDoubleClicked, this, [this] {
        if (SBDuetToo->isEnabled())
            SBDuetTooClick();
    });
    connect(LbBaseArts, &QListWidget::itemDoubleClicked, this, [this] {
        if (SBAdd->isEnabled())
            SBAddClick();
    });
    // setText does not emit textEdited, so the click starts no new prefix search and the buttons
    // have to be updated here.
    connect(LbBaseArts, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        EFnd->setText(item->text());
        UpdateButtons();
    });
    connect(LbArtist, &QListWidget::currentRowChanged, this, &TSongEdGrpArtForm::UpdateButtons);
    connect(LbBaseArts, &QListWidget::currentRowChanged, this, &TSongEdGrpArtForm::UpdateButtons);
    connect(EFnd, &QLineEdit::textEdited, this, [this](const QString& text) {
        ListBoxFindPrefix(*LbBaseArts, Trim(text.toStdString()));
        UpdateButtons();
    });
    connect(ESeparator, &QLineEdit::textEdited, this, [this] { RebuildDisplay(); UpdateButtons(); });
    // Switching the hold off rebuilds the text from the members at once, replacing what was typed
    // into EShow.
    connect(CBHold, &QCheckBox::toggled, this, &TSongEdGrpArtForm::RebuildDisplay);
    connect(BtnSave, &QPushButton::clicked, this, &TSongEdGrpArtForm::BtnSaveClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    if (Lang)
        Lang->Translate(*this);
}

std::vector<std::string> TSongEdGrpArtForm::Members() const
{
    std::vector<std::string> members;
    for (int i = 0; i < LbArtist->count(); ++i)
        members.push_back(LbArtist->item(i)->text().toStdString());
    return members;
}

void TSongEdGrpArtForm::RebuildDisplay()
{
    // With the hold set, the display text stays as the user or the card has it, whatever happens
    // to the members.
    if (CBHold->isChecked())
        return;
    std::string text;
    const std::string separator = ESeparator->text().toStdString();
    for (const std::string& member : Members())
        text += (text.empty() ? "" : separator) + member;
    EShow->setText(Q(text));
}

void TSongEdGrpArtForm::UpdateButtons()
{
    const int row = LbArtist->currentRow();
    const int count = LbArtist->count();
    SBDelete->setEnabled(row >= 0);
    SBDuetToo->setEnabled(row >= 0);
    SBAddAsIs->setEnabled(!Trim(EFnd->text().toStdString()).empty());
    SBAdd->setEnabled(LbBaseArts->currentRow() >= 0);
    SBUp->setEnabled(row > 0);
    SBDown->setEnabled(row >= 0 && row < count - 1);
    // One member needs no separator; two or more need one that is not blank, and an empty list
    // cannot be saved.
    BtnSave->setEnabled(count == 1 || (count >= 2 && !Trim(ESeparator->text().toStdString()).empty()));
}

// Names are compared in upper case, so "кино" finds "Кино": that row is selected, and the list and
// the display stay unchanged.
void TSongEdGrpArtForm::AddMember(const std::string& name)
{
    const std::string upper = UpperCaseText(name);
    for (int i = 0; i < LbArtist->count(); ++i) {
        if (UpperCaseText(LbArtist->item(i)->text().toStdString()) == upper) {
            LbArtist->setCurrentRow(i);
            UpdateButtons();
            return;
        }
    }
    LbArtist->addItem(Q(name));
    RebuildDisplay();
    UpdateButtons();
}

void TSongEdGrpArtForm::SBAddClick()
{
    if (QListWidgetItem* item = LbBaseArts->currentItem())
        AddMember(item->text().toStdString());
}

void TSongEdGrpArtForm::SBAddAsIsClick()
{
    const std::string name = Trim(EFnd->text().toStdString());
    if (!name.empty())
        AddMember(name);
}

void TSongEdGrpArtForm::SBDeleteClick()
{
    const int row = LbArtist->currentRow();
    if (row < 0)
        return;
    delete LbArtist->takeItem(row);
    // Keeps the selection near the deleted row: deleting row 2 of 0 to 2 selects row 1, and
    // deleting the sole row gives -1, no selection.
    LbArtist->setCurrentRow(std::min(row, LbArtist->count() - 1));
    RebuildDisplay();
    UpdateButtons();
}

void TSongEdGrpArtForm::MoveMember(int step)
{
    const int row = LbArtist->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= LbArtist->count())
        return;
    // takeItem hands the item over to this method, which must put it back. With the item out,
    // target is right for both directions: row 1 of three moved down is reinserted at 2, the end
    // of the two rows left.
    QListWidgetItem* item = LbArtist->takeItem(row);
    LbArtist->insertItem(target, item);
    LbArtist->setCurrentRow(target);
    RebuildDisplay();
    UpdateButtons();
}

// The parts are added at the end, not in place: with "A & B" and "C", splitting row 0 gives "C",
// "A", "B". Adding them before the removal keeps the row number valid.
void TSongEdGrpArtForm::SplitMember(int row, std::string_view word)
{
    for (const std::string& part : SplitAtWord(LbArtist->item(row)->text().toStdString(), word))
        LbArtist->addItem(Q(part));
    delete LbArtist->takeItem(row);
    RebuildDisplay();
    UpdateButtons();
}

void TSongEdGrpArtForm::SBDuetTooClick()
{
    const int row = LbArtist->currentRow();
    if (row < 0)
        return;
    const std::string_view word = FirstSplittingWord(LbArtist->item(row)->text().toStdString());
    if (!word.empty())
        SplitMember(row, word);
}

void TSongEdGrpArtForm::BtnSaveClick()
{
    // With one member the separator may be empty; "/" is stored then, the same value an empty
    // setting is read as.
    std::string separator = ESeparator->text().toStdString();
    if (separator.empty())
        separator = "/";
    if (separator != openedSeparator_ || CBHold->isChecked() != openedHold_) {
        OpenStationIni();
        ZMIni.StationIni->WriteString("Settings", "Artist_Separator", separator);
        ZMIni.StationIni->WriteBool("Settings", "Artist_Hold", CBHold->isChecked());
        CloseStationIni();
    }
    SaveArtistGroup(Card, Members(), EShow->text().toStdString());
    done(mrOk);
}

// The form works on a copy, so a cancelled window leaves the caller's card as it was. After a save
// the group's rows are already in the table, while the card is changed in memory and still has to
// be stored.
bool EditArtistGroup(TSongCard& card)
{
    TSongEdGrpArtForm form(card);
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    card = form.Card;
    return true;
}
