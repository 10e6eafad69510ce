/*
 * Shows one kind of sound element as two lists, groups at the right and the elements of the chosen
 * group at the left, and lets the user search, filter, play, edit, delete and regroup them.
 * ShowRoot fills the groups from base_, ShowJingles loads the records into Elements and builds a
 * row for each, and ListJingClick then brings the search line, buttons and info lines into step.
 * Row i of ListJing stands for Elements[i], but an empty load leaves one placeholder row with no
 * record behind it, so row numbers are checked against Elements.size(). Deleting, moving and
 * mixing work on copies of the selected records and reload the lists afterwards. A typed filter
 * takes effect only through later calls of Tick.
 */
#include "office/library/Fr_Jingles.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/library/FrOrgCommands.h"
#include "office/library/Fr_Org_Delete.h"
#include "office/library/JingleEdStyle.h"
#include "office/library/LibraryColors.h"
#include "office/library/LibraryTables.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/media/FileInfo.h"
#include "shared/station/FRMessage.h"

namespace {

// Counted down by Tick, which reloads when the counter reaches 1, so the list is reread on the
// 14th tick after the last change of the filter.
constexpr int FilterDelayTicks = 15;
// A row without data in this role is the placeholder of an empty list; the delegate then gives the
// whole width to the text and draws no mark.
constexpr int TimeRole = Qt::UserRole;
constexpr int AutoMixRole = Qt::UserRole + 1;
// Text of row 0 of ListRoot. It is no real group, so CurrentGroup, the group search and the drop
// code all leave row 0 out.
const char* const AllGroups = "* (ВСЕ) *";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Length less the skipped start and the MixOut part at the end: 200 long, starting at 5, with a
// MixOut of 10, gives 185. Inconsistent marks can make it negative, so the callers clamp it at 0
// before showing it.
double PlayTime(const TMediaFileRec& element)
{
    return element.Mix.Length - element.Mix.Start - element.Mix.MixOut;
}

// A row: the title, and for an element its play time at the right with a green mark when
// automatic mixing is allowed. The time's room fits "00:00" in the desktop's font, which is
// wider than the 32 pixels the old fixed font needed.
constexpr int TimeWidth = 40;
class TElementRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const TRowColors colours = ElementRowColors(
            option.state & QStyle::State_Selected, option.state & QStyle::State_Enabled,
            FromQColor(option.palette.color(QPalette::Base)));
        // The view paints its rows with one painter, so the pen set here has to be undone by the
        // restore at the end.
        painter->save();
        painter->fillRect(option.rect, ToQColor(colours.Back));
        painter->setPen(ToQColor(colours.Text));
        const QVariant time = index.data(TimeRole);
        const QRect& row = option.rect;
        // The title stops 46 pixels from the right edge and the time starts at 40. The gap of 6
        // holds the 4-pixel mark, which starts at 44, so neither text runs into it.
        const int titleRight = time.isValid() ? row.right() - TimeWidth - 6 : row.right();
        painter->drawText(
            QRect(row.left() + 2, row.top(), titleRight - row.left() - 2, row.height()),
            Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
        if (time.isValid()) {
            painter->drawText(QRect(row.right() - TimeWidth, row.top(), TimeWidth, row.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, time.toString());
            if (index.data(AutoMixRole).toBool())
                painter->fillRect(QRect(row.right() - TimeWidth - 4, row.bottom() - 7, 4, 4),
                                  Qt::green);
        }
        painter->restore();
    }
};

QToolButton* Button(QWidget* parent, const char* name, const char* text, const char* hint)
{
    return NamedToolButton(parent, name, text, hint);
}

}  // namespace

