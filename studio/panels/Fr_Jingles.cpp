/*
 * Builds the jingles page and keeps its two lists in step with List, the reader behind them. A
 * refresh reads the groups, puts the earlier group choice back and goes on to ShowJingles, which
 * reads that group's jingles with the current order and filter, fills the list and ends in
 * ListJingClick. That last step notes the row in Chosen, which pre-listening and the hour playlist
 * then use. Filter typing and failed reads are picked up again from Tick, so the page depends on
 * being ticked and on LastTick being current.
 */
#include "studio/panels/Fr_Jingles.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/ElidedLabel.h"
#include "shared/Engine.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/ElementListItems.h"
#include "studio/panels/PanelDrag.h"
#include "studio/panels/PreListen.h"
#include "studio/shell/PageNote.h"

namespace {

// Sits at row 0 of ListRoot ahead of the groups, so a group's row is its index in List.Groups plus
// one.
const QString kAll = QString::fromUtf8("* (ВСЕ) *");

}  // namespace

TF_Jingles::TF_Jingles(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Jingles");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(2);
    ListJing = new QListWidget(this);
    UseElementItems(*ListJing);
    ListJing->setObjectName("ListJing");
    ListRoot = new QListWidget(this);
    ListRoot->setObjectName("ListRoot");
    SrSong = new QLineEdit(this);
    SrSong->setObjectName("SrSong");
    SrSong->setToolTip("Поиск песни по начальным буквам");
    EFilter = new QLineEdit(this);
    EFilter->setObjectName("EFilter");
    EFilter->setToolTip("Фильтр ");
    SrRoot = new QLineEdit(this);
    SrRoot->setObjectName("SrRoot");
    PanSong = new QLabel(this);
    PanSong->setObjectName("PanSong");
    PanRoot = new QLabel(this);
    PanRoot->setObjectName("PanRoot");
    SBRefresh = new QToolButton(this);
    SBRefresh->setObjectName("SBRefresh");
    SBRefresh->setText("↻");
    SBRefresh->setToolTip("Обновить состояние");
    SBN = new QToolButton(this);
    SBN->setObjectName("SBN");
    SBN->setText("Имя");
    SBN->setCheckable(true);
    SBN->setChecked(true);
    SBN->setAutoExclusive(true);
    SBT = new QToolButton(this);
    SBT->setObjectName("SBT");
    SBT->setText("Время");
    SBT->setCheckable(true);
    SBT->setAutoExclusive(true);
    LPath = new TElidedLabel(this);
    LPath->setObjectName("LPath");
    LCat = new TElidedLabel(this);
    LCat->setObjectName("LCat");
    LTime = new TElidedLabel(this);
    LTime->setObjectName("LTime");
    LabUnread = new TPageNote(this, ListJing);
    auto* sort = new QHBoxLayout();
    sort->addWidget(SBN);
    sort->addWidget(SBT);
    sort->addStretch(1);
    grid->addLayout(sort, 0, 0);
    grid->addWidget(ListJing, 1, 0);
    auto* search = new QHBoxLayout();
    search->addWidget(SrSong, 2);
    search->addWidget(EFilter, 1);
    grid->addLayout(search, 2, 0);
    grid->addWidget(PanSong, 3, 0);
    grid->addWidget(ListRoot, 1, 1);
    grid->addWidget(SrRoot, 2, 1);
    auto* counter = new QHBoxLayout();
    counter->addWidget(PanRoot, 1);
    counter->addWidget(SBRefresh);
    grid->addLayout(counter, 3, 1);
    // One line each: side by side the narrow panel column cut them.
    grid->addWidget(LPath, 4, 0, 1, 2);
    grid->addWidget(LCat, 5, 0, 1, 2);
    grid->addWidget(LTime, 6, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    // Either press runs ListJingClick itself, because pressing the row that is already current
    // raises no currentRowChanged. On a right press it has to come first: SendToListen takes the
    // jingle from Chosen, not from the list.
    auto* drag = new TPanelDragSource(*ListJing, dsJingles);
    drag->OnLeftPress = [this](int) { ListJingClick(); };
    drag->OnRightPress = [this](int) {
        ListJingClick();
        SendToListen();
    };
    connect(ListJing, &QListWidget::currentRowChanged, this, [this] { ListJingClick(); });
    // Bound to the click and not to the row change, so the setCurrentRow in RefreshJingles does
    // not start a second reading of the jingles.
    connect(ListRoot, &QListWidget::itemClicked, this, [this] {
        SrRoot->setText(ListRoot->currentRow() > 0 ? ListRoot->currentItem()->text() : QString());
        ShowJingles();
    });
    // Typing only sets a deadline, and each further change moves it on, so the table is read once
    // the typing pauses. With LastTick at 5000 the reload is due at 6000; another letter at tick
    // 5400 makes it 6400.
    connect(EFilter, &QLineEdit::textChanged, this, [this] { ReloadTime = LastTick + 1000; });
    connect(SBRefresh, &QToolButton::clicked, this, &TF_Jingles::RefreshJingles);
    connect(SBN, &QToolButton::clicked, this, &TF_Jingles::ShowJingles);
    connect(SBT, &QToolButton::clicked, this, &TF_Jingles::ShowJingles);
    // textEdited comes from the user's typing alone. ListJingClick writes the chosen title into
    // this same field, and with textChanged that would start a search of its own.
    connect(SrSong, &QLineEdit::textEdited, this, [this](const QString& text) {
        for (int i = 0; i < ListJing->count() && !text.isEmpty(); ++i)
            if (ListJing->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                ListJing->setCurrentRow(i);
                break;
            }
    });
}

void TF_Jingles::Init()
{
    if (Lang)
        Lang->TranslateFormAs(*this, "Jingles", texts_);
    ReloadTime = 0;
    busy_ = false;
}

void TF_Jingles::Run()
{
    RefreshJingles();
}

void TF_Jingles::Bye()
{
    if (Lang)
        Lang->FreeSection(texts_);
}

// LastTick is stored before anything else, since ReadJingles and the filter deadline both count
// from it. A refresh runs when the filter deadline has passed or when reading_ says a repeat is
// due; busy_ turns away a tick that arrives while one is still running.
void TF_Jingles::Tick(uint64_t now)
{
    LastTick = now;
    const bool reload = ReloadTime > 0 && now >= ReloadTime;
    if (busy_ || !(reload || reading_.Due(now)))
        return;
    busy_ = true;
    // Zero means no reload is waiting. It is cleared before the refresh, so a deadline set while
    // the refresh runs is kept.
    ReloadTime = 0;
    RefreshJingles();
    busy_ = false;
}

// False means the part could not be read, and the caller must then drop what it holds. Groups and
// jingles are reported as separate parts, which lets ShowJingles ask about the groups alone.
bool TF_Jingles::ReadJingles(TJinglesPart part, const std::function<void()>& read)
{
    return reading_.Read(part, "Джинглы не читаются", read, LastTick);
}

// Row 0 and no row at all both give an empty name, which stands for all groups.
std::string TF_Jingles::SelectedGroup() const
{
    const int row = ListRoot->currentRow();
    return row > 0 ? ListRoot->item(row)->text().toStdString() : std::string();
}

void TF_Jingles::RefreshJingles()
{
    // The name is taken before the list is cleared, because the group may stand at another row
    // after the reading, or be gone.
    const QString noted = ListRoot->currentRow() >= 0 ? ListRoot->currentItem()->text() : kAll;
    if (!ReadJingles(jpGroups, [this] { List.LoadGroups(); }))
        List.Groups.clear();
    ListRoot->clear();
    ListRoot->addItem(kAll);
    for (const TFilterValue& group : List.Groups)
        ListRoot->addItem(QString::fromStdString(group.Name));
    // The first row starting with the noted name wins, whatever the letter case. When none does,
    // select stays 0 and the page falls back to all groups.
    int select = 0;
    for (int i = 0; i < ListRoot->count(); ++i)
        if (ListRoot->item(i)->text().startsWith(noted, Qt::CaseInsensitive)) {
            select = i;
            break;
        }
    // Must come before ShowJingles, which learns the group from the current row.
    ListRoot->setCurrentRow(select);
    const std::string total = Lang ? Lang->GetMsgText("Total", nullptr) : std::string();
    PanRoot->setText(QString::fromStdString(total + ": " + std::to_string(List.Groups.size())));
    ShowJingles();
}

void TF_Jingles::ShowJingles()
{
    // Order, filter and artist caption are handed to List before LoadJingles; List.Filtered is
    // looked at only after it, to colour the filter field.
    List.ByTime = SBT->isChecked();
    List.Filter = UpperText(EFilter->text().toStdString());
    List.ArtistCaption = Lang ? Lang->GetValue("Artist", texts_.get(), "") : std::string();
    // Groups that could not be read leave the jingles of the same table unread too.
    if (!reading_.Unread(jpGroups))
        ReadJingles(jpJingles, [this] { List.LoadJingles(SelectedGroup()); });
    // Nothing is shown of a table that cannot be read whole.
    if (!reading_.Note().empty())
        List.Jingles.clear();
    EFilter->setStyleSheet(List.Filtered ? "background: yellow;" : QString());
    ListJing->clear();
    for (const TMediaFileRec& jingle : List.Jingles)
        AddElementItem(*ListJing, std::string(jingle.Title.view()), GetPlayLength(jingle));
    // Group names are written again after the jingles are read; the + 1 steps over the row for all
    // groups.
    for (size_t i = 0; i < List.Groups.size(); ++i)
        if (QListWidgetItem* item = ListRoot->item(int(i) + 1))
            item->setText(QString::fromStdString(List.Groups[i].Name));
    const std::string total = Lang ? Lang->GetMsgText("Total", nullptr) : std::string();
    PanSong->setText(
        List.Jingles.empty()
            ? QString()
            : QString::fromStdString(total + ": " + std::to_string(List.Jingles.size())));
    if (!List.Jingles.empty())
        ListJing->setCurrentRow(0);
    ListJing->setEnabled(reading_.Note().empty());
    LabUnread->Say(reading_.Note());
    // Called directly as well as through the row change, so that with an empty list Chosen becomes
    // -1 and the search field and the strip lose the previous jingle.
    ListJingClick();
}

// The list row doubles as the index into List.Jingles, so the two must keep the same order and
// length. Without a valid row an empty record is shown: the captions stay, the values go blank.
void TF_Jingles::ListJingClick()
{
    Chosen = ListJing->currentRow();
    const bool valid = Chosen >= 0 && size_t(Chosen) < List.Jingles.size();
    const TMediaFileRec jingle = valid ? List.Jingles[size_t(Chosen)] : TMediaFileRec{};
    SrSong->setText(valid ? QString::fromStdString(std::string(jingle.Title.view())) : QString());
    const auto text = [this](const char* key, const char* fallback) {
        return Lang ? Lang->GetValue(key, texts_.get(), fallback) : std::string(fallback);
    };
    LPath->setText(QString::fromStdString(text("Path", "Путь к файлу:") + " " +
                                          std::string(jingle.Path.view())));
    LCat->setText(QString::fromStdString(text("Category", "Категория:") + " " +
                                         std::string(jingle.Category.view())));
    // With no jingle the time is left out altogether, so that it does not read as a length of
    // zero.
    LTime->setText(
        QString::fromStdString(text("Time", "Время звучания:") + " " +
                               (valid ? DurationToText(6, GetPlayLength(jingle)) : std::string())));
}

// Takes the row noted by the last ListJingClick and not the list's current row, so Chosen has to
// be up to date before a drag asks for the block.
TAirBlockPtr TF_Jingles::_GetToPlayList() const
{
    return List.Block(Chosen);
}

void TF_Jingles::SendToListen()
{
    if (Chosen >= 0 && size_t(Chosen) < List.Jingles.size())
        SendElementToListen(List.Element(Chosen), lsJingles);
}
