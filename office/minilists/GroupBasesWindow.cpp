/*
 * Runs one dialog in two forms, the information-roll base and the four sting bases under tabs,
 * over a TGroupBase that holds the current group, subfolder and file list. A redraw runs
 * downwards: ViewCategory rebuilds the group grid and calls SGCategoryClick, which stores the
 * chosen name in Base.Group and redraws the files and elements, and these in turn enable the
 * buttons. Adding and deleting change the base first and then redraw this way. Row N of the file
 * and element grids stands for entry N - 1 of Base.Files and Elements, so a changed list needs its
 * grid refilled before rows are used.
 */
#include "office/minilists/GroupBasesWindow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "office/library/F_SmallPlayer.h"
#include "office/library/FrOrgCommands.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/mixing/FSetAutoGlean.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/ZM_Grids.h"
#include "shared/audio/MixShapes.h"
#include "shared/station/FRMessage.h"

namespace {

// The parent owns the button and deletes it, so the pointers kept by the dialog need no cleanup.
QPushButton* NewButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QLineEdit* NewSearch(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText("Поиск");
    return edit;
}

// The rows of the grid's selection below its header.
std::vector<int> SelectedRows(const TStringGrid& grid)
{
    // The selection may reach up into the header, so the first row is held at 1 or more: a
    // selection of rows 0 to 2 gives 1 and 2. An empty list still has a blank row 1, which callers
    // have to filter out themselves.
    const TGridRect r = grid.Selection();
    std::vector<int> rows;
    for (int row = std::max(r.Top, 1); row <= r.Bottom && row < grid.RowCount(); ++row)
        rows.push_back(row);
    return rows;
}

// The sting bases' tabs in the colours of their kinds: the chosen tab filled with a gradient
// of its colour, each other one with a bar of it along its lower edge.
class TBeatTabs : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // Replaces the tab bar's own painting completely, so the captions are drawn here as well. Tab
    // i takes the colour of BeatBaseKinds[i], which holds because the constructor adds the tabs in
    // that array's order.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        TCanvas canvas(painter);
        QFont bold = font();
        bold.setBold(true);
        bold.setPointSize(8);
        for (int i = 0; i < count() && i < static_cast<int>(BeatBaseKinds.size()); ++i) {
            const QRect r = tabRect(i);
            const TColor color = BeatBaseKinds[size_t(i)].Color;
            const bool selected = i == currentIndex();
            if (selected) {
                // QRect's right and bottom are the last pixels inside it, hence the + 1 for a
                // rectangle given by its outer edges: a tab 100 wide starting at 0 has right() 99
                // and is filled up to 100.
                FillGradient(canvas, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, color,
                             ScaleColor(color, 0.9));
            } else {
                // Both corners are included, so the bar is four pixels high, from two above the
                // tab's last row to one below it, and is inset by 20 at either side.
                const QRect bar(QPoint(r.left() + 20, r.bottom() - 2),
                                QPoint(r.right() - 20, r.bottom() + 1));
                painter.fillRect(bar, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
                painter.setPen(Qt::black);
                // A one-pixel outline drawn by drawRect reaches one pixel beyond the rectangle's
                // width and height; shrinking it by one keeps the frame on the bar.
                painter.drawRect(bar.adjusted(0, 0, -1, -1));
            }
            painter.setFont(bold);
            painter.setPen(palette().color(QPalette::WindowText));
            // The chosen caption sits two pixels higher and the others one lower, which makes the
            // chosen tab look raised and leaves room for the bar.
            painter.drawText(r.translated(0, selected ? -2 : 1), Qt::AlignCenter, tabText(i));
        }
    }
};

}  // namespace