TF_Jingles::TF_Jingles(const TElementBaseKind& kind, QWidget* parent) : QWidget(parent), base_(kind)
{
    // Chooses between the two pages. Only the rotation kind gets the sort bar and the rotation and
    // export buttons; Init and ListJingClick test those pointers before using them.
    const bool jingles = kind.Rotation;
    setObjectName(jingles ? "F_Jingles" : "F_PlayBack");

    // The group side.
    auto* panR = new QWidget(this);
    LabJing = new QLabel(jingles ? "Джинглы" : "Подложки", panR);
    LabJing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ListRoot = new QListWidget(panR);
    ListRoot->setObjectName("ListRoot");
    ListRoot->setAcceptDrops(true);
    // A scroll area gets its mouse and drag events on the viewport, not on the list itself, so the
    // filter has to sit there. The lists are also filtered directly at the end of the constructor,
    // for the F4 key.
    ListRoot->viewport()->installEventFilter(this);
    SrRoot = new QLineEdit(panR);
    PanRoot = new QLabel(panR);
    SBRefresh = Button(panR, "SBRefresh", "⟳", "Обновить состояние");
    auto* rootBottom = new QHBoxLayout;
    rootBottom->addWidget(PanRoot, 1);
    rootBottom->addWidget(SBRefresh);
    auto* right = new QVBoxLayout(panR);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(LabJing);
    right->addWidget(ListRoot, 1);
    right->addWidget(SrRoot);
    right->addLayout(rootBottom);

    // The element side.
    auto* panC = new QWidget(this);
    SBAdd = Button(panC, "SBAdd", "Добавить", "Добавить группу песен");
    SBEdit = Button(panC, "SBEdit", "Карточка",
                    jingles ? "Редактировать карточку (F4)" : "Изменить параметры композиции");
    SBDel = Button(panC, "SBDel", "Удалить", "Удалить выделенную песню");
    auto* buttons = new QHBoxLayout;
    for (QToolButton* b : {SBAdd, SBEdit, SBDel}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b);
    }
    ListJing = new QListWidget(panC);
    ListJing->setObjectName(jingles ? "ListJing" : "ListBack");
    ListJing->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // setItemDelegate does not take ownership; the list as parent is what deletes the delegate.
    ListJing->setItemDelegate(new TElementRowDelegate(ListJing));
    ListJing->viewport()->installEventFilter(this);
    SrJing = new QLineEdit(panC);
    EFilter = new QLineEdit(panC);
    EFilter->setObjectName("EFilter");
    EFilter->setPlaceholderText("Фильтр");
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(SrJing, 2);
    searchRow->addWidget(EFilter, 1);
    PanJing = new QLabel(panC);
    SBSetMix = Button(panC, "SBSetMix", "M", "Настроить миксы для этих записей");
    auto* bottomRow = new QHBoxLayout;
    if (jingles) {
        SBExport = Button(panC, "SBExport", "Экспорт",
                          "Экспортировать информацию и разметку выделенных файлов");
        SBExport->setVisible(OfficeSettings.ExportBTN);
        bottomRow->addWidget(SBExport);
    }
    bottomRow->addWidget(PanJing, 1);
    if (jingles) {
        SBRotate = Button(panC, "SBRotate", "Ротация", "Перемешать ротацию выделенных джинглов");
        bottomRow->addWidget(SBRotate);
    }
    bottomRow->addWidget(SBSetMix);
    LPath = new QLabel(panC);
    LCat = new QLabel(panC);
    LTime = new QLabel(panC);
    auto* info = new QHBoxLayout;
    info->addWidget(LCat, 1);
    info->addWidget(LTime, 1);
    auto* left = new QVBoxLayout(panC);
    left->setContentsMargins(0, 0, 0, 0);
    left->addLayout(buttons);
    if (jingles) {
        auto* sortBar = new QHBoxLayout;
        SBN = Button(panC, "SBN", "Имя", "Сортировка по имени");
        SBT = Button(panC, "SBT", "Время", "Сортировка по времени");
        SBR = Button(panC, "SBR", "Ротация", "Сортировка по ротации");
        for (QToolButton* b : {SBN, SBT, SBR}) {
            b->setCheckable(true);
            b->setAutoExclusive(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            sortBar->addWidget(b);
        }
        SBN->setChecked(true);
        left->addLayout(sortBar);
        connect(SBN, &QToolButton::clicked, this, [this] { SortClick(esName); });
        connect(SBT, &QToolButton::clicked, this, [this] { SortClick(esTime); });
        connect(SBR, &QToolButton::clicked, this, [this] { SortClick(esRotation); });
        connect(SBRotate, &QToolButton::clicked, this, &TF_Jingles::SBRotateClick);
        connect(SBExport, &QToolButton::clicked, this, &TF_Jingles::SBExportClick);
    }
    left->addWidget(ListJing, 1);
    left->addLayout(searchRow);
    left->addLayout(bottomRow);
    left->addWidget(LPath);
    left->addLayout(info);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(panC, 1);
    layout->addWidget(panR, 1);

    connect(SBRefresh, &QToolButton::clicked, this, &TF_Jingles::SBRefreshClick);
    // itemClicked comes from the mouse only. Code that moves the group row with setCurrentRow must
    // therefore call ShowJingles itself.
    connect(ListRoot, &QListWidget::itemClicked, this, &TF_Jingles::ListRootClick);
    connect(ListJing, &QListWidget::itemSelectionChanged, this, &TF_Jingles::ListJingClick);
    connect(EFilter, &QLineEdit::textChanged, this, &TF_Jingles::EFilterChange);
    connect(SrRoot, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (busy_ || text.isEmpty())
            return;
        busy_ = true;
        // Starts at 1 to pass over the row for all groups. The first group that begins with the
        // typed text wins, whatever the case of its letters.
        for (int i = 1; i < ListRoot->count(); ++i)
            if (ListRoot->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                if (ListRoot->currentRow() != i) {
                    ListRoot->setCurrentRow(i);
                    // Released before the reload, so that ListJingClick, called from ShowJingles,
                    // may write the new current title into SrJing.
                    busy_ = false;
                    ShowJingles();
                }
                break;
            }
        busy_ = false;
    });
    connect(SrJing, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (busy_ || text.isEmpty())
            return;
        // Moving the row below emits itemSelectionChanged and so runs ListJingClick. While busy_
        // is set it leaves SrJing alone; otherwise the first typed letter would be replaced by the
        // full title found.
        busy_ = true;
        for (int i = 0; i < static_cast<int>(Elements.size()); ++i)
            if (ListJing->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                if (ListJing->currentRow() != i) {
                    // The list allows several selected rows, so the old selection is dropped first
                    // and the found element ends up as the only one.
                    ListJing->clearSelection();
                    ListJing->setCurrentRow(i);
                }
                break;
            }
        busy_ = false;
    });
    connect(SBAdd, &QToolButton::clicked, this, &TF_Jingles::SBAddClick);
    connect(SBEdit, &QToolButton::clicked, this, &TF_Jingles::SBEditClick);
    connect(SBDel, &QToolButton::clicked, this, &TF_Jingles::SBDelClick);
    connect(SBSetMix, &QToolButton::clicked, this, &TF_Jingles::SBSetMixClick);
    for (QWidget* w : {static_cast<QWidget*>(SrRoot), static_cast<QWidget*>(ListRoot),
                       static_cast<QWidget*>(SrJing), static_cast<QWidget*>(EFilter),
                       static_cast<QWidget*>(ListJing)})
        w->installEventFilter(this);
    // Nothing is loaded yet, so this blanks the info lines and disables the buttons that need a
    // selection.
    ListJingClick();
}

