/*
 * Browses the song base through three linked lists: a value of the first field narrows the second
 * field's values, and both narrow the songs. ShowRoot and ShowSecond read at once, while songs are
 * usually read later: clicks and filter edits only set ReloadTime, and Tick calls ShowSong when it
 * has passed. All reads go through ReadBase, so a failure leaves a note and is repeated from Tick.
 * List rows are used as indexes into the Browser's vectors, so lists and vectors have to be
 * changed together. The layout regroups itself by width.
 */
#include "studio/panels/Fr_BaseOrg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "shared/ElidedLabel.h"
#include "shared/Engine.h"
#include "shared/WholeCaption.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/panels/ElementListItems.h"
#include "studio/panels/PanelDrag.h"
#include "studio/panels/PreListen.h"
#include "studio/shell/PageNote.h"

namespace {

// The song count of a value, shown right-aligned as "(n)" when above 0.
constexpr int SongCountRole = Qt::UserRole + 1;

// Draws the item as usual and the count over its right edge. The count lives in the item's data,
// apart from the text, so ShowCounts can change it without refilling the list.
class TSongCountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const int count = index.data(SongCountRole).toInt();
        if (count <= 0)
            return;
        // The same painter goes on to draw the following items, so the changed pen has to be
        // undone.
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                          QString("(%1)").arg(count));
        painter->restore();
    }
};

// Row 0 of both value lists, meaning no restriction. It shifts the values by one: the value at
// index i stands in row i + 1.
const QString kAll = QString::fromUtf8("* (ВСЕ) *");

// Ordered by field code, because a combo box index is used directly as Browser.Root or
// Browser.Second.
const char* const kFieldCaptions[SongFieldCount] = {"Категория",
                                                    "Исполнитель",
                                                    "Стиль",
                                                    "Настроение",
                                                    "Темп",
                                                    "Язык исполнения",
                                                    "Пол исполнителя",
                                                    "Дата поступления",
                                                    "Часы суток песен",
                                                    "Автор музыки",
                                                    "Автор текста",
                                                    "Источник"};

// Auto-exclusive works among buttons of one parent, so checking one of the sort buttons releases
// the others. Another checkable, auto-exclusive button on the same parent would join the group.
QToolButton* SortButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(caption));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    return button;
}

// The room a song title keeps beside its length before the value lists give way.
constexpr int kTitleLeastChars = 12;

}  // namespace