// Builds the panes, connects the handlers, and loads the data last, since loading fills all three
// grids and sets the state of the buttons. The tab bar and the group deletion button are created
// for the sting bases only, so code shared by both forms must test for them or for the form.
TFr_InfoBeats::TFr_InfoBeats(bool stings, QWidget* parent)
    : QDialog(parent), Base(stings ? BeatBaseKinds[0] : InfoRollBaseKind)
{
    // The object name is also passed to LanguageText in EditElement, so it serves as a lookup key
    // and not just as a label for the widget.
    setObjectName(stings ? "BeatForm" : "Fr_InfoBeats");
    setWindowTitle(stings ? "Отбивки и добивки рекламных блоков" : "База инфороликов (программ)");
    resize(1000, 560);
    auto* layout = new QVBoxLayout(this);
    if (stings) {
        PC1 = new TBeatTabs(this);
        PC1->setObjectName("PC1");
        PC1->setExpanding(true);
        for (const TGroupBaseKind& kind : BeatBaseKinds)
            PC1->addTab(kind.Caption);
        layout->addWidget(PC1);
    }
    auto* panes = new QHBoxLayout;
    layout->addLayout(panes, 1);

    auto* groups = new QVBoxLayout;
    SGCategory = NewMinilistGrid(this, "SGCategory", {"Группа", "Кол-во"});
    E_FndCat = NewSearch(this, "E_FndCat");
    groups->addWidget(E_FndCat);
    groups->addWidget(SGCategory, 1);
    auto* groupButtons = new QHBoxLayout;
    SBAddGroup = NewButton(this, "SBAddGroup", "Добавить группу");
    groupButtons->addWidget(SBAddGroup);
    if (stings) {
        SBDelGroup = NewButton(this, "SBDelGroup", "Удалить группу");
        groupButtons->addWidget(SBDelGroup);
    }
    groups->addLayout(groupButtons);
    panes->addLayout(groups, 1);

    auto* beats = new QVBoxLayout;
    ListBeats = NewMinilistGrid(this, "ListBeats", {"Наименование ролика", "Время"});
    // Range selection is what lets SelectedNames return several elements for deletion, export or a
    // common sound change. The group grid goes without it because there is a single current group.
    ListBeats->SetOptions(ListBeats->Options() | goRangeSelect);
    E_FndBeat = NewSearch(this, "E_FndBeat");
    beats->addWidget(E_FndBeat);
    beats->addWidget(ListBeats, 1);
    auto* beatButtons = new QHBoxLayout;
    SBAdd = NewButton(this, "SBAdd", "Добавить в группу");
    SBEdit = NewButton(this, "SBEdit", "Настроить звучание");
    SBDel = NewButton(this, "SBDel", "Удалить из группы");
    SBExport = NewButton(this, "SBExport", "Экспорт");
    SBExport->setVisible(OfficeSettings.ExportBTN);
    beatButtons->addWidget(SBAdd, 33);
    beatButtons->addWidget(SBEdit, 34);
    beatButtons->addWidget(SBDel, 33);
    beatButtons->addWidget(SBExport);
    beats->addLayout(beatButtons);
    panes->addLayout(beats, 2);

    auto* files = new QVBoxLayout;
    auto* path = new QHBoxLayout;
    DEPath = new QLineEdit(this);
    DEPath->setObjectName("DEPath");
    DEPath->setReadOnly(true);
    SBPath = NewButton(this, "SBPath", "...");
    SBUpDown = NewButton(this, "SBUpDown", ">>");
    path->addWidget(DEPath, 1);
    path->addWidget(SBPath);
    path->addWidget(SBUpDown);
    files->addLayout(path);
    E_FndRoll = NewSearch(this, "E_FndRoll");
    files->addWidget(E_FndRoll);
    ListRoll = NewMinilistGrid(this, "ListRoll", {"Путь к файлу", "Дата", "Группа"});
    ListRoll->SetOptions(ListRoll->Options() | goRangeSelect);
    files->addWidget(ListRoll, 1);
    panes->addLayout(files, 3);

    // These signals serve the user's own selection. The refill methods block them and call the
    // same handlers directly once the grid is complete.
    connect(SGCategory, &TStringGrid::SelectionChanged, this, [this] { SGCategoryClick(); });
    connect(ListBeats, &TStringGrid::SelectionChanged, this, [this] { ListBeatsClick(); });
    connect(ListRoll, &TStringGrid::SelectionChanged, this, [this] { ListRollClick(); });
    connect(ListRoll, &TStringGrid::CellDoubleClicked, this, [this] { SBAddClick(); });
    connect(SBAdd, &QPushButton::clicked, this, [this] { SBAddClick(); });
    connect(SBAddGroup, &QPushButton::clicked, this, [this] { SBAddGroupClick(); });
    connect(SBDel, &QPushButton::clicked, this, [this] { SBDelClick(); });
    connect(SBEdit, &QPushButton::clicked, this, [this] { SBEditClick(); });
    connect(SBExport, &QPushButton::clicked, this, [this] { SBExportClick(); });
    connect(SBUpDown, &QPushButton::clicked, this, [this] { SBUpDownClick(); });
    connect(SBPath, &QPushButton::clicked, this, [this] {
        // The folder dialog opens at the current subfolder. Cancelling returns an empty string and
        // changes nothing; a chosen folder is turned into its stored form, which ChooseSubFolder
        // expects.
        const QString start =
            QString::fromStdString(ResolveStoredPath(Base.Folder + Base.SubFolder).string());
        const QString folder = QFileDialog::getExistingDirectory(this, windowTitle(), start);
        if (!folder.isEmpty())
            ChooseFolder(ToStoredPath(folder.toStdString()));
    });
    // The search boxes select the first row that starts with the text; a group found is
    // selected with its elements.
    connect(E_FndCat, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Clearing the box leaves the selection where it is. For a found group the click handler
        // is called here, so that Base.Group and the two other lists follow the new row.
        if (!text.isEmpty() && GridFindPrefix(text.toStdString(), *SGCategory, 0))
            SGCategoryClick();
    });
    connect(E_FndBeat, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            GridFindPrefix(text.toStdString(), *ListBeats, 0);
    });
    connect(E_FndRoll, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            GridFindPrefix(text.toStdString(), *ListRoll, 0);
    });
    // The filter goes on the viewports, where the mouse events of the cells arrive, and is
    // installed once all three grids exist, because a resize of one lays out the columns of all.
    for (TStringGrid* grid : {SGCategory, ListBeats, ListRoll})
        grid->viewport()->installEventFilter(this);
    ListBeats->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState) {
        if (row == 0)
            GridDrawSortHeader(*ListBeats, col, rect, {beatSort_, beatDescending_}, 0.8, 0, 2);
    };
    // The header shows the sort mark. The bounds check below matters for an empty list, whose
    // blank row 1 has no entry in Base.Files.
    ListRoll->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        if (row == 0) {
            GridDrawSortHeader(*ListRoll, col, rect, {fileSort_, fileDescending_}, 0.8, 0, 2);
            return;
        }
        // Only the group column tells the file's group by its colour.
        if (col != 2 || row - 1 >= static_cast<int>(Base.Files.size()))
            return;
        const TBaseCellPaint paint =
            Base.GroupCellPaint(Base.Files[size_t(row - 1)], (state & gdSelected) != 0);
        if (!paint.Plain)
            GridDrawCellText(*ListRoll, col, row, rect, paint.Background, paint.Text,
                             paint.Gradient, 0, 2);
    };
    Base.OnProgress = ShowProgress;
    if (stings) {
        // Connected after the tabs were added, so adding the first one, which makes it current,
        // does not start a load. The first load is therefore called by hand.
        connect(PC1, &QTabBar::currentChanged, this, [this] { PC1Change(); });
        PC1Change();
    } else {
        // Rows without a group must get their default one before the groups are read, otherwise
        // those elements would be missing from the lists built next.
        Base.FixMissGroup();
        FilesLoad();
        ViewCategory();
    }
}