void TF_Jingles::Init()
{
    // Drops a pending filter reload, because the full refresh below already uses the current
    // filter_.
    RefreshCountdown = 0;
    if (SBExport)
        SBExport->setVisible(OfficeSettings.ExportBTN);
    SBRefreshClick();
}

// Counts down one step for each call and stays idle at 0. The reload happens on reaching 1, and
// the next call brings the counter to rest at 0.
void TF_Jingles::Tick()
{
    if (RefreshCountdown <= 0)
        return;
    --RefreshCountdown;
    if (RefreshCountdown == 1)
        ShowJingles();
}

// Returns an empty string both for row 0 and when no row is current; ShowJingles passes it on to
// LoadElements as the group.
std::string TF_Jingles::CurrentGroup() const
{
    const int row = ListRoot->currentRow();
    return row > 0 ? ListRoot->item(row)->text().toStdString() : std::string();
}

void TF_Jingles::ShowRoot()
{
    // The group is remembered by name, since its row number can change when the groups are reread.
    // If the name is gone, row stays 0 and all groups are shown.
    const QString remembered =
        ListRoot->currentItem() ? ListRoot->currentItem()->text() : QString();
    const QSignalBlocker block(ListRoot);
    ListRoot->clear();
    ListRoot->addItem(AllGroups);
    for (const std::string& group : base_.LoadGroups())
        ListRoot->addItem(Q(group));
    int row = 0;
    for (int i = 0; i < ListRoot->count(); ++i)
        if (ListRoot->item(i)->text() == remembered) {
            row = i;
            break;
        }
    ListRoot->setCurrentRow(row);
    // The row for all groups is not counted: five groups make six rows and show 5.
    PanRoot->setText(Q("Всего: " + std::to_string(ListRoot->count() - 1)));
}