TF_BaseOrg::TF_BaseOrg(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_BaseOrg");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(2);
    CBRoot = new QComboBox(this);
    CBRoot->setObjectName("CBRoot");
    CBSec = new QComboBox(this);
    CBSec->setObjectName("CBSec");
    for (const char* caption : kFieldCaptions) {
        CBRoot->addItem(QString::fromUtf8(caption));
        CBSec->addItem(QString::fromUtf8(caption));
    }
    // The chosen field names what its list holds: it is read whole, and the song list gives
    // way; the longer names of the other fields do not widen a column before they are chosen.
    for (QComboBox* choice : {CBRoot, CBSec}) {
        choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        choice->setMinimumContentsLength(3);
        KeepChoiceWhole(*choice);
    }
    ListRoot = new QListWidget(this);
    ListRoot->setItemDelegate(new TSongCountDelegate(ListRoot));
    ListRoot->setObjectName("ListRoot");
    ListSec = new QListWidget(this);
    ListSec->setItemDelegate(new TSongCountDelegate(ListSec));
    ListSec->setObjectName("ListSec");
    ListSong = new QListWidget(this);
    UseElementItems(*ListSong);
    ListSong->setObjectName("ListSong");
    // It gives way to the field choices, down to the room of a short title.
    ListSong->setMinimumWidth(60);
    LabUnread = new TPageNote(this, ListSong);
    SrSong = new QLineEdit(this);
    SrSong->setObjectName("SrSong");
    SrSong->setToolTip("Поиск песни по начальным буквам");
    EFilter = new QLineEdit(this);
    EFilter->setObjectName("EFilter");
    EFilter->setToolTip("Фильтр песен");
    PanSong = new QLabel(this);
    PanSong->setObjectName("PanSong");
    PanSec = new QLabel(this);
    PanSec->setObjectName("PanSec");
    PanRoot = new QLabel(this);
    PanRoot->setObjectName("PanRoot");
    SBRefresh = new QToolButton(this);
    SBRefresh->setObjectName("SBRefresh");
    SBRefresh->setText("↻");
    SBRefresh->setToolTip("Обновить состояние");
    SBN = SortButton(this, "SBN", "Имя");
    SBT = SortButton(this, "SBT", "Время");
    SBR = SortButton(this, "SBR", "Ротация");
    SBN->setChecked(true);
    PanView = new QFrame(this);
    PanView->setObjectName("PanView");
    PanView->setFrameShape(QFrame::StyledPanel);
    auto* view = new QGridLayout(PanView);
    view->setContentsMargins(3, 1, 3, 1);
    view->setHorizontalSpacing(6);
    view->setVerticalSpacing(0);
    const auto infoLabel = [this, view](const char* name, int row, int column) {
        auto* label = new TElidedLabel(PanView);
        label->setObjectName(name);
        // Lets a long path or name be shortened instead of forcing the whole panel wider.
        label->setMinimumWidth(1);
        view->addWidget(label, row, column);
        return label;
    };
    LPath = infoLabel("LPath", 0, 0);
    LArt = infoLabel("LArt", 1, 0);
    LCat = infoLabel("LCat", 2, 0);
    LSty = infoLabel("LSty", 3, 0);
    LMoo = infoLabel("LMoo", 4, 0);
    LTemp = infoLabel("LTemp", 5, 0);
    LLang = infoLabel("LLang", 0, 1);
    LChd = infoLabel("LChd", 1, 1);
    LUsed = infoLabel("LUsed", 2, 1);
    LIOu = infoLabel("LIOu", 3, 1);
    LTime = infoLabel("LTime", 4, 1);
    // The right-hand lines start at half the strip's width.
    view->setColumnStretch(0, 1);
    view->setColumnStretch(1, 1);
    SBMinimize = new QToolButton(PanView);
    SBMinimize->setObjectName("SBMinimize");
    SBMinimize->setToolTip("Свернуть/Восстановить окно информации");
    SBMinimize->setAutoRaise(true);
    SBMinimize->setFixedSize(16, 16);
    view->addWidget(SBMinimize, 0, 2, Qt::AlignTop);
    for (QLabel* label : {PanSong, PanSec, PanRoot})
        label->setMinimumWidth(1);

    // These three rows are kept as members because ArrangeLists moves each of them as a whole
    // between its two arrangements.
    sort_ = new QHBoxLayout();
    sort_->addWidget(SBN);
    sort_->addWidget(SBT);
    sort_->addWidget(SBR);
    sort_->addStretch(1);
    search_ = new QHBoxLayout();
    search_->addWidget(SrSong, 2);
    search_->addWidget(EFilter, 1);
    rootCounter_ = new QHBoxLayout();
    rootCounter_->addWidget(PanRoot, 1);
    rootCounter_->addWidget(SBRefresh);
    // Up to this call the lists, choices and counters are children of the panel but stand in no
    // grid cell.
    ArrangeLists();
    // The text, not the index, is watched: a translated caption set in Init can change the needed
    // width without any new choice.
    for (QComboBox* choice : {CBRoot, CBSec})
        connect(choice, &QComboBox::currentTextChanged, this, [this] { ArrangeLists(); });

    auto* drag = new TPanelDragSource(*ListSong, dsLibrary);
    // A press on the row that is already current sends no currentRowChanged, so the strip is
    // refreshed from the press as well.
    drag->OnLeftPress = [this](int) { EchoSongParam(); };
    drag->OnRightPress = [this](int) {
        EchoSongParam();
        SendToListen();
    };
    drag->OnDoubleClick = [this](int) { SendToListen(); };
    connect(SBMinimize, &QToolButton::clicked, this, &TF_BaseOrg::SBMinimizeClick);
    connect(ListSong, &QListWidget::currentRowChanged, this, &TF_BaseOrg::EchoSongParam);
    // Listens for clicks, not for row changes: FillValues selects row 0 itself, and that must not
    // start another read.
    connect(ListRoot, &QListWidget::itemClicked, this, [this] { ShowSecond(); });
    // A click during a load asks that load to stop and sets a new one. With LastTick at 5000 the
    // songs are read at the first tick from 5100 on; a further click before then moves the time
    // again.
    connect(ListSec, &QListWidget::itemClicked, this, [this] {
        if (Loading)
            StopRequest = true;
        ReloadTime = LastTick + 100;
    });
    // The activated signal comes only from the user's choice, so the setCurrentIndex calls in
    // ShowRoot and ShowSecond do not lead back here.
    connect(CBRoot, &QComboBox::activated, this, [this] {
        ShowRoot();
        ShowSecond();
    });
    connect(CBSec, &QComboBox::activated, this, [this] { ShowSecond(); });
    // Typing puts the read off by a second after the last change, so a word typed quickly costs
    // one read and not one per letter.
    connect(EFilter, &QLineEdit::textChanged, this, [this] { ReloadTime = LastTick + 1000; });
    connect(SBRefresh, &QToolButton::clicked, this, [this] {
        ShowRoot();
        ShowSecond();
    });
    for (QToolButton* button : {SBN, SBT, SBR})
        connect(button, &QToolButton::clicked, this, [this] { ShowSong(); });
    // Searches from the current row on and wraps round: with 10 songs and row 7 current it tries
    // 7, 8, 9, 0 and so on to 6. Starting at the current row itself keeps the selection while
    // further letters still fit it. Empty text or no match leaves the selection alone.
    connect(SrSong, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int from = std::max(ListSong->currentRow(), 0);
        for (int k = 0; k < ListSong->count() && !text.isEmpty(); ++k) {
            const int i = (from + k) % ListSong->count();
            if (ListSong->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                ListSong->setCurrentRow(i);
                return;
            }
        }
    });
}