// Scans the disk and shows the result under one progress display. The empty text at 90 keeps the
// caption already shown, and the negative percentage closes the display.
void TFr_InfoBeats::FilesLoad()
{
    ShowProgress("Составление списка файлов", 0);
    Base.ScanFiles();
    ShowProgress("", 90);
    ShowFiles();
    ShowProgress("", -1);
}

// Loads the base of the chosen tab. SetKind comes first because it sets the folder that ScanFiles
// reads; the file grid is redrawn through ViewCategory. A tab index of -1, meaning no current tab,
// falls back to the first base.
void TFr_InfoBeats::PC1Change()
{
    Base.SetKind(BeatBaseKinds[size_t(std::max(PC1->currentIndex(), 0))]);
    Base.ScanFiles();
    ViewCategory();
}

// Rebuilds the group grid and keeps the current group selected by its name. When that name is no
// longer listed, as after its last element was deleted, row 1 becomes current.
void TFr_InfoBeats::ViewCategory()
{
    const std::vector<TBaseGroup> groups = Base.Groups();
    // Without the block, refilling the grid could run SGCategoryClick halfway and overwrite
    // Base.Group before the loop has compared the names with it.
    const QSignalBlocker block(SGCategory);
    GridClear(*SGCategory);
    // One header row plus at least one data row: no groups give 2 rows, three groups give 4.
    // SetRow always has a row below the header to go to.
    SGCategory->SetRowCount(std::max<int>(static_cast<int>(groups.size()), 1) + 1);
    int selected = 1;
    for (size_t i = 0; i < groups.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        SGCategory->SetCells(0, row, groups[i].Name);
        SGCategory->SetCells(1, row, std::to_string(groups[i].Count));
        if (groups[i].Name == Base.Group)
            selected = row;
    }
    SGCategory->SetRow(selected);
    // The blocked signal did not run the handler, so it is called here. With no groups it reads
    // the blank row and leaves Base.Group empty, which disables adding to a group.
    SGCategoryClick();
}