// Reloads the elements for the current group, filter_ and SortMode, and keeps the current row by
// its title. With equal titles the first one is taken, and when the title is no longer there, row
// 0.
void TF_Jingles::ShowJingles()
{
    const int current = ListJing->currentRow();
    // The bounds check keeps the placeholder text from being remembered as a title.
    const QString remembered = current >= 0 && current < static_cast<int>(Elements.size())
                                   ? ListJing->item(current)->text()
                                   : QString();
    // Stays disabled if the load brings nothing, so the placeholder row cannot be picked by the
    // user.
    ListJing->setEnabled(false);
    PanJing->setText("... Чтение базы ...");
    IdleStep();
    TElementList list = base_.LoadElements(CurrentGroup(), filter_, SortMode);
    Elements = std::move(list.Elements);
    EFilter->setStyleSheet(list.Hidden ? "background: yellow;" : "");
    {
        // Elements is already the new list while the rows are still being built. A selection
        // signal now would run ListJingClick, and SelectedElements would ask for rows that do not
        // exist yet.
        const QSignalBlocker block(ListJing);
        ListJing->clear();
        for (const TMediaFileRec& element : Elements) {
            auto* item = new QListWidgetItem(Q(element.Title.str()));
            item->setData(TimeRole, Q(DurationToText(3, std::max(PlayTime(element), 0.0))));
            item->setData(AutoMixRole, !element.Mix.NoAutoMix);
            ListJing->addItem(item);
        }
        PanJing->setText(Q("Всего: " + std::to_string(Elements.size()) + base_.Kind().CountWord));
        if (Elements.empty()) {
            ListJing->addItem(base_.Kind().EmptyRow);
        } else {
            ListJing->setEnabled(true);
            int row = 0;
            for (int i = 0; i < static_cast<int>(Elements.size()); ++i)
                if (ListJing->item(i)->text() == remembered) {
                    row = i;
                    break;
                }
            ListJing->setCurrentRow(row);
        }
    }
    // Called by hand because the signals were blocked during the rebuild.
    ListJingClick();
    // Disabling the list above takes the keyboard focus from it if it had it, so the rotation page
    // gives it back, but not while hidden or empty.
    if (base_.Kind().Rotation && ListJing->isEnabled() && isVisible())
        ListJing->setFocus();
}

void TF_Jingles::SBRefreshClick()
{
    ShowRoot();
    ShowJingles();
}

void TF_Jingles::ListRootClick()
{
    if (!busy_) {
        busy_ = true;
        SrRoot->setText(Q(CurrentGroup()));
        busy_ = false;
    }
    ShowJingles();
}

// Returns copies in row order, so callers can go on using them after a reload has replaced
// Elements. The loop runs over Elements, so a selected placeholder gives an empty result.
std::vector<TMediaFileRec> TF_Jingles::SelectedElements() const
{
    std::vector<TMediaFileRec> selected;
    for (int i = 0; i < static_cast<int>(Elements.size()); ++i)
        if (ListJing->item(i)->isSelected())
            selected.push_back(Elements[static_cast<size_t>(i)]);
    return selected;
}

// Brings everything beside the list into step with it. The search line and the info lines follow
// the current row, while the buttons follow the selection; with several rows selected these are
// different things.
void TF_Jingles::ListJingClick()
{
    ListJing->viewport()->update();
    const int row = ListJing->currentRow();
    if (!busy_) {
        busy_ = true;
        SrJing->setText(row >= 0 && row < static_cast<int>(Elements.size())
                            ? ListJing->item(row)->text()
                            : QString());
        busy_ = false;
    }
    const bool any = !SelectedElements().empty();
    // The last two pointers are null on the page without rotation.
    for (QToolButton* b : {SBEdit, SBDel, SBSetMix, SBRotate, SBExport})
        if (b)
            b->setEnabled(any);
    EchoFileParam();
}

void TF_Jingles::EFilterChange()
{
    // Stored at once, so a reload for another reason already uses it. Each further change starts
    // the countdown again, and the base is read once after a pause in typing rather than for each
    // letter.
    filter_ = TElementBase::CleanFilter(EFilter->text().toStdString());
    RefreshCountdown = FilterDelayTicks;
}

void TF_Jingles::SortClick(TElementSort mode)
{
    SortMode = mode;
    ShowJingles();
}