// Serves the built-in text when no language is loaded, so callers need not test Lang.
std::string TF_BaseOrg::Text(const char* key, const char* fallback) const
{
    return Lang ? Lang->GetValue(key, texts_.get(), fallback) : std::string(fallback);
}

void TF_BaseOrg::Init()
{
    if (Lang) {
        Lang->TranslateFormAs(*this, "BaseSong", texts_);
        for (int code = 0; code < SongFieldCount; ++code) {
            const std::string caption =
                Lang->GetText("ModeView", std::to_string(code + 1), texts_.get(), "");
            // Language keys count from 1 and field codes from 0: code 0 takes its caption from key
            // 1. An empty translation leaves the built-in caption in place.
            if (!caption.empty()) {
                CBRoot->setItemText(code, QString::fromStdString(caption));
                CBSec->setItemText(code, QString::fromStdString(caption));
            }
        }
    }
    Loading = StopRequest = false;
    ReloadTime = 0;
    // Setting the index in code does not send activated, so nothing is read before Run.
    CBRoot->setCurrentIndex(sfArtist);
    CBSec->setCurrentIndex(sfCategory);
    // The strip starts folded, as a click folds the unfolded one.
    infoFolded_ = false;
    SBMinimizeClick();
}

void TF_BaseOrg::SBMinimizeClick()
{
    infoFolded_ = !infoFolded_;
    ShowInfoLines();
}