// Makes the selected row's group the current one. Base.Group has to be set before the redraws, as
// both the marking of files and the list of elements depend on it.
void TFr_InfoBeats::SGCategoryClick()
{
    const int row = SGCategory->Row();
    if (row < 1)
        return;
    Base.Group = SGCategory->Cells(0, row);
    // The button is null in the information-roll form.
    if (SBDelGroup)
        SBDelGroup->setEnabled(!Base.Group.empty());
    ShowFiles();
    ShowElements();
}

// Reads the current group's elements in the chosen order and refills their grid. Elements is kept
// as a member because SBDelClick compares its size with the selection to recognise a whole group.
void TFr_InfoBeats::ShowElements()
{
    Elements = Base.Elements(beatSort_, beatDescending_);
    const QSignalBlocker block(ListBeats);
    GridClear(*ListBeats);
    ListBeats->SetRowCount(std::max<int>(static_cast<int>(Elements.size()), 1) + 1);
    for (size_t i = 0; i < Elements.size(); ++i) {
        ListBeats->SetCells(0, static_cast<int>(i) + 1, Elements[i].Name);
        ListBeats->SetCells(1, static_cast<int>(i) + 1, DayTimeToText(6, Elements[i].NetLength));
    }
    ListBeats->SetRow(1);
    ListBeatsClick();
    // Whether files can be added depends on the current group too, so the file buttons are
    // refreshed along with the element buttons.
    ListRollClick();
}

// Refills the file grid from Base.Files without reading the disk. It also sets the subfolder text,
// the columns and the caption of the width button, so a change to any of these can be shown by
// calling it.
void TFr_InfoBeats::ShowFiles()
{
    DEPath->setText(QString::fromStdString(Base.SubFolder));
    // Groups are assigned before sorting because the list may be sorted by the group column; the
    // other way round it would be ordered by outdated groups.
    Base.AssignGroups();
    Base.SortFiles(fileSort_, fileDescending_);
    const QSignalBlocker block(ListRoll);
    // Read before the refill, since the row is kept by number and not by file. If row 10 was
    // selected and four files remain, the clamp gives 4; an empty list gives 1.
    const int row = ListRoll->Row();
    GridClear(*ListRoll);
    ListRoll->SetRowCount(std::max<int>(static_cast<int>(Base.Files.size()), 1) + 1);
    for (size_t i = 0; i < Base.Files.size(); ++i) {
        const TBaseFile& file = Base.Files[i];
        const int r = static_cast<int>(i) + 1;
        ListRoll->SetCells(0, r, file.Path);
        ListRoll->SetCells(1, r, file.Date > 0 ? FormatDateTime("hh:nn  dd.mm.yy", file.Date) : "");
        ListRoll->SetCells(2, r, file.Group);
    }
    ListRoll->SetRow(std::clamp(row, 1, ListRoll->RowCount() - 1));
    LayoutColumns();
    SBUpDown->setText(wide_ ? ">>" : "<<");
    ListRollClick();
}