// Goes by the current row, not by the selection. On false the caller's record has been reset to an
// empty one.
bool TF_Jingles::GetSelectedJingle(TMediaFileRec& element) const
{
    element = TMediaFileRec{};
    const int row = ListJing->currentRow();
    if (row < 0 || row >= static_cast<int>(Elements.size()))
        return false;
    element = Elements[static_cast<size_t>(row)];
    return true;
}

// Looks for the path among the elements of all groups, ignoring case. It is compared with Path as
// the records hold it, not with the result of FullPath, so the caller must pass it in that form.
bool TF_Jingles::FindJingleInBase(const std::string& path)
{
    ListRoot->setCurrentRow(0);
    ShowJingles();
    const std::string wanted = AnsiUpperCase(path);
    int found = -1;
    {
        const QSignalBlocker block(ListJing);
        for (int i = 0; i < static_cast<int>(Elements.size()); ++i) {
            const bool match =
                AnsiUpperCase(Elements[static_cast<size_t>(i)].Path.view()) == wanted;
            ListJing->item(i)->setSelected(match);
            if (match) {
                found = i;
                // Moves only the current row and leaves the selection alone. A plain setCurrentRow
                // would select just this row and undo earlier matches; if several records share
                // the path, all stay selected and the last is current.
                ListJing->setCurrentRow(i, QItemSelectionModel::Current);
            }
        }
    }
    ListJing->viewport()->update();
    if (found < 0) {
        LibraryMessage("Файл в базе джинглов не найден");
        return false;
    }
    ListJingClick();
    return true;
}

void TF_Jingles::EchoFileParam()
{
    TMediaFileRec element;
    const bool any = GetSelectedJingle(element);
    LPath->setText(Q("Путь к файлу: " + (any ? element.Path.str() : std::string())));
    // For these elements the category is kept in the Artist field.
    LCat->setText(Q("Категория: " + (any ? element.Artist.str() : std::string())));
    LTime->setText(Q("Время звучания: " +
                     (any ? DurationToText(6, std::max(PlayTime(element), 0.0)) : std::string())));
}

void TF_Jingles::RunSmallPlay(int row)
{
    if (row < 0 || row >= static_cast<int>(Elements.size()))
        return;
    // Works on a copy, because the player needs the full path while Elements must keep the path as
    // the base gave it.
    TMediaFileRec element = Elements[static_cast<size_t>(row)];
    element.Path = base_.FullPath(element);
    PlaySmallPlayer(element);
}

void TF_Jingles::SBAddClick()
{
    ShowJingleCardForFiles(base_.Kind().Kind);
    SBRefreshClick();
}

void TF_Jingles::SBEditClick()
{
    ShowJingleCards(base_.Kind().Kind, SelectedElements());
    SBRefreshClick();
}

// Deletes the selected elements one by one. As long as the answer is mrYes the dialog comes up for
// each; mrCancel stops the loop, and any other answer deletes the rest without asking, with the
// mode and folder last set. With three elements answered mrYes and then such an answer, the third
// goes without a question.
void TF_Jingles::SBDelClick()
{
    TModalResult answer = mrYes;
    int mode = 0;
    std::string folder;
    for (const TMediaFileRec& element : SelectedElements()) {
        // An element in use is reported and passed over before the dialog, so it neither asks for
        // nor changes the answer.
        if (const std::string reason = base_.InUseMessage(element, Date()); !reason.empty()) {
            LibraryMessage(reason);
            continue;
        }
        if (answer == mrYes)
            answer = ShowOrgDeleteDialog(element, mode, folder);
        if (answer == mrCancel)
            break;
        if (const std::string failure = base_.DeleteElement(element, mode, folder);
            !failure.empty())
            LibraryMessage(failure);
    }
    SBRefreshClick();
}

void TF_Jingles::SBSetMixClick()
{
    const std::vector<TMediaFileRec> selected = SelectedElements();
    const TLibraryMixTools& tools = LibraryMixTools();
    // Both tools are tested before the dialog is called, so the user is not asked for settings
    // that could not be applied.
    if (selected.empty() || !tools.ShowGroupSetMix || !tools.ApplyGroupSetMix ||
        !tools.ShowGroupSetMix(base_.Kind().Kind))
        return;
    for (size_t n = 0; n < selected.size(); ++n) {
        TMediaFileRec element = selected[n];
        // Whole-number division: three elements show 33, 66 and 100.
        ShowProgress(element.Title.str(), static_cast<float>((n + 1) * 100 / selected.size()));
        // Two copies are kept apart: onDisk carries the full path for the sound work, and element
        // keeps the path of the base. Only the mix goes back, so the full path does not get into
        // the record that is written.
        TMediaFileRec onDisk = element;
        onDisk.Path = base_.FullPath(element);
        const TGroupSoundChange change = tools.ApplyGroupSetMix(onDisk);
        if (!change.Mix && !change.Level)
            continue;
        element.Mix = onDisk.Mix;
        base_.WriteSound(selected[n], element);
    }
    ShowProgress("", -1);
    // Rereads the elements only; the groups have not changed.
    ListRootClick();
}