void TF_BaseOrg::ShowInfoLines()
{
    // Folded, the strip keeps its first row: the path, and the language beside it.
    auto* grid = static_cast<QGridLayout*>(PanView->layout());
    for (int line = 0; line < SongInfoLineCount; ++line) {
        QLabel* label = InfoLabel(TSongInfoLine(line));
        int row = 0, column = 0, rows = 0, columns = 0;
        // Asks the grid for the row because it depends on the arrangement: in one column LLang
        // stands in row 6 and is folded away too.
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        label->setVisible(!infoFolded_ || row == 0);
    }
    SBMinimize->setArrowType(infoFolded_ ? Qt::UpArrow : Qt::DownArrow);
}

// Does nothing unless the number of columns changes, which spares the grid on most resizes. A
// strip of 598 pixels gets two columns and one of 400 gets one.
void TF_BaseOrg::ArrangeInfo(int stripWidth)
{
    // Below this width each half would show little more than its caption.
    constexpr int kTwoColumnWidth = 480;
    const int columns = stripWidth >= kTwoColumnWidth ? 2 : 1;
    if (columns == infoColumns_)
        return;
    infoColumns_ = columns;
    auto* grid = static_cast<QGridLayout*>(PanView->layout());
    grid->removeWidget(SBMinimize);
    for (int line = 0; line < SongInfoLineCount; ++line)
        grid->removeWidget(InfoLabel(TSongInfoLine(line)));
    for (int line = 0; line < SongInfoLineCount; ++line) {
        // In two columns the lines from siLangSex on start again at row 0 on the right; in one
        // column a line's number is its row.
        const bool right = columns == 2 && line >= siLangSex;
        grid->addWidget(InfoLabel(TSongInfoLine(line)), right ? line - siLangSex : line,
                        right ? 1 : 0);
    }
    grid->setColumnStretch(1, columns == 2 ? 1 : 0);
    grid->addWidget(SBMinimize, 0, 2, Qt::AlignTop);
    // The rows have just changed, and with them which lines a folded strip may show.
    ShowInfoLines();
}