// Returns the paths relative to the base folder, subfolder included, which is the form AddFiles
// takes. The bounds check drops the blank row of an empty list.
std::vector<std::string> TFr_InfoBeats::SelectedFiles() const
{
    std::vector<std::string> paths;
    for (int row : SelectedRows(*ListRoll))
        if (row - 1 < static_cast<int>(Base.Files.size()))
            paths.push_back(Base.RelativePath(Base.Files[size_t(row - 1)]));
    return paths;
}

// Takes the names from the cells and skips blank ones, so an empty group gives an empty result
// even though its row 1 is selected.
std::vector<std::string> TFr_InfoBeats::SelectedNames() const
{
    std::vector<std::string> names;
    for (int row : SelectedRows(*ListBeats))
        if (const std::string name = ListBeats->Cells(0, row); !name.empty())
            names.push_back(name);
    return names;
}

// Adding to a group needs both a current group and a selected file. A new group needs only a file
// in the list here, as SBAddGroupClick checks the selection itself and tells the user.
void TFr_InfoBeats::ListRollClick()
{
    const bool file = !SelectedFiles().empty();
    SBAdd->setEnabled(!Base.Group.empty() && file);
    SBAddGroup->setEnabled(!Base.Files.empty());
}

void TFr_InfoBeats::ListBeatsClick()
{
    const bool element = !ListBeats->Cells(0, std::max(ListBeats->Row(), 1)).empty();
    SBEdit->setEnabled(element);
    SBDel->setEnabled(element);
    SBExport->setEnabled(element);
}

// Adds the selected files to Base.Group, which the caller must have set; with no files or no group
// it does nothing. Several files bring up the question about automatic sound, a single one goes
// straight to the fade editor after it is added.
void TFr_InfoBeats::AddSelectedFiles()
{
    const std::vector<std::string> paths = SelectedFiles();
    if (paths.empty() || Base.Group.empty())
        return;
    TMixShape shape;
    // Null means that no automatic choice is made and AddFiles uses side-cars or defaults.
    // Otherwise it points to the local shape, which lives until the call returns.
    const TMixShape* automatic = nullptr;
    if (paths.size() > 1) {
        const TModalResult answer =
            MinilistMessage("Произвести автоподбор звучания файлов?", mtConfirmation,
                            Stings() ? mbYesNoCancel : mbYesNo);
        // Anything but a plain yes or no, such as Cancel, adds nothing at all, while No still adds
        // the files without the automatic choice.
        if (answer != mrYes && answer != mrNo)
            return;
        if (answer == mrYes) {
            if (!ShowAutoGleanTemplate(Base.Kind().DefaultType, shape))
                return;
            automatic = &shape;
        }
    }
    const TBaseAddResult result = Base.AddFiles(paths, automatic);
    if (!result.Error.empty())
        MinilistMessage(result.Error, mtError, mbOKOnly);
    // One file added: its sound is set right away.
    if (paths.size() == 1 && result.Added == 1 && result.Last.Mix.Length > 0)
        EditElement(result.Last.Title.str());
}

void TFr_InfoBeats::SBAddClick()
{
    // A double click on the file list also comes here without going through the button, so the
    // button's state is checked as the condition for adding.
    if (!SBAdd->isEnabled())
        return;
    // Adding changes the files' groups and can reorder a list sorted by group. The path is
    // remembered beforehand and searched for after the redraw, and ViewCategory then keeps that
    // row by its number.
    const std::string selected = ListRoll->Cells(0, std::max(ListRoll->Row(), 1));
    AddSelectedFiles();
    ShowFiles();
    if (!selected.empty())
        GridFindPrefix(selected, *ListRoll, 0);
    ViewCategory();
}