void TF_Jingles::SBRotateClick()
{
    const std::vector<TMediaFileRec> selected = SelectedElements();
    if (selected.empty() ||
        !LibraryConfirm("Вы действительно собираетесь перемешать ротацию выделенных джинглов?"))
        return;
    base_.ShuffleRotation(selected, random_);
    LibraryMessage("Перемешивание выполнено!", mtInformation);
    // The new order shows at once when the list is sorted by rotation.
    ShowJingles();
}

void TF_Jingles::SBExportClick()
{
    const std::vector<TMediaFileRec> selected = SelectedElements();
    if (selected.empty() || !LibraryConfirm("Вывести данные по информации и разметке для " +
                                            std::to_string(selected.size()) + " файлов?"))
        return;
    for (TMediaFileRec element : selected) {
        // Artist holds the category here, so it is left out of the exported information. The loop
        // variable is a copy and the list is not touched.
        element.Artist.clear();
        SaveFileInfo(base_.Folder(), element);
    }
    LibraryMessage("Экспорт выполнен", mtInformation);
}

void TF_Jingles::ReplaceJingleGroup(const std::string& group)
{
    // Cleared before the question, so that the drag is over even when the user declines the move.
    DragSourceKind = 0;
    if (!LibraryConfirm(base_.Kind().MoveQuestion))
        return;
    base_.ReplaceGroup(SelectedElements(), group);
    SBRefreshClick();
}

// Handles F4 for the search lines and lists, and the mouse and drag events of the two viewports.
// Returning true keeps an event from its widget; false lets the list do its own work as well.
bool TF_Jingles::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        // With nothing selected the key does nothing, but it is still consumed.
        if (SBEdit->isEnabled())
            SBEditClick();
        return true;
    }
    if (watched == ListJing->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int row = ListJing->indexAt(mouse->pos()).row();
            // Clicks below the last element or on the placeholder neither play nor arm a drag.
            if (row < 0 || row >= static_cast<int>(Elements.size()))
                return false;
            if (mouse->button() == Qt::RightButton) {
                {
                    // Blocked so that the choice of whether ListJingClick runs is made below and
                    // not by the selection signal.
                    const QSignalBlocker block(ListJing);
                    ListJing->clearSelection();
                    ListJing->setCurrentRow(row);
                }
                // The bed page leaves its line and buttons as they were.
                if (base_.Kind().Rotation)
                    ListJingClick();
                RunSmallPlay(row);
                return true;
            }
            // A drag starts only when a later move reaches the limit kept by arm_. The press
            // itself goes on to the list, so normal selection still works.
            arm_.Arm(mouse->pos());
            return false;
        }
        if (event->type() == QEvent::MouseMove && arm_.Reached(*static_cast<QMouseEvent*>(event))) {
            StartSourceDrag(ListJing, base_.Kind().DragCode, Qt::CopyAction);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            arm_.Disarm();
            DragSourceKind = 0;
        }
        return false;
    }
    if (watched == ListRoot->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Only a drag with this page's own code is accepted, and only over a real group; row 0
            // and the empty space below, where the row is -1, refuse it.
            AnswerDrag(*drag, DragSourceOf(drag->mimeData()) == base_.Kind().DragCode &&
                                  ListRoot->indexAt(drag->position().toPoint()).row() > 0);
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const int row = ListRoot->indexAt(drop->position().toPoint()).row();
            // Dropping on the group already shown would move nothing, so it ends here without the
            // question.
            if (DragSourceOf(drop->mimeData()) != base_.Kind().DragCode || row <= 0 ||
                row == ListRoot->currentRow())
                return true;
            drop->acceptProposedAction();
            // The name is copied out of the item first, because the refresh after the move clears
            // ListRoot and deletes its items.
            ReplaceJingleGroup(ListRoot->item(row)->text().toStdString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