void TF_BaseOrg::ArrangeLists()
{
    // Three columns while the song list keeps room for the length and a title of some words
    // beside the two field choices, each read whole; else the value lists stand one above the
    // other beside it.
    const QFontMetrics metrics(ListSong->font());
    constexpr int kRow = 1000;
    // The 1000 pixel row is only a measure: what the split does not give to the title is the fixed
    // part. If the title got 940, the length and gaps would need 60, whatever the list's real
    // width.
    const ElementRowParts row =
        SplitElementRow(QRect(0, 0, kRow, 1), metrics.horizontalAdvance("00:00"));
    const int songsLeast = kRow - row.title.width() + 2 * ListSong->frameWidth() +
                           ListSong->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                           kTitleLeastChars * metrics.averageCharWidth();
    auto* grid = static_cast<QGridLayout*>(layout());
    // What is left for the songs in three columns. A width of 500, margins of 1 and 1, two gaps of
    // 2 and choices 120 and 110 wide leave 500 - 2 - 4 - 230 = 264.
    const int spare = width() - grid->contentsMargins().left() - grid->contentsMargins().right() -
                      2 * grid->horizontalSpacing() -
                      ComboWidthForText(*CBSec, CBSec->currentText()) -
                      ComboWidthForText(*CBRoot, CBRoot->currentText());
    // Before the panel has been given a size its width says nothing, so the three columns are
    // taken as a start.
    const int columns = spare >= songsLeast || !testAttribute(Qt::WA_Resized) ? 3 : 2;
    if (columns == listColumns_)
        return;
    listColumns_ = columns;
    for (QWidget* widget : std::initializer_list<QWidget*>{CBSec, CBRoot, ListSong, ListSec,
                                                           ListRoot, PanSong, PanSec, PanView})
        grid->removeWidget(widget);
    // A nested layout has to leave the grid before addLayout can take it again; its own widgets
    // stay inside it.
    for (QLayout* row : std::initializer_list<QLayout*>{sort_, search_, rootCounter_})
        grid->removeItem(row);
    // A grid keeps its stretch factors after the widgets are gone. Rows 0 to 7 and columns 0 to 2
    // are cleared, or row 4 of the two-column form would still claim height in the other.
    for (int line = 0; line < 8; ++line) {
        grid->setRowStretch(line, 0);
        grid->setColumnStretch(line % 3, 0);
    }
    // One above the other the value lists are as wide as their field choices, the song list
    // takes the rest.
    for (QListWidget* list : {ListSec, ListRoot})
        list->setSizePolicy(columns == 3 ? QSizePolicy::Expanding : QSizePolicy::Ignored,
                            QSizePolicy::Expanding);
    if (columns == 3) {
        // A row of their own: above the narrow song list their captions were cut.
        grid->addLayout(sort_, 0, 0, 1, 3);
        grid->addWidget(CBSec, 1, 1);
        grid->addWidget(CBRoot, 1, 2);
        grid->addWidget(ListSong, 1, 0, 2, 1);
        grid->addWidget(ListSec, 2, 1);
        grid->addWidget(ListRoot, 2, 2);
        grid->addLayout(search_, 3, 0);
        grid->addWidget(PanSong, 4, 0);
        grid->addWidget(PanSec, 4, 1);
        grid->addLayout(rootCounter_, 4, 2);
        grid->addWidget(PanView, 5, 0, 1, 3);
        grid->setColumnStretch(0, 4);
        grid->setColumnStretch(1, 3);
        grid->setColumnStretch(2, 3);
        grid->setRowStretch(2, 1);
    } else {
        grid->addLayout(sort_, 0, 0, 1, 2);
        grid->addWidget(ListSong, 1, 0, 4, 1);
        grid->addWidget(CBSec, 1, 1);
        grid->addWidget(ListSec, 2, 1);
        grid->addWidget(CBRoot, 3, 1);
        grid->addWidget(ListRoot, 4, 1);
        grid->addLayout(search_, 5, 0);
        grid->addWidget(PanSec, 5, 1);
        grid->addWidget(PanSong, 6, 0);
        grid->addLayout(rootCounter_, 6, 1);
        grid->addWidget(PanView, 7, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        // Rows 2 and 4 hold the two value lists; equal factors share the spare height evenly while
        // the song list spans rows 1 to 4.
        grid->setRowStretch(2, 1);
        grid->setRowStretch(4, 1);
    }
}

void TF_BaseOrg::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The strip spans the panel less the frame's margins.
    ArrangeInfo(width() - 2);
    ArrangeLists();
}

QLabel* TF_BaseOrg::InfoLabel(TSongInfoLine line) const
{
    // The order has to match TSongInfoLine, since the enum value is the index; EchoSongParam and
    // both strip arrangements rely on it.
    const std::array<QLabel*, SongInfoLineCount> labels = {
        LPath, LArt, LCat, LSty, LMoo, LTemp, LLang, LChd, LUsed, LIOu, LTime};
    return labels[size_t(line)];
}

// Reads the two value lists only. When both reads succeed, ShowSecond sets ReloadTime and the
// songs follow with a tick.
void TF_BaseOrg::Run()
{
    ShowRoot();
    ShowSecond();
}

void TF_BaseOrg::Bye()
{
    if (Lang)
        Lang->FreeSection(texts_);
}

void TF_BaseOrg::Tick(uint64_t now)
{
    // The panel's only clock: the delays set in the click and edit handlers are counted from it.
    // It is updated before the busy test, so it keeps up even if a tick arrives during a read.
    LastTick = now;
    if (timerBusy_)
        return;
    // Keeps a tick that arrives while a read is still running from starting a second one over the
    // same lists.
    timerBusy_ = true;
    if (reading_.Due(now)) {
        // A reading that failed starts again where it failed and goes no further while it
        // fails: the value lists' reading leads on to the songs'.
        if (reading_.Unread(bpRoot)) {
            ShowRoot();
            if (!reading_.Unread(bpRoot))
                ShowSecond();
        } else if (reading_.Unread(bpSecond)) {
            ShowSecond();
        } else {
            ShowSong();
        }
    } else if (ReloadTime > 0 && now >= ReloadTime) {
        // Cleared before the read, not after, so that a time set by a click during the read
        // survives and brings the next one.
        ReloadTime = 0;
        ShowSong();
    }
    timerBusy_ = false;
}