// Creates a group by adding the selected files under its name; there is no separate record of an
// empty group. If the user cancels the adding, the name does not appear in the list and
// ViewCategory selects another group.
void TFr_InfoBeats::SBAddGroupClick()
{
    if (SelectedFiles().empty()) {
        MinilistMessage("Выберите ролик для новой группы", mtWarning, mbOKOnly);
        return;
    }
    const std::string name = InputTextDialog("", "Введите название новой группы", 40);
    if (name.empty())
        return;
    for (const TBaseGroup& group : Base.Groups())
        if (AnsiUpperCase(group.Name) == AnsiUpperCase(name)) {
            MinilistMessage("Группа " + name + " уже существует", mtError, mbOKOnly);
            return;
        }
    // Saved before the switch because AddFiles writes to the current group, and because editing a
    // single added file runs ViewCategory, which sets Base.Group again.
    const std::string before = Base.Group;
    Base.Group = name;
    AddSelectedFiles();
    // The information-roll base shows the new group, the sting bases the one before.
    if (Stings())
        Base.Group = before;
    ShowFiles();
    ViewCategory();
}

// The sting bases ask once and delete the whole selection in one call. The information rolls are
// handled one by one, since each may be held by a schedule or a minilist.
void TFr_InfoBeats::SBDelClick()
{
    const std::vector<std::string> names = SelectedNames();
    if (names.empty())
        return;
    if (Stings()) {
        // Selecting all of a group's elements, say 5 of 5, counts as deleting the group, which has
        // its own use check and question and redraws the lists itself.
        if (names.size() == Elements.size()) {
            SBDelGroupClick();
            return;
        }
        const std::string question =
            names.size() == 1 ? "Вы действительно хотите удалить " + names[0] + " из группы?"
                              : "Вы действительно хотите удалить " + std::to_string(names.size()) +
                                    " элемента(ов) из группы?";
        if (MinilistMessage(question, mtConfirmation, mbYesNo) != mrYes)
            return;
        Base.DeleteElements(names);
    } else {
        bool all = false;
        for (const std::string& name : names) {
            // The use check stands before the test of "all", so a roll still in use is kept even
            // after Yes to All; the loop then goes on with the next name.
            if (const std::string warning = Base.RollUseWarning(name); !warning.empty()) {
                MinilistMessage(warning, mtWarning, mbOKOnly);
                continue;
            }
            if (!all) {
                const TModalResult answer =
                    MinilistMessage("Вы действительно хотите удалить " + name + " из группы?",
                                    mtConfirmation, mbYesNoCancel | ButtonBit(mbYesToAll));
                if (answer == mrCancel)
                    break;
                if (answer == mrNo)
                    continue;
                all = answer == mrYesToAll;
            }
            Base.DeleteElements({name});
        }
    }
    ShowFiles();
    ViewCategory();
}

// Deletes the current group unless an advertising block template names it; that is checked before
// the user is asked.
void TFr_InfoBeats::SBDelGroupClick()
{
    if (Base.Group.empty())
        return;
    if (const std::string warning = Base.GroupUseWarning(); !warning.empty()) {
        MinilistMessage(warning, mtWarning, mbOKOnly);
        return;
    }
    if (MinilistMessage("Вы действительно хотите удалить группу " + Base.Group + " ?",
                        mtConfirmation, mbYesNo) != mrYes)
        return;
    Base.DeleteGroup();
    ShowFiles();
    // Base.Group still holds the deleted name at this point. ViewCategory does not find it among
    // the groups and moves to the first row.
    ViewCategory();
}