// Runs one read under its part's name, so that reading_ can tell Tick which part failed. On
// failure the song list is emptied and the note shown here; the caller only has to clear the
// values it was reading.
bool TF_BaseOrg::ReadBase(TBasePart part, const std::function<void()>& read)
{
    if (reading_.Read(part, Text("BaseUnread", "База песен не читается"), read, LastTick))
        return true;
    ShowSongList();
    return false;
}

// Rebuilds a value list in the order of the vector and selects the "all" row, so an earlier choice
// is dropped with the old values.
void TF_BaseOrg::FillValues(QListWidget* list, const std::vector<TFilterValue>& values)
{
    list->clear();
    list->addItem(kAll);
    for (const TFilterValue& value : values)
        list->addItem(QString::fromStdString(value.Name));
    ShowCounts(list, values);
    list->setCurrentRow(0);
}

void TF_BaseOrg::ShowCounts(QListWidget* list, const std::vector<TFilterValue>& values)
{
    // Value 0 goes to row 1, past the "all" row. The second bound keeps the loop inside the list
    // if it has fewer rows than the vector has values.
    for (size_t i = 0; i < values.size() && int(i) + 1 < list->count(); ++i)
        list->item(int(i) + 1)->setData(SongCountRole, values[i].Count);
    list->viewport()->update();
}

void TF_BaseOrg::ShowRoot()
{
    // Without a chosen field the index is -1, and the artist field stands in.
    Browser.Root = CBRoot->currentIndex() < 0 ? sfArtist : CBRoot->currentIndex();
    Browser.Second = CBSec->currentIndex();
    CheckFieldCodes(Browser.Root, Browser.Second);
    // The choices are set from the Browser after the check, so they show the field codes the read
    // will use.
    CBRoot->setCurrentIndex(Browser.Root);
    CBSec->setCurrentIndex(Browser.Second);
    if (!ReadBase(bpRoot, [this] { Browser.LoadRoot(); }))
        Browser.RootValues.clear();
    FillValues(ListRoot, Browser.RootValues);
    PanRoot->setText(QString::fromStdString(
        Lang ? Lang->GetMsg("Total", texts_.get(), {int(Browser.RootValues.size())})
             : std::to_string(Browser.RootValues.size())));
}

// Reads the second field's values for the chosen first value and then leaves the songs to Tick.
// The first field's list has to be filled from the present RootValues, because its row is used as
// an index.
void TF_BaseOrg::ShowSecond()
{
    Browser.Root = CBRoot->currentIndex();
    Browser.Second = CBSec->currentIndex();
    CheckFieldCodes(Browser.Root, Browser.Second);
    CBSec->setCurrentIndex(Browser.Second);
    const int row = ListRoot->currentRow();
    // Row 3 is RootValues[2]; row 0 and no selection both give an empty name, the mark for no
    // restriction.
    Browser.RootValue = row > 0 ? Browser.RootValues[size_t(row - 1)].Name : std::string();
    if (!ReadBase(bpSecond, [this] { Browser.LoadSecond(); }))
        Browser.SecondValues.clear();
    FillValues(ListSec, Browser.SecondValues);
    PanSec->setText(QString::fromStdString(
        Lang ? Lang->GetMsg("Total", texts_.get(), {int(Browser.SecondValues.size())})
             : std::to_string(Browser.SecondValues.size())));
    // One past the last tick means the next later tick reads the songs. While either value list is
    // unread no time is set, and the repeat in Tick leads on to the songs instead.
    if (!reading_.Unread(bpRoot) && !reading_.Unread(bpSecond))
        ReloadTime = LastTick + 1;
}

void TF_BaseOrg::ShowSong()
{
    // Tells a click in the second list that a load is under way, so that it raises StopRequest.
    Loading = true;
    const int rootRow = ListRoot->currentRow();
    const int secondRow = ListSec->currentRow();
    Browser.RootValue = rootRow > 0 ? Browser.RootValues[size_t(rootRow - 1)].Name : std::string();
    Browser.SecondValue =
        secondRow > 0 ? Browser.SecondValues[size_t(secondRow - 1)].Name : std::string();
    // The sort buttons exclude each other: time gives 1, rotation 2, and name, the remaining case,
    // 0.
    Browser.SortMode = SBT->isChecked() ? 1 : SBR->isChecked() ? 2 : 0;
    Browser.Filter = TSongBrowser::CleanFilter(EFilter->text().toStdString());
    // While the list is disabled _GetToPlayList returns null, so no block is taken from songs that
    // are being replaced. ShowSongList enables it again if there are songs.
    ListSong->setEnabled(false);
    // The result is not needed: after a failure ShowSongList below runs just the same and finds
    // the note.
    ReadBase(bpSongs, [this] { Browser.LoadSongs([this] { return StopRequest; }); });
    EFilter->setStyleSheet(Browser.Filtered ? "background: yellow;" : QString());
    ShowSongList();
    PanSong->setText(QString::fromStdString(
        Lang ? Lang->GetMsg("TotalSongs", texts_.get(), {int(Browser.Songs.size())})
             : std::to_string(Browser.Songs.size())));
    // Only the counts are written, so the chosen rows in both value lists stay chosen.
    ShowCounts(ListRoot, Browser.RootValues);
    ShowCounts(ListSec, Browser.SecondValues);
    EchoSongParam();
    // Cleared at the end, or the next load would be told to stop from its start.
    StopRequest = false;
    Loading = false;
}

// Has three outcomes: after a failure no rows and the note, with no songs found a single message
// row in a disabled list, otherwise one row per song in the order of Browser.Songs.
void TF_BaseOrg::ShowSongList()
{
    const std::string& failure = reading_.Note();
    if (!failure.empty())
        Browser.Songs.clear();
    ListSong->clear();
    for (const TSongCard& song : Browser.Songs)
        AddElementItem(*ListSong, std::string(song.Element.Title.view()),
                       GetPlayLength(song.Element));
    ListSong->setEnabled(!Browser.Songs.empty());
    if (failure.empty() && Browser.Songs.empty()) {
        const std::string none = Lang ? Lang->GetMsg("NoSongs", texts_.get()) : std::string();
        ListSong->addItem(QString::fromStdString(none));
    }
    LabUnread->Say(failure);
}

void TF_BaseOrg::EchoSongParam()
{
    const int row = ListSong->currentRow();
    // The message row can be current while Songs is empty, so the row is checked against the
    // vector and not against the list. Without a valid song null is passed, and all lines are
    // still rewritten.
    const bool valid = row >= 0 && size_t(row) < Browser.Songs.size();
    const auto lines = SongInfoLines(valid ? &Browser.Songs[size_t(row)] : nullptr,
                                     [this](const char* key, const char* fallback) {
                                         return Text(key, fallback);
                                     });
    for (int line = 0; line < SongInfoLineCount; ++line)
        InfoLabel(TSongInfoLine(line))->setText(QString::fromStdString(lines[size_t(line)]));
}

TAirBlockPtr TF_BaseOrg::_GetToPlayList() const
{
    // A disabled list means a load in progress, a failure or no songs; in each case there is
    // nothing to hand over.
    return ListSong->isEnabled() ? Browser.Block(ListSong->currentRow()) : nullptr;
}

void TF_BaseOrg::SendToListen()
{
    const int row = ListSong->currentRow();
    // Rules out both a missing selection, where the row is -1, and the message row, which has no
    // song behind it.
    if (row >= 0 && size_t(row) < Browser.Songs.size())
        SendElementToListen(Browser.Element(row), lsLibrary);
}