// Opens the fade editor for an element of the current group and writes it back when the editor
// reports acceptance. The name is looked up in Base.Group, so the group must not change between
// choosing the name and calling this.
void TFr_InfoBeats::EditElement(const std::string& name)
{
    TMediaFileRec element;
    if (!Base.ReadElement(name, element)) {
        MinilistMessage(
            LanguageText(objectName().toStdString(), "Dialog.NotFound", "Error locate on database"),
            mtError, mbOKOnly);
        return;
    }
    // The fade editor needs the file's sound: a roll whose file is gone says so instead.
    if (const std::string missing = TGroupBase::MissingFile(element); !missing.empty()) {
        MinilistMessage(missing, mtError, mbOKOnly);
        return;
    }
    // The editor is a hook that may be unset; then nothing is edited or written.
    const auto& edit = LibraryMixTools().EditMixModal;
    if (edit && edit(element, true, true))
        Base.WriteElement(element);
    // The net length depends on the edited fades, so the element list is read again.
    ViewCategory();
}

// One selected element opens the fade editor; several share one settings dialog whose choices are
// then applied to them in turn.
void TFr_InfoBeats::SBEditClick()
{
    const std::vector<std::string> names = SelectedNames();
    if (names.size() == 1) {
        EditElement(names[0]);
        return;
    }
    // The dialog is the last term of the condition, so it appears only when there are names and
    // both hooks are set. Declining it ends the method.
    const TLibraryMixTools& tools = LibraryMixTools();
    if (names.empty() || !tools.ShowGroupSetMix || !tools.ApplyGroupSetMix ||
        !tools.ShowGroupSetMix(Base.Kind().DefaultType))
        return;
    Base.ApplySound(names, [&tools](TMediaFileRec& element) {
        const TGroupSoundChange change = tools.ApplyGroupSetMix(element);
        // True tells ApplySound to write the element back, so one with neither fades nor level
        // changed keeps its row untouched.
        return change.Mix || change.Level;
    });
    ViewCategory();
}

void TFr_InfoBeats::SBExportClick()
{
    const std::vector<std::string> names = SelectedNames();
    if (names.empty())
        return;
    if (MinilistMessage("Вывести данные по информации и разметке для " +
                            std::to_string(SelectedRows(*ListBeats).size()) + " файлов?",
                        mtConfirmation, mbYesNo) != mrYes)
        return;
    Base.ExportSideCars(names);
    MinilistMessage("Экспорт выполнен", mtInformation, mbOKOnly);
}

// Gives the first column of each grid the width its fixed columns leave, less 4 pixels, but at
// least 60: the group grid subtracts 52 + 4 and the element grid 60 + 4.
void TFr_InfoBeats::LayoutColumns()
{
    SGCategory->SetColWidths(1, 52);  // "Кол-во" whole
    SGCategory->SetColWidths(0, std::max(SGCategory->ClientWidth() - 56, 60));
    ListBeats->SetColWidths(1, 60);
    ListBeats->SetColWidths(0, std::max(ListBeats->ClientWidth() - 64, 60));
    // Wide: date and group shown beside the path; narrow: the path alone.
    const int width = ListRoll->ClientWidth();
    // Hidden columns get width 0 instead of being removed, so column numbers stay valid for
    // sorting and drawing. Wide subtracts 108 + 110 + 4 = 222: a client width of 500 leaves 278
    // for the path, against 496 when narrow.
    ListRoll->SetColWidths(1, wide_ ? 108 : 0);  // "hh:nn  dd.mm.yy" whole
    ListRoll->SetColWidths(2, wide_ ? 110 : 0);
    ListRoll->SetColWidths(0, std::max(wide_ ? width - 222 : width - 4, 60));
}

// ShowFiles applies the new widths and changes the button's caption, so flipping the flag is
// enough.
void TFr_InfoBeats::SBUpDownClick()
{
    wide_ = !wide_;
    ShowFiles();
}

// Takes a folder in stored form. One outside the base folder gives an error text and leaves the
// subfolder and the list as they were.
void TFr_InfoBeats::ChooseFolder(const std::string& chosen)
{
    if (const std::string error = Base.ChooseSubFolder(chosen); !error.empty()) {
        MinilistMessage(error, mtError, mbOKOnly);
        return;
    }
    ShowFiles();
}

// Pre-listens to a file straight from the disk, whether or not it is in a group. The row comes
// from a mouse position, so the header, the area outside the cells and the blank row of an empty
// list are refused.
void TFr_InfoBeats::PlayFile(int row)
{
    if (row < 1 || row - 1 >= static_cast<int>(Base.Files.size()))
        return;
    ListRoll->SetRow(row);
    const TBaseFile& file = Base.Files[size_t(row - 1)];
    TMediaFileRec element;
    // Folder has no trailing backslash and the subfolder begins with one, so plain joining gives a
    // correct path.
    element.Path = ResolveStoredPath(Base.Folder + Base.RelativePath(file)).string();
    element.Kind = Base.Kind().Kind;
    if (Stings()) {
        // Drops folders and extension: "SPOTS\OPEN.MP3" becomes "OPEN". A path without a backslash
        // is used from its start, as npos + 1 is 0, and a name without a dot stays whole.
        std::string title = file.Path.substr(file.Path.find_last_of('\\') + 1);
        element.Title = title.substr(0, title.rfind('.'));
        element.Artist = UnderstandKey(Base.Kind().Kind);
    } else {
        element.Title = file.Path;
        element.Artist = "Информационный ролик";
    }
    PlaySmallPlayer(element);
}

// Pre-listens to a stored element, read from the base with its own sound settings, unlike
// PlayFile, which fills in just path, kind and titles. A row outside the list or a blank one is
// ignored.
void TFr_InfoBeats::PlayElement(int row)
{
    const std::string name = row >= 1 ? ListBeats->Cells(0, row) : "";
    TMediaFileRec element;
    if (name.empty() || !Base.ReadElement(name, element))
        return;
    ListBeats->SetRow(row);
    if (const std::string missing = TGroupBase::MissingFile(element); !missing.empty()) {
        MinilistMessage(missing, mtError, mbOKOnly);
        return;
    }
    // Replaces the artist in this local copy for the player's display; nothing is written back.
    element.Artist = Stings() ? UnderstandKey(Base.Kind().Kind) : Base.Group;
    PlaySmallPlayer(element);
}

// The same column again reverses the direction, while another column keeps the direction in force.
// The references select the pair of fields belonging to the grid, and the redraw sorts by them.
void TFr_InfoBeats::SortBy(TStringGrid& grid, int column)
{
    int& sort = &grid == ListBeats ? beatSort_ : fileSort_;
    bool& descending = &grid == ListBeats ? beatDescending_ : fileDescending_;
    if (sort == column)
        descending = !descending;
    sort = column;
    if (&grid == ListBeats)
        ShowElements();
    else
        ShowFiles();
}

// Handles sorting by header clicks and pre-listening by right click for the element and file
// grids. Presses on the group grid leave the pointer null and pass through unchanged.
bool TFr_InfoBeats::eventFilter(QObject* watched, QEvent* event)
{
    // The grids get their sizes after the window's: their columns follow them.
    if (event->type() == QEvent::Resize)
        LayoutColumns();
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        TStringGrid* grid = watched == ListBeats->viewport()  ? ListBeats
                            : watched == ListRoll->viewport() ? ListRoll
                                                              : nullptr;
        if (grid) {
            int col = -1;
            int row = -1;
            grid->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
            if (mouse->button() == Qt::LeftButton && row == 0 && col >= 0) {
                SortBy(*grid, col);
                // Returning true keeps the press from the grid, so a header click does not also
                // move the selection. A left press on a data row falls through and selects as
                // usual.
                return true;
            }
            if (mouse->button() == Qt::RightButton) {
                if (grid == ListRoll)
                    PlayFile(row);
                else
                    PlayElement(row);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Delete removes elements only in the information-roll form and only with the focus in the element
// grid, so the key does nothing of the kind from the file list. Other keys keep the dialog's usual
// behaviour.
void TFr_InfoBeats::keyPressEvent(QKeyEvent* event)
{
    if (!Stings() && event->key() == Qt::Key_Delete && ListBeats->hasFocus()) {
        SBDelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window lives on the stack for the modal run, so every opening reads the base and the disk
// afresh.
void ShowInfoRollBase()
{
    TFr_InfoBeats window(false);
    Dialogs().RunModal(window);
}

void ShowBeatBases()
{
    TFr_InfoBeats window(true);
    Dialogs().RunModal(window);
}
