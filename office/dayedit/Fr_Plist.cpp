/*
 * Carries a day's playlist from choosing the date, through generating or importing, editing,
 * checking and printing, to acceptance. Day holds the current date, the shown hour and the change
 * flag; the frame turns clicks into calls on it and redraws from it. Day reports back through
 * OnStateChange, which sets the accept step and the date fields. SetButtons sets what a kind of
 * day allows and SetViewGradient marks the next step. Other windows reach the frame through
 * WorkbenchLink, filled in Init and emptied in FormClose. The order is constructor, Init, Run, and
 * FormClose at the end.
 */
#include "office/dayedit/Fr_Plist.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <set>

#include "office/dayedit/DayPrint.h"
#include "office/dayedit/FListError.h"
#include "office/dayedit/FR_PGPList.h"
#include "office/dayedit/Fr_ImportPG.h"
#include "office/dayedit/Fr_PlistAccept.h"
#include "office/dayedit/Fr_PlistCheck.h"
#include "office/dayedit/Fr_PlistDrop.h"
#include "office/dayedit/Fr_PlistGrid.h"
#include "office/dayedit/MixWindow.h"
#include "office/dayedit/StepCaption.h"
#include "office/dayedit/fPlayList_Sumarry.h"
#include "office/library/FOrgPlist.h"
#include "office/library/FR_Pocket.h"
#include "office/library/F_SmallPlayer.h"
#include "office/library/FrOrg.h"
#include "office/remote/Fr_Remote.h"
#include "office/reports/ReportOutput.h"
#include "office/rotation/FPlayListView.h"
#include "office/rotation/FPlayListViewWindow.h"
#include "office/rotation/FrAnalyze.h"
#include "office/rotation/FrAnalyzeWindow.h"
#include "office/rotation/Fr_ChartWindow.h"
#include "office/rotation/Fr_ClipHourWindow.h"
#include "office/rotation/Fr_History.h"
#include "office/rotation/PlayListerWindow.h"
#include "office/rotation/PlayLister_Types.h"
#include "office/shell/FDialog.h"
#include "office/shell/MediaElements.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/TypedEdit.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/WholeCaption.h"
#include "shared/ZMSetIni.h"
#include "shared/editors/F_ZM3Tracker.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"
#include "shared/station/StationCodes.h"

namespace {

// Indexed by the step enum below. The first caption is a starting text: ViewExistsLists replaces
// it with one that names the date.
const char* const kStepCaptions[6] = {
    "1. Выбрать следующие сутки",  "2. Набрать плейлист на сутки",  "3. Редактировать текущий лист",
    "4. Проверить наличие файлов", "5. Печать суточного плейлиста", "6. Принять плейлист"};
// These values index Steps, StepHeaders and the captions, so their order is the order on the page.
// SetViewGradient counts from 1 instead: stEdit is 2 here and is highlighted by 3.
enum { stNext, stGenerate, stEdit, stCheck, stPrint, stAccept };

TModalResult Message(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return DataBaseMessage(text, type, buttons);
}
bool Ask(const std::string& text) { return Message(text, mtConfirmation, mbYesNo) == mrYes; }

void Progress(const std::string& text, int percent) { ShowProgress(text, static_cast<float>(percent)); }
void CloseProgress() { ShowProgress("", -1); }

// The station ini around one use.
template <typename Use>
auto WithStationIni(Use use)
{
    // Closer shuts the ini when the function is left, also by an exception. The result of use is
    // built before that, so a value read from the ini may be returned. Without a configured
    // section name, Settings is used.
    OpenStationIni();
    struct Closer {
        ~Closer() { CloseStationIni(); }
    } closer;
    return use(*ZMIni.StationIni, ZMIni.SettingsSection.empty() ? std::string("Settings") : ZMIni.SettingsSection);
}

std::string ColorSheet(TColor background, TColor text)
{
    // QColor::name gives the #rrggbb form that a style sheet takes; RGB(240, 240, 240) becomes
    // #f0f0f0.
    const QColor b = ToQColor(background), t = ToQColor(text);
    return "QPushButton { background: " + b.name().toStdString() + "; color: " + t.name().toStdString() +
           "; font-weight: bold; border: 1px solid gray; }";
}

// The office's settings the transition editor works with.
TTransitionSettings TransitionSettings()
{
    // Built anew for each opening of the editor, so a changed office setting takes effect at the
    // next one.
    return ProgramTransitionSettings(OfficeSettings.Liner, OfficeSettings.MuffleLiner,
                                     OfficeSettings.MuffleVoice, "Office");
}

}  // namespace

// Pages 0 and 1 are addressed by number all over this frame, so the lists page and the editor page
// have to be added first and in this order. The page signal is connected after the pages are in,
// so adding them does not run PCLFrChange on a frame that is half built.
TPListFrame::TPListFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName("PListFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PCLFr = new QTabWidget(this);
    layout->addWidget(PCLFr);
    BuildListsPage();
    BuildEditorPage();
    BuildRemotePage();
    TabChart = new QWidget;
    auto* chartPage = new QVBoxLayout(TabChart);
    chartPage->setContentsMargins(0, 0, 0, 0);
    F_Chart1 = new TF_Chart(TabChart);
    chartPage->addWidget(F_Chart1);
    PCLFr->addTab(TabChart, "Чарты");
    connect(PCLFr, &QTabWidget::currentChanged, this, [this] { PCLFrChange(); });
    Day.OnStateChange = [this] { OnDayState(); };
}

TPListFrame::~TPListFrame()
{
    // Also when the library window failed to open after its workbench was made: nothing may
    // call into a workbench that is gone.
    WorkbenchLink() = {};
    SetPocketSource(DragHourGrid, {});
}

void TPListFrame::BuildListsPage()
{
    TabLists = new QWidget;
    PCLFr->addTab(TabLists, "Плейлисты");
    auto* row = new QHBoxLayout(TabLists);

    auto* left = new QVBoxLayout;
    SGExists = new TStringGrid(TabLists);
    SGExists->SetColCount(1);
    SGExists->SetFixedCols(0);
    SGExists->SetRowCount(2);
    SGExists->SetColWidths(0, 160);
    SGExists->setToolTip("Для редактирования плейлиста выберите\nдату двойным щелчком мыши");
    // As wide as its dates need: the steps beside it take the rest of the page.
    SGExists->setFixedWidth(180);
    // The date column is fitted to the grid's client width from eventFilter, which needs the
    // viewport's resize events.
    SGExists->viewport()->installEventFilter(this);
    connect(SGExists, &TStringGrid::CellDoubleClicked, this, [this] { SGExistsClick(); });
    left->addWidget(SGExists, 1);
    SBDelDay = new QPushButton("Удалить сутки");
    connect(SBDelDay, &QPushButton::clicked, this, [this] { SBDelDayClick(); });
    left->addWidget(SBDelDay);
    auto* history = new QPushButton("История листов");
    history->setToolTip("Показать историю плейлистов");
    // The history gets the number of days to keep before its window opens, so a limit just changed
    // in the box counts at once.
    connect(history, &QPushButton::clicked, this, [this] {
        ClearStory(RSStory->value());
        TFrm_History window;
        Dialogs().RunModal(window);
    });
    left->addWidget(history);
    SBClipHour = new QPushButton("Заготовки часов");
    SBClipHour->setToolTip("Открыть заготовки часов");
    connect(SBClipHour, &QPushButton::clicked, this, [] { ShowClipHour(); });
    left->addWidget(SBClipHour);
    // The remote page comes with its own frame (BuildRemotePage).
    SBRemote = new QPushButton("Remote control");
    SBRemote->setObjectName("SBRemote");
    left->addWidget(SBRemote);
    auto* story = new QGroupBox("Хранить историю");
    auto* storyRow = new QHBoxLayout(story);
    RSStory = new QSpinBox;
    // Set before the signal is connected: raising the minimum to 7 changes the box's value, and
    // that must not be written to the ini. A stored value outside the range is drawn into it, so 3
    // shows as 7.
    RSStory->setRange(7, 366);
    storyRow->addWidget(RSStory);
    storyRow->addWidget(new QLabel("дней"));
    connect(RSStory, &QSpinBox::valueChanged, this, [this](int value) {
        // ReadOptions fills the box from the ini; without this test the value just read would be
        // written straight back.
        if (loading_)
            return;
        WithStationIni([value](TIniFile& ini, const std::string& section) {
            ini.WriteInteger(section, "StoreHistory", value);
            return 0;
        });
    });
    left->addWidget(story);
    auto* legend = new QGroupBox("Легенда редактора");
    auto* legendRows = new QVBoxLayout(legend);
    // The blue and the magenta repeat the colours DrawCell gives to the two preference reasons, so
    // a change there has to be made here too.
    const std::pair<TColor, const char*> legendItems[] = {{RGB(255, 255, 128), "Назначен лайнер"},
                                                          {RGB(0, 0, 255), "по 1 предпочтению\nпесня не набрана"},
                                                          {RGB(255, 0, 255), "по 2 предпочтению\nпесня не набрана"},
                                                          {RGB(255, 0, 0), "Песня не набрана"}};
    for (const auto& [color, text] : legendItems) {
        auto* item = new QHBoxLayout;
        auto* square = new QLabel;
        square->setFixedSize(14, 14);
        square->setStyleSheet("background: " + ToQColor(color).name() + "; border: 1px solid gray;");
        item->addWidget(square);
        item->addWidget(new QLabel(text), 1);
        legendRows->addLayout(item);
    }
    left->addWidget(legend);
    row->addLayout(left);

    auto* panDay = new QWidget;
    panDay->setObjectName("PanDay");
    auto* steps = new QVBoxLayout(panDay);
    // Tight rows: on a 768-pixel-high screen a narrow column's captions take two lines, and
    // the column must still hold every step down to the last.
    steps->setContentsMargins(6, 4, 6, 4);
    steps->setSpacing(3);
    steps->addWidget(new QLabel("Текущая дата листа"));
    ECurrDate = new QLineEdit;
    ECurrDate->setReadOnly(true);
    steps->addWidget(ECurrDate);
    patternLabel_ = new QLabel("Шаблон суток");
    steps->addWidget(patternLabel_);
    CBPattern = new QComboBox;
    steps->addWidget(CBPattern);
    for (int i = 0; i < 6; ++i) {
        auto* header = new TAPHeadLabel;
        header->setMinimumHeight(34);
        auto* inner = new QVBoxLayout(header);
        inner->setContentsMargins(2, 2, 2, 2);
        Steps[static_cast<size_t>(i)] = new QPushButton;
        // The column's width does not follow the captions: in a narrow window a caption takes
        // two lines instead of being cut.
        Steps[static_cast<size_t>(i)]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        // A resize of the button fits its caption again, see eventFilter.
        Steps[static_cast<size_t>(i)]->installEventFilter(this);
        // The header is entered in StepHeaders just below, so this first call leaves its height at
        // 34; later calls raise it when the caption needs two lines.
        SetStepCaption(i, kStepCaptions[i]);
        inner->addWidget(Steps[static_cast<size_t>(i)]);
        StepHeaders[static_cast<size_t>(i)] = header;
        steps->addWidget(header);
        if (i == stGenerate) {
            auto* select = new QGroupBox(" Выбор плейлиста ");
            auto* selectRows = new QVBoxLayout(select);
            selectRows->setSpacing(2);
            const char* sources[3] = {"Набрать сутки средствами Zelmora", "Импортировать из текстового файла",
                                      "Взять плейлист PowerGold-а"};
            for (int s = 0; s < 3; ++s) {
                RGSelect[static_cast<size_t>(s)] = new QRadioButton(sources[s]);
                WrapChoiceCaption(*RGSelect[static_cast<size_t>(s)]);
                selectRows->addWidget(RGSelect[static_cast<size_t>(s)]);
                // The signal comes from the button going off as well as from the one going on, so
                // the handler looks at the first button and not at its sender. It uses CBQuick and
                // CBAnalyze, which are made after this loop: no source may be checked before they
                // exist.
                connect(RGSelect[static_cast<size_t>(s)], &QRadioButton::toggled, this, [this] {
                    const bool generator = RGSelect[0]->isChecked();
                    CBQuick->setVisible(generator);
                    CBAnalyze->setVisible(generator);
                });
            }
            CBQuick = new QCheckBox("Быстрый набор");
            CBAnalyze = new QCheckBox("Неполный анализ");
            for (QCheckBox* option : {CBQuick, CBAnalyze}) {
                WrapChoiceCaption(*option);
                selectRows->addWidget(option);
            }
            steps->addWidget(select);
        }
        if (i == stPrint) {
            CBOutTxt = new QCheckBox("Печатать плейлист в текстовый файл");
            WrapChoiceCaption(*CBOutTxt);
            steps->addWidget(CBOutTxt);
        }
        if (i == stPrint) {
            RGSave = new QGroupBox("Сохранить плейлист");
            auto* saveRows = new QGridLayout(RGSave);
            RGSaveItems[0] = new QRadioButton("Обычный плейлист на");
            RGSaveItems[1] = new QRadioButton("Как плейлист");
            for (QRadioButton* item : RGSaveItems)
                WrapChoiceCaption(*item);
            DENew = new QDateEdit;
            DENew->setDisplayFormat("dd.MM.yyyy");
            DENew->setCalendarPopup(true);
            PrepareTypedEdit(*DENew);
            // The position in this list is a code: entry n stands for the day kStandbyDay - n, in
            // OnDayState and in ChangeDateTo. Entries must keep the order of kReservedListNames.
            CBAnomalyDays = new QComboBox;
            for (const std::string_view name : kReservedListNames)
                CBAnomalyDays->addItem(
                    QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
            // Each choice's edit stands under it: beside it, a narrow column cut both.
            saveRows->addWidget(RGSaveItems[0], 0, 0, 1, 2);
            saveRows->addWidget(DENew, 1, 1);
            saveRows->addWidget(RGSaveItems[1], 2, 0, 1, 2);
            saveRows->addWidget(CBAnomalyDays, 3, 1);
            saveRows->setColumnMinimumWidth(0, 12);
            saveRows->setColumnStretch(1, 1);
            // The same rule as at the end of OnDayState: the edit of the checked choice is shown,
            // and neither while no day is chosen.
            auto sync = [this] {
                DENew->setVisible(RGSaveItems[0]->isChecked() && Day.CurrentDate > 0);
                CBAnomalyDays->setVisible(RGSaveItems[1]->isChecked() && Day.CurrentDate > 0);
            };
            connect(RGSaveItems[0], &QRadioButton::toggled, this, sync);
            connect(RGSaveItems[1], &QRadioButton::toggled, this, sync);
            steps->addWidget(RGSave);
        }
    }
    steps->addStretch(1);
    connect(Steps[stNext], &QPushButton::clicked, this, [this] { SBNextDayClick(); });
    connect(Steps[stGenerate], &QPushButton::clicked, this, [this] { SBAutoDJClick(); });
    connect(Steps[stEdit], &QPushButton::clicked, this, [this] { SBEditClick(); });
    connect(Steps[stCheck], &QPushButton::clicked, this, [this] { SBCheckFilesClick(); });
    connect(Steps[stPrint], &QPushButton::clicked, this, [this] { SBOutClick(); });
    connect(Steps[stAccept], &QPushButton::clicked, this, [this] { SBSaveClick(); });
    // A chosen day adds its template choice and date edits: where the screen is too low for
    // the column with its two-line captions, it scrolls instead of squeezing the captions.
    auto* dayScroll = new QScrollArea;
    dayScroll->setObjectName("DayScroll");
    dayScroll->setFrameShape(QFrame::NoFrame);
    dayScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dayScroll->setWidgetResizable(true);
    dayScroll->setWidget(panDay);
    row->addWidget(dayScroll, 1);
}

// The page "Управление" with the remote studio frame: the button shows it and starts the
// frame, a second press closes the link and hides the page.
void TPListFrame::BuildRemotePage()
{
    TabRemote = new QWidget;
    auto* page = new QVBoxLayout(TabRemote);
    page->setContentsMargins(0, 0, 0, 0);
    FRemote1 = new TFRemote(TabRemote);
    page->addWidget(FRemote1);
    // The page exists from the start and is merely hidden, so the other pages keep their numbers
    // when it is shown or hidden.
    PCLFr->setTabVisible(PCLFr->addTab(TabRemote, "Управление"), false);
    FRemote1->MediaFolder = [](uint16_t kind) {
        std::string folder;
        GetMediaFolderByType(kind, folder);
        return folder;
    };
    FRemote1->DroppedItems = [](int code) {
        return RemoteDroppedItems(code, LibraryDropSources());
    };
    FRemote1->FindInBase = FindChartItemInBase;
    // Without a library window there is no pocket, and the element is dropped without a message.
    FRemote1->AppendToPocket = [](const TMediaFileRec& element) {
        if (TOrgPlist* library = LibraryWindow())
            library->FrPocket1->AppendFile(element);
    };
    FRemote1->PreListen = PreListenElement;
    // The small player is closed before the editor gets its player, in the same order as in
    // CallTracker.
    FRemote1->OpenMixEditor = [](std::vector<TMediaFileRec>& items,
                                 std::function<int(TMediaFileRec&)> next) {
        CloseSmallPlayer();
        return ShowMixEditor(CreateSharedPlayer(), items, std::move(next), TransitionSettings());
    };
    // Goes back to the lists page, so that the user is not left on a page whose tab is gone.
    FRemote1->OnHidePage = [this] {
        PCLFr->setTabVisible(PCLFr->indexOf(TabRemote), false);
        PCLFr->setCurrentIndex(0);
    };
    connect(SBRemote, &QPushButton::clicked, this, [this] {
        const int tab = PCLFr->indexOf(TabRemote);
        // The visible tab serves as the sign that the link is on. In that case the frame is told
        // to end, and the tab itself is hidden by OnHidePage.
        if (PCLFr->isTabVisible(tab)) {
            FRemote1->Bye();
            return;
        }
        // The page is made visible and current before Init starts the frame on it.
        PCLFr->setTabVisible(tab, true);
        PCLFr->setCurrentIndex(tab);
        FRemote1->Init();
    });
}

void TPListFrame::BuildEditorPage()
{
    TabHourEditor = new QWidget;
    PCLFr->addTab(TabHourEditor, "Редактор плейлиста");
    auto* column = new QVBoxLayout(TabHourEditor);
    auto* tabs = new QGridLayout;
    tabs->setSpacing(1);
    // The group keeps one hour checked at a time and gives the hour as the button's id. Its
    // idClicked answers to clicks and not to setChecked, so TabHourChange can check a tab from
    // code without calling itself.
    auto* group = new QButtonGroup(this);
    for (int h = 0; h < 24; ++h) {
        auto* tab = new QPushButton(QString::number(h));
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setObjectName(QString("TabHour%1").arg(h));
        group->addButton(tab, h);
        // Two rows of twelve: hour 13 goes to row 1, column 1.
        tabs->addWidget(tab, h / 12, h % 12);
        TabHour[static_cast<size_t>(h)] = tab;
    }
    TabHour[0]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int hour) { TabHourChange(hour); });
    column->addLayout(tabs);

    ToolB = new QToolBar;
    TB_View = ToolB->addAction("Вид");
    TB_View->setToolTip("Обычный / полный вид");
    TB_Show = ToolB->addAction("Колонки");
    TB_Show->setToolTip("Настроить отображение");
    ToolB->addSeparator();
    TB_Analyze = ToolB->addAction("Анализ");
    TB_Analyze->setToolTip("Анализ постановки файла");
    TB_Delete = ToolB->addAction("Удалить");
    TB_Delete->setToolTip("Удалить из плейлиста");
    TB_History = ToolB->addAction("История");
    TB_History->setToolTip("История песни/джингла");
    // The list is indexed with SelIndex, which may stand on the heading or the total row, so the
    // selection is tested first.
    connect(TB_History, &QAction::triggered, this, [this] {
        if (Day.SelectionValid())
            ShowSongHistory(Day.HourList[static_cast<size_t>(Day.SelIndex)].Path.str());
    });
    TB_Find = ToolB->addAction("Найти");
    TB_Find->setToolTip("Найти файл в базе песен");
    connect(TB_Find, &QAction::triggered, this, [this] { N_FindClick(); });
    TB_Play = ToolB->addAction("Слушать");
    TB_Play->setToolTip("Прослушать файл");
    connect(TB_Play, &QAction::triggered, this, [this] { N_PlayClick(); });
    TB_Sumarry = ToolB->addAction("Сводка");
    TB_Sumarry->setToolTip("Сводка по песням часа");
    TB_Mix = ToolB->addAction("Микс");
    TB_Mix->setToolTip("Настроить микс/лайнер (3 файла)");
    connect(TB_Mix, &QAction::triggered, this, [this] { CallTracker(2); });
    connect(TB_View, &QAction::triggered, this, [this] { TB_ViewClick(); });
    connect(TB_Show, &QAction::triggered, this, [this] { TB_ShowClick(); });
    connect(TB_Analyze, &QAction::triggered, this, [this] { N_AnalyzeClick(); });
    connect(TB_Delete, &QAction::triggered, this, [this] {
        Day.DeleteSelected();
        ShowPList();
    });
    connect(TB_Sumarry, &QAction::triggered, this, [this] { TB_SumarryClick(); });
    column->addWidget(ToolB);

    SGPList = new TStringGrid(TabHourEditor);
    SGPList->setObjectName("SGPList");
    SGPList->SetFixedCols(0);
    SGPList->SetRowCount(2);
    SGPList->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    SGPList->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        DrawCell(col, row, rect, state);
    };
    // With the grid's own drawing off, DrawCell has to paint background and text of every cell,
    // the heading included.
    SGPList->SetDefaultDrawing(false);
    // Keys arrive at the grid, mouse, drag and resize events at its viewport, so both are watched.
    SGPList->installEventFilter(this);
    SGPList->viewport()->installEventFilter(this);
    SGPList->viewport()->setAcceptDrops(true);
    // The drag starts once the pointer leaves the platform's drag distance, not at the press:
    // a click then stays a click instead of a drop on its own row, and a double click needs no
    // guard against the press that follows it.
    Drag.Grid = SGPList;
    Drag.SourceCode = DragHourGrid;
    // One more than the items: the total row under the last item takes drops too. With 3 items the
    // indexes are 0 to 3, and 3 means behind the last one. The handlers below add 1 to pass the
    // heading row.
    Drag.Count = [this] { return static_cast<int>(Day.HourList.size()) + 1; };
    Drag.Press = [this](int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        return SGPListMouseDown(button, modifiers, index + 1);
    };
    Drag.Accepts = HourGridAccepts;
    Drag.Drop = [this](int code, int index) { SGPListDragDrop(code, index + 1); };
    connect(SGPList, &TStringGrid::SelectionChanged, this, [this] { SGPListClick(); });
    connect(SGPList, &TStringGrid::CellDoubleClicked, this, [this] { SGPListDblClick(); });
    column->addWidget(SGPList, 1);

    PMenu = new QMenu(this);
    N_Mix = PMenu->addAction("Настроить микс (3 файла)", this, [this] { CallTracker(2); });
    N2_Mix = PMenu->addAction("Настроить микс (2 файла)", this, [this] { CallTracker(1); });
    PMenu->addAction("Анализ постановки песни", this, [this] { N_AnalyzeClick(); });
    N_Find = PMenu->addAction("Найти файл в базе", this, [this] { N_FindClick(); });
    N_Play = PMenu->addAction("Прослушать файл", this, [this] { N_PlayClick(); });
    PMenu->addAction("Удалить запись", this, [this] {
        Day.DeleteSelected();
        ShowPList();
    });
    PMenu->addAction("Сводка по песням часа", this, [this] { TB_SumarryClick(); });
    PMenu->addAction("Сводка по квотам (Украина)", this, [this] { NQuoteClick(); });
    QMenu* blocks = PMenu->addMenu("Добавить блок");
    blocks->addAction("Рекламный", this, [this] { InsertBlock(bkAdvertising); });
    blocks->addAction("Минилист", this, [this] { InsertBlock(bkMinilist); });
    PMenu->addAction("Перенести в карман", this, [this] { fPocket_Copy(false); });
    PMenu->addAction("Скопировать в карман", this, [this] { fPocket_Copy(true); });
    SGPList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The press has already selected the row under the pointer in SGPListMouseDown, so the test
    // concerns that row. The heading and the total row get no menu.
    connect(SGPList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (Day.SelectionValid())
            PMenu->popup(SGPList->mapToGlobal(at));
    });
}

// Connects the frame with the other windows and prepares its columns and options. It has to run
// before Run, which may open an hour at once and needs the columns set up by
// PlayListViewInitColumns.
void TPListFrame::Init()
{
    PCLFr->setTabVisible(1, false);
    F_Chart1->Init();
    TWorkbenchLink& link = WorkbenchLink();
    link.CurrentDate = [this] { return Day.CurrentDate; };
    link.ShownHour = [this] { return Day.ShownHour; };
    // Asking for an hour from another window also turns the editor to that hour; the list handed
    // over is the one then shown.
    link.Hours.LoadHour = [this](int hour) {
        TabHourChange(hour);
        return Day.HourList;
    };
    // Writes under the current date and leaves the shown list as it is. A caller that wants the
    // grid to follow uses DayChanged, which marks the day as changed and reads the rows again.
    link.Hours.RecordHour = [this](int hour, const std::vector<TMediaFileRec>& list) {
        TPListDay::RecordHour(hour, list, Day.CurrentDate);
    };
    link.ShowHour = [this](int hour) { TabHourChange(hour); };
    link.DayChanged = [this] {
        Day.SetFlagChange(true);
        RefreshList();
    };
    // Dragging a row to the hour presets copies it; with Ctrl it moves it.
    link.GetSelectedPosition = [this](TMediaFileRec& element) {
        if (!TakeSelectedPosition(Day, element, CtrlAtMouseDown))
            return false;
        // A copied row changes nothing in the hour; after a move the grid must lose the row.
        if (CtrlAtMouseDown)
            ShowPList();
        return true;
    };
    // A row dragged onto the pocket goes there; with Ctrl at the press it stays here too.
    SetPocketSource(DragHourGrid, [this](bool copyOnly) { return fPocket_Copy(copyOnly); });
    PlayListViewInitColumns();
    SGExists->SetCells(0, 0, "Принятые плейлисты");
    CBAnomalyDays->setCurrentIndex(0);
    ReadOptions();
    ClrOldList();
    ViewMode = 0;
    if (SetFullViewMode)
        SetFullViewMode(0);
    ApplyPlayListView(*SGPList, 0);
}

void TPListFrame::ReadOptions()
{
    // Filling the controls fires their signals. The flag tells the handler of RSStory that this is
    // a reading and not an input.
    loading_ = true;
    WithStationIni([this](TIniFile& ini, const std::string& section) {
        RSStory->setValue(ini.ReadInteger(section, "StoreHistory", 30));
        CBQuick->setChecked(ini.ReadBool(section, "QuickMode", false));
        CBAnalyze->setChecked(ini.ReadBool(section, "AnalyzeMode", false));
        const int mode = ini.ReadInteger(section, "NewListMode", 0);
        // An unknown mode in the ini falls back to the generator: 5 or -1 checks button 0.
        RGSelect[static_cast<size_t>(mode >= 0 && mode <= 2 ? mode : 0)]->setChecked(true);
        return 0;
    });
    loading_ = false;
}

// Called when the second step is started, so the ini gets the choices that were really used and
// not each click on the way.
void TPListFrame::WriteListMode()
{
    WithStationIni([this](TIniFile& ini, const std::string& section) {
        ini.WriteBool(section, "QuickMode", CBQuick->isChecked());
        ini.WriteBool(section, "AnalyzeMode", CBAnalyze->isChecked());
        int mode = 0;
        for (int i = 0; i < 3; ++i)
            if (RGSelect[static_cast<size_t>(i)]->isChecked())
                mode = i;
        ini.WriteInteger(section, "NewListMode", mode);
        return 0;
    });
}

void TPListFrame::Run()
{
    // A journal left by an acceptance that was cut off is carried out before anything is read.
    RecoverAcceptance();
    // True means that an unaccepted working day was taken up again. It is treated as a new day in
    // progress: editing, checking and printing are open, and the change flag is set so that it can
    // be accepted.
    if (Day.CheckRestore()) {
        PCLFr->setCurrentIndex(0);
        SetButtons(0);
        SetViewGradient(3);
        // SetButtons has just switched these steps off, so they are enabled after it and not
        // before.
        for (int step : {stGenerate, stEdit, stCheck, stPrint})
            Steps[static_cast<size_t>(step)]->setEnabled(true);
        // Brings back the editor tab that SetButtons hid. SBEditClick below turns to that page if
        // its tab is visible.
        PCLFrChange();
        Day.SetFlagChange(true);
        SBEditClick();
    } else {
        // Without a day to take up the frame starts empty: date 0, the lists page, and the choice
        // of the next day as the one step to take.
        Day.SetCurrentDate(0);
        PCLFr->setCurrentIndex(0);
        PCLFrChange();
        SetButtons(2);
    }
    CBOutTxt->setEnabled(Steps[stPrint]->isEnabled());
}

// The opposite of Init. The remote and chart frames end first; then the links are emptied, so that
// other windows stop calling in, and the columns are freed. After that TabHourResize finds no
// columns and leaves the grid alone. CloseWorkbenchPanel calls this after the user's consent.
void TPListFrame::FormClose()
{
    FRemote1->Bye();
    F_Chart1->Bye();
    WorkbenchLink() = {};
    SetPocketSource(DragHourGrid, {});
    PlayListViewFreeColumns();
    Day.HourList.clear();
}

// Runs when Day reports a change of date or flag, and puts the page in line with it. Accepting and
// the choice of a target are open while there are unaccepted changes. The target fields are preset
// to the day's own date, so accepting without touching them keeps the date.
void TPListFrame::OnDayState()
{
    const bool changed = Day.ChangedFlag;
    Steps[stAccept]->setEnabled(changed);
    RGSave->setEnabled(changed);
    CBAnomalyDays->setEnabled(changed);
    DENew->setEnabled(changed);
    const TDateTime date = Day.CurrentDate;
    if (date == 0) {
        ECurrDate->setText("Не выбрана");
        RGSaveItems[0]->setChecked(true);
    } else if (IsSpecialDay(date)) {
        ECurrDate->setText(QString::fromStdString(SpecialDayName(date)));
        RGSaveItems[1]->setChecked(true);
        // The distance from kStandbyDay is the list position: the day kStandbyDay - 2 selects
        // entry 2. ChangeDateTo counts the same way back.
        CBAnomalyDays->setCurrentIndex(static_cast<int>(kStandbyDay - static_cast<int64_t>(date)));
    } else {
        ECurrDate->setText(QString::fromStdString(DateToStr(date)));
        RGSaveItems[0]->setChecked(true);
        DENew->setDate(ToQDate(date));
    }
    DENew->setVisible(RGSaveItems[0]->isChecked() && date > 0);
    CBAnomalyDays->setVisible(RGSaveItems[1]->isChecked() && date > 0);
}

// Reads the accepted days anew. Grid row n shows AcceptedDates[n - 1], and the click handlers rely
// on that. The grid keeps at least one row under the heading, which is blanked when no day is
// accepted.
void TPListFrame::ViewExistsLists()
{
    AcceptedDates = ReadAcceptedDates();
    SGExists->SetRowCount(std::max<int>(2, static_cast<int>(AcceptedDates.size()) + 1));
    if (AcceptedDates.empty())
        SGExists->SetCells(0, 1, "");
    for (size_t i = 0; i < AcceptedDates.size(); ++i)
        SGExists->SetCells(0, static_cast<int>(i) + 1, DayCaption(AcceptedDates[i]));
    // The same calculation as in SBNextDayClick, so the caption names the day that the click will
    // open.
    SetStepCaption(stNext, "Следующие сутки (" + DateToStr(NextDay(AcceptedDates, Date())) + ")");
}

void TPListFrame::SBNextDayClick()
{
    const TDateTime next = NextDay(AcceptedDates, Date());
    // Nothing happens when that day is open already or when Day refuses to leave the present one.
    // The buttons are changed after this point, so a refusal leaves the page as it was.
    if (next == Day.CurrentDate || !Day.SetCurrentDate(next))
        return;
    SetButtons(0);
    SetViewGradient(2);
    TabHourChange(Day.ShownHour);
    PCLFrChange();
    // SetButtons(0) leaves these steps and the source choices off; a newly opened day needs them
    // all, generation included.
    for (int step : {stGenerate, stEdit, stCheck, stPrint})
        Steps[static_cast<size_t>(step)]->setEnabled(true);
    CBOutTxt->setEnabled(true);
    CBQuick->setEnabled(true);
    CBAnalyze->setEnabled(true);
    for (QRadioButton* source : RGSelect)
        source->setEnabled(true);
}

void TPListFrame::SGExistsClick()
{
    const int index = SGExists->Row() - 1;
    // Row 1 is index 0. The blank row of an empty list also gives 0, which the size test turns
    // away.
    if (index < 0 || index >= static_cast<int>(AcceptedDates.size()))
        return;
    if (!Day.SetCurrentDate(AcceptedDates[static_cast<size_t>(index)]))
        return;
    // The generator's data goes with the former day. DrawCell matches its analysis by hour and
    // position, without a date, and would mark rows of the opened day with it.
    FreePlayListerData();
    SetButtons(1);
    PCLFrChange();
    TabHourChange(Day.ShownHour);
}

void TPListFrame::SBDelDayClick()
{
    const int index = SGExists->Row() - 1;
    if (index < 0 || index >= static_cast<int>(AcceptedDates.size()))
        return;
    const TDateTime date = AcceptedDates[static_cast<size_t>(index)];
    // The day open in the editor stays: its working rows would otherwise lose the accepted day
    // they came from.
    if (date == Day.CurrentDate && Day.CurrentDate > 0) {
        Message("Редактируемые сутки удалять нельзя", mtError, mbOKOnly);
        return;
    }
    if (!Ask("Вы действительно хотите удалить плейлист на сутки " + SGExists->Cells(0, index + 1) +
             "?\r\rПри необходимости расставьте выходы песен в редакторе ротации"))
        return;
    DeleteAcceptedDay(date, Progress);
    // Read again so that rows and AcceptedDates agree before the next click, and so that the
    // caption of the next day follows.
    ViewExistsLists();
    CloseProgress();
}

// Offers the pattern names for the current date and preselects the one planned in the week table.
// Day.CurrentDate must be set before the call, as it gives both the weekday and the date to
// compare.
void TPListFrame::GetPatterns()
{
    CBPattern->clear();
    const TDateTime date = Day.CurrentDate;
    // DayOfWeek counts from Sunday as 1. Monday 2 gives 7 % 7 = 0, Saturday 7 gives 12 % 7 = 5 and
    // Sunday 1 gives 6.
    const int weekday = (DayOfWeek(date) + 5) % 7;  // Monday 0 .. Sunday 6
    std::string name;
    {
        TQuery q;
        q.SQL.Add("SELECT FDayOfWeek, FDate, FPattern FROM \"" + GetTablePath(kWeekAirTable) +
                  "\" ORDER BY FDayOfWeek");
        q.Open();
        // There is no stop at the first match: the last one in FDayOfWeek order stays. If both a
        // weekday row and a dated row fit, the place of kDatedDayOfWeek in that order decides.
        // Both dates are cut to whole days before they are compared.
        for (; !q.Eof(); q.Next()) {
            const int day = q.Fields(0).AsInteger();
            if (day == weekday || (day == kDatedDayOfWeek &&
                                   std::floor(q.Fields(1).AsDateTime()) == std::floor(date)))
                name = q.Fields(2).AsString();
        }
    }
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FName FROM \"" + GetTablePath(kPatternsTable) + "\" ORDER BY FName");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        CBPattern->addItem(QString::fromStdString(q.Fields(0).AsString()));
        if (q.Fields(0).AsString() == name)
            CBPattern->setCurrentIndex(CBPattern->count() - 1);
    }
    // A planned name without a pattern, or no plan at all, is shown as free text with nothing
    // selected. CreateNewList looks the text up again and refuses it, so the user sees what was
    // planned but cannot generate from it.
    if (CBPattern->findText(QString::fromStdString(name)) < 0) {
        CBPattern->setEditable(true);
        CBPattern->setCurrentIndex(-1);
        CBPattern->setEditText(QString::fromStdString(name));
    } else {
        CBPattern->setEditable(false);
    }
}

// Saves the choices, then generates or imports. Both ways report whether the working rows were
// replaced; when they were not, flag and highlight stay as they are.
void TPListFrame::SBAutoDJClick()
{
    WriteListMode();
    bool built = false;
    if (RGSelect[0]->isChecked())
        built = CreateNewList();
    else if (RGSelect[1]->isChecked() || RGSelect[2]->isChecked())
        built =
            ImportNewList(RGSelect[1]->isChecked() ? ShowTextPlaylistImport : ShowPowerGoldImport);
    if (built) {
        Day.SetFlagChange(true);
        SetViewGradient(3);
    }
}

// Replaces the working day with a generated one for Day.CurrentDate. Pattern and unsaved changes
// are settled before anything is emptied, so a refusal up to there costs nothing.
bool TPListFrame::CreateNewList()
{
    const QString pattern = CBPattern->currentText();
    if (CBPattern->findText(pattern) < 0 || pattern.isEmpty()) {
        Message("Не указан или не существует такой шаблон", mtError, mbOKOnly);
        return false;
    }
    if (!Day.CheckChange())
        return false;
    Progress("Составление плейлиста", 0);
    Steps[stGenerate]->setEnabled(false);
    try {
        TPListDay::EmptyEditList();
    } catch (const std::exception&) {
        // Another handle keeps it: the generator refuses a day that is there already.
    }
    // While the flag is set, CloseWorkbenchPanel refuses to close. Each way out below has to clear
    // it and enable the step again, or the panel would stay locked.
    Day.BusyFlag = true;
    try {
        MakeDayPlayList(pattern.toStdString(), CBQuick->isChecked(), CBAnalyze->isChecked(), Day.CurrentDate);
    } catch (const std::exception& e) {
        Day.BusyFlag = false;
        CloseProgress();
        Steps[stGenerate]->setEnabled(true);
        Message("Плейлист не составлен: " + FailureText(e), mtError, mbOKOnly);
        return false;
    }
    CloseProgress();
    Day.BusyFlag = false;
    Steps[stGenerate]->setEnabled(true);
    // The rows no longer come from the accepted day that was opened, so its fingerprint is given
    // up; SBSaveClick will pass 0 as the expected one.
    Day.OpenedFingerprint = 0;
    // Loads the shown hour again, because Day still holds the rows from before the generation.
    TabHourChange(Day.ShownHour);
    return true;
}

bool TPListFrame::ImportNewList(bool (*import)(TDateTime target))
{
    // The import replaces the working day: unsaved changes are asked about first, as before
    // the generator.
    if (!Day.CheckChange())
        return false;
    // The dialog writes the rows itself and returns true after a completed import. A cancelled or
    // failed one leaves the shown hour as it is.
    if (!import(Day.CurrentDate))
        return false;
    Day.OpenedFingerprint = 0;
    TabHourChange(Day.ShownHour);
    return true;
}

// Prints to a report, or to a text file if the box is checked. The workbook and the text file move
// the highlight to acceptance after they were written.
void TPListFrame::SBOutClick()
{
    if (!CBOutTxt->isChecked()) {
        if (OfficeOutputIsWorkbook()) {
            if (Excel_OutPlaylist(Day.CurrentDate))
                SetViewGradient(6);
        } else {
            HTML_OutPlaylist(Day.CurrentDate);
        }
        return;
    }
    QFileDialog save(this, "Сохранить плейлист", QString(), "Text Files (*.txt)");
    save.setObjectName("SVDTxt");
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setDefaultSuffix("txt");
    if (Dialogs().RunModal(save) != mrOk || save.selectedFiles().isEmpty())
        return;
    const std::filesystem::path file = save.selectedFiles().front().toStdString();
    Progress("Формирование отчета", 4);
    const TDayPrintGrid print = FillDayPrintGrid(Day.CurrentDate, false);
    Progress("Формирование отчета", 80);
    // Closed before the question, so the progress display does not stand beside a box waiting for
    // an answer.
    CloseProgress();
    const bool category = Ask("Выводить категорию в файл ?");
    if (!WriteDayPrintText(file, DayPrintTextLines(Day.CurrentDate, print.Grid, category))) {
        Message("Ошибка открытия " + file.string(), mtError, mbOKOnly);
        return;
    }
    SetViewGradient(6);
}

void TPListFrame::SBEditClick()
{
    // The tab is visible while a day is chosen. PCLFrChange is called as well because
    // setCurrentIndex gives no signal when the page is already current.
    if (PCLFr->isTabVisible(1)) {
        PCLFr->setCurrentIndex(1);
        PCLFrChange();
    }
    TabHourChange(Day.ShownHour);
    SetViewGradient(4);
}

// An empty day and a day with every file in place both return no missing files, so the separate
// empty result keeps the first from passing as checked. The highlight moves on to printing when
// nothing is missing.
void TPListFrame::SBCheckFilesClick()
{
    bool empty = false;
    Progress("Проверка существования файлов", 0);
    const std::vector<TMissingFile> missing = FindMissingFiles(Day.CurrentDate, empty);
    CloseProgress();
    if (empty) {
        Message("Плейлист пуст!", mtInformation, mbOKOnly);
        return;
    }
    if (!missing.empty()) {
        ShowListErrorForm(missing);
        return;
    }
    SetViewGradient(5);
    Message("Все файлы существуют", mtInformation, mbOKOnly);
}

// An unfilled position blocks acceptance, without a question. Positions count from zero inside and
// from one for the user: position 4 is reported as 5.
bool TPListFrame::CheckCurrList()
{
    const auto unfilled = FindUnfilledPosition(Day.CurrentDate);
    if (!unfilled)
        return true;
    Message("Принять лист невозможно. Существует незаполненая позиция\rЧас " + std::to_string(unfilled->first) +
                " позиция " + std::to_string(unfilled->second + 1),
            mtError, mbOKOnly);
    return false;
}

// Short hours may be intended, so they are put as a question; without short hours the day passes
// silently.
bool TPListFrame::CheckFullList()
{
    const std::string hours = ShortHoursText(Day.CurrentDate);
    return hours.empty() || Ask("Вы уверены, что часы " + hours + " должны быть не полными?");
}

// Settles the date under which the day will be accepted and moves the working rows there if it
// differs from the current one. False stops the acceptance: no date was given or the user
// declined.
bool TPListFrame::ChangeDateTo()
{
    TDateTime target;
    std::string label;
    if (RGSaveItems[1]->isChecked()) {
        if (CBAnomalyDays->currentIndex() < 0)
            CBAnomalyDays->setCurrentIndex(0);
        // Entry n of the list is the day kStandbyDay - n, so entry 0 is kStandbyDay itself.
        target = static_cast<TDateTime>(kStandbyDay - CBAnomalyDays->currentIndex());
        label = CBAnomalyDays->currentText().toStdString();
    } else {
        target = FromQDate(DENew->date());
        if (target < 1) {
            Message("Укажите дату принимаемого листа!", mtError, mbOKOnly);
            return false;
        }
        // A past day is allowed but pointed out in the question. Date() is cut to whole days, so
        // today does not count as past.
        label = DateToStr(target) + (target < std::floor(Date()) ? " (сутки уже прошли)" : "");
    }
    if (target == Day.CurrentDate)
        return true;
    if (!Ask("Вы действительно хотите сохранить текущий плейлист как " + label + "?"))
        return false;
    // After the move the day no longer counts as a newly generated one: AcceptWorkingDay gets
    // NewDay false and ShowSlippingResult is skipped.
    Day.NewDayFlag = false;
    // The move needs the old date and the new one, so CurrentDate changes after it. The date is
    // assigned directly, since SetCurrentDate can refuse and the rows have moved by then.
    MoveWorkingDay(Day.CurrentDate, target);
    Day.CurrentDate = target;
    // What another workplace accepted on the target day is replaced knowingly.
    Day.OpenedFingerprint = 0;
    return true;
}

// Accepts the working day. The checks run from the plain refusal to the one that acts:
// ChangeDateTo may move the day, so it comes last, and the question about today then judges the
// final date.
void TPListFrame::SBSaveClick()
{
    if (!CheckCurrList() || !CheckFullList() || !ChangeDateTo())
        return;
    // The studio plays the accepted day of today: it takes the new rows as a whole.
    if (std::floor(Day.CurrentDate) == std::floor(Date()) &&
        !Ask("Плейлист на сегодня уже идёт в эфире. Студия возьмёт принятый плейлист целиком. Принять его?"))
        return;
    // With its tab hidden the editor cannot be opened during the acceptance. The early ways out
    // below show the tab again and clear BusyFlag, so that the user can go on editing.
    PCLFr->setTabVisible(1, false);
    Day.BusyFlag = true;
    FreePlayListerData();
    TAcceptOptions options;
    options.Date = Day.CurrentDate;
    options.NewDay = Day.NewDayFlag;
    options.StoreHistoryDays = RSStory->value();
    // Identifies the accepted version this work started from; 0 is set after generating, importing
    // or changing the date.
    options.ExpectedFingerprint = Day.OpenedFingerprint;
    options.OnProgress = Progress;
    TAcceptOutcome outcome;
    try {
        // The first attempt goes without Overwrite and may come back with ChangedElsewhere. A
        // second attempt with Overwrite follows if the user agrees; otherwise the working day
        // stays open and unaccepted.
        outcome = AcceptWorkingDay(options);
        if (outcome.Result == TAcceptResult::ChangedElsewhere) {
            CloseProgress();
            if (!Ask("Плейлист на эти сутки был принят на другом рабочем месте после того, как Вы его открыли.\r"
                     "Заменить его Вашим?")) {
                Day.BusyFlag = false;
                PCLFr->setTabVisible(1, true);
                return;
            }
            options.Overwrite = true;
            outcome = AcceptWorkingDay(options);
        }
    } catch (const std::exception& e) {
        CloseProgress();
        Day.BusyFlag = false;
        PCLFr->setTabVisible(1, true);
        Message(std::string("Плейлист не принят: ") + FailureText(e), mtError, mbOKOnly);
        return;
    }
    CloseProgress();
    // Must stand before SetButtons(2) below, which clears NewDayFlag.
    if (Day.NewDayFlag)
        ShowSlippingResult(outcome.Moved);
    // The flag is cleared before the date is given up, so that Day has no unsaved changes left
    // when SetCurrentDate(0) is called.
    Day.SetFlagChange(false);
    ViewExistsLists();
    Day.SetCurrentDate(0);
    Day.BusyFlag = false;
    Day.RefreshList();
    SetButtons(2);
    PCLFr->setCurrentIndex(0);
}

// Mode 0 is a new day, 1 an accepted day opened for editing, 2 no day. Generation and its sources
// are switched off in all three, so SBNextDayClick enables them after this call. The date must be
// set first, because GetPatterns reads it.
void TPListFrame::SetButtons(int mode)
{
    Steps[stNext]->setEnabled(mode != 0);
    Steps[stGenerate]->setEnabled(false);
    for (QRadioButton* source : RGSelect)
        source->setEnabled(false);
    CBQuick->setEnabled(false);
    CBAnalyze->setEnabled(false);
    Steps[stEdit]->setEnabled(mode == 1);
    Steps[stPrint]->setEnabled(mode == 1);
    // In the other modes the accept step is left to OnDayState, which ties it to the change flag.
    if (mode == 2)
        Steps[stAccept]->setEnabled(false);
    Day.NewDayFlag = mode == 0;
    CBPattern->setVisible(mode != 2);
    patternLabel_->setVisible(mode != 2);
    if (mode != 2)
        GetPatterns();
    // Hidden for every mode; a following PCLFrChange shows the tab again if a date is set.
    PCLFr->setTabVisible(1, false);
    SetViewGradient(mode == 0 ? 2 : mode == 1 ? 3 : 1);
    Steps[stCheck]->setEnabled(Steps[stEdit]->isEnabled());
    CBOutTxt->setEnabled(Steps[stPrint]->isEnabled());
}

// Marks one step, counted from 1: step 3 lights Steps[2]. The mark is a hint for the user and
// enables nothing.
void TPListFrame::SetViewGradient(int step)
{
    highlighted_ = step;
    for (int i = 0; i < 6; ++i) {
        TAPHeadLabel* header = StepHeaders[static_cast<size_t>(i)];
        const bool on = i + 1 == step;
        header->Gradient().SetStartColor(on ? RGB(160, 255, 160) : clSilver);
        header->Gradient().SetEndColor(on ? RGB(224, 255, 224) : clWhite);
        header->update();
    }
}

void TPListFrame::PCLFrChange()
{
    // In the full view the page must not change. Setting the old page back fires the signal again,
    // and that inner call, with the page equal to lastPage_, does the rest of the work.
    if (ViewMode == 1 && PCLFr->currentIndex() != lastPage_) {
        PCLFr->setCurrentIndex(lastPage_);
        return;
    }
    lastPage_ = PCLFr->currentIndex();
    // The editor tab follows the date: without a chosen day there is no hour to edit.
    PCLFr->setTabVisible(1, Day.CurrentDate != 0);
    if (PCLFr->currentIndex() == 0)
        ViewExistsLists();
    else if (PCLFr->currentIndex() == 1)
        TabHourChange(Day.ShownHour);
    else if (PCLFr->currentIndex() == 2)
        F_Chart1->ChartSetCurrentDate(Day.CurrentDate);
}

// --- The hour editor ---

void TPListFrame::RefreshList()
{
    // Day reads its rows first, as the grid is filled from Day.HourList.
    Day.RefreshList();
    ShowPList();
}

// Turns the editor to an hour. The tab is checked first because PaintHourTabs, called in
// ShowPList, takes the selected hour from it. The final SGPListClick matches SelIndex and the
// buttons to the row now selected. The clamp guards the index into TabHour.
void TPListFrame::TabHourChange(int hour)
{
    TabHour[static_cast<size_t>(std::clamp(hour, 0, 23))]->setChecked(true);
    Day.TabHourChange(hour);
    ShowPList();
    SGPListClick();
}

// Fills the grid from Day.HourList without reading the tables. Rows are the heading, the items and
// a total: 3 items make 5 rows with the total in row 4. The view's words decide the columns, and
// the callback supplies the analysis text for a position of the shown hour.
void TPListFrame::ShowPList()
{
    const std::string view = PlayListViews[static_cast<size_t>(ViewMode)];
    const THourGridText text = HourGridText(Day.HourList, view, [this](int position) {
        return AnalysisPenaltyText(Day.ShownHour, position);
    });
    // Remembered before the row count changes, since the grid may move its selection then. After a
    // deletion the old row can lie past the end: row 5 in a grid of 5 rows is brought back to 4.
    const int selected = SGPList->Row();
    SGPList->SetRowCount(static_cast<int>(Day.HourList.size()) + 2);
    ApplyPlayListView(*SGPList, ViewMode);
    for (size_t r = 0; r < text.Rows.size(); ++r)
        for (size_t c = 0; c < text.Rows[r].size(); ++c)
            SGPList->SetCells(static_cast<int>(c), static_cast<int>(r) + 1, text.Rows[r][c]);
    for (size_t c = 0; c < text.Total.size(); ++c)
        SGPList->SetCells(static_cast<int>(c), SGPList->RowCount() - 1, text.Total[c]);
    GridSelectRow(*SGPList, std::clamp(selected, 1, SGPList->RowCount() - 1));
    PaintHourTabs();
    SGPList->update();
}

// Colours all 24 tabs from the hour totals, so an edit in one hour shows in its tab at once. The
// selected tab takes the dark shade of its state, with white text on the maroon and the olive.
void TPListFrame::PaintHourTabs()
{
    for (int h = 0; h < 24; ++h) {
        QPushButton* tab = TabHour[static_cast<size_t>(h)];
        const bool selected = tab->isChecked();
        switch (HourTabState(Day.HourTotals[static_cast<size_t>(h)])) {
        case THourTabState::Unfilled:
            tab->setStyleSheet(QString::fromStdString(ColorSheet(selected ? clMaroon : clRed, selected ? clWhite : clBlack)));
            break;
        case THourTabState::Short:
            tab->setStyleSheet(QString::fromStdString(ColorSheet(selected ? clOlive : clYellow, selected ? clWhite : clBlack)));
            break;
        case THourTabState::Normal:
            tab->setStyleSheet(QString::fromStdString(
                ColorSheet(selected ? RGB(170, 200, 240) : RGB(240, 240, 240), clBlack)));
            break;
        }
    }
}

// Settles the background in layers: the window colour, the item's own colour, a mark from the
// analysis, then the selection. The text colour is derived from the result. The total row has no
// item and keeps the window colour, even when selected.
void TPListFrame::DrawCell(int col, int row, const TRect& rect, uint8_t state)
{
    TCanvas& canvas = SGPList->Canvas();
    const int item = row - 1;
    TColor background = clWindow;
    if (state & gdFixed) {
        background = clBtnFace;
    } else if (item >= 0 && item < static_cast<int>(Day.HourList.size())) {
        const TMediaFileRec& e = Day.HourList[static_cast<size_t>(item)];
        const TColor own = HourCellColor(e, col);
        if (own != kRowPlain)
            background = own;
        // ExtractWord counts from 1 and the grid's columns from 0. The view's word for this column
        // tells what it shows; those beginning with P carry the analysis marks.
        const std::string& word = ExtractWord(PlayListViews[static_cast<size_t>(ViewMode)], col + 1, ' ');
        if (!word.empty() && word[0] == 'P') {
            for (const TSlotAnalysis& a : PlayListerData.Analysis)
                if (a.Hour == Day.ShownHour && a.Position == item) {
                    if (a.Reason == arMainPrefEmpty)
                        background = RGB(0, 0, 255);
                    else if (a.Reason == arAltPrefEmpty)
                        background = RGB(255, 0, 255);
                }
        }
        // A plain row takes the system highlight. A coloured one keeps its hue and is darkened, so
        // its meaning stays visible under the selection: 200 in a channel becomes 140.
        if (state & gdSelected)
            background = own == kRowPlain ? clHighlight : ScaleColor(background, 0.7);
    }
    canvas.Brush.Color = background;
    // System colours such as clWindow are codes and not RGB values, so they are resolved before
    // the contrast is worked out.
    canvas.Font.Color = ContrastTextColor(ColorToRGB(background));
    canvas.Font.Style = (state & gdFixed) ? fsBold : 0;
    canvas.TextRect(rect, rect.Left + 2, rect.Top + 1, SGPList->Cells(col, row));
}

void TPListFrame::SGPListClick()
{
    // Row 1 is item 0. The heading gives -1 and the total row gives the list's size; neither is an
    // item, which is why users of SelIndex ask SelectionValid first.
    Day.SelIndex = SGPList->Row() - 1;
    MenuAndButtonStatus();
}

// Enables the actions that suit the selected row. A command and an unfilled position have no file,
// so playing, finding, mixing, history and the summary are off for them. The states are also read
// elsewhere: SGPListDblClick goes by TB_Mix and the Shift click by TB_History.
void TPListFrame::MenuAndButtonStatus()
{
    const bool valid = Day.SelectionValid();
    const TMediaFileRec* e = valid ? &Day.HourList[static_cast<size_t>(Day.SelIndex)] : nullptr;
    const bool file = e && e->Kind != etCommand && !e->Path.empty();
    TB_Delete->setEnabled(valid);
    TB_Analyze->setEnabled(valid && e->Kind == etMusic);
    TB_Sumarry->setEnabled(valid && file);
    TB_History->setEnabled(valid && file);
    for (QAction* mix : {TB_Mix, N_Mix, N2_Mix})
        mix->setEnabled(valid && file);
    for (QAction* action : {TB_Find, N_Find, TB_Play, N_Play})
        action->setEnabled(valid && file);
}

void TPListFrame::N_FindClick()
{
    if (Day.SelectionValid())
        FindChartItemInBase(Day.HourList[static_cast<size_t>(Day.SelIndex)]);
}

void TPListFrame::N_PlayClick()
{
    if (!Day.SelectionValid())
        return;
    PreListenElement(Day.HourList[static_cast<size_t>(Day.SelIndex)]);
}

void TPListFrame::MoveSelected(int by)
{
    const int from = SGPList->Row() - 1;
    if (from < 0)
        return;
    Day.MoveItemSong(from, from + by);
    Day.SetFlagChange(true);
    RefreshList();
    // The selection follows the moved item: item 2 moved down becomes item 3, which is row 4. If
    // the target lies outside the list, the selection is left where the refresh put it.
    if (from + by >= 0 && from + by < static_cast<int>(Day.HourList.size()))
        GridSelectRow(*SGPList, from + by + 1);
}

// Answers whether a drag may start from this press. The row is selected for any button, so that
// the context menu meets the right item. Shift with the left button opens the history instead of
// dragging, if the row has one.
bool TPListFrame::SGPListMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row)
{
    GridSelectRow(*SGPList, row);
    SGPListClick();
    if (button != Qt::LeftButton)
        return false;
    if ((modifiers & Qt::ShiftModifier) && TB_History->isEnabled()) {
        TB_History->trigger();
        return false;
    }
    // Taken at the press because copying or moving is decided by Ctrl at that moment; a key
    // released before the drop makes no difference.
    CtrlAtMouseDown = (modifiers & Qt::ControlModifier) != 0;
    DragStartRow = row;
    return true;
}

// Takes a drop from this grid or another source. The hour is read again afterwards and the row
// brought back into range, as the drop may have changed the number of items.
void TPListFrame::SGPListDragDrop(int code, int row)
{
    if (!HourGridAccepts(code) || row < 1)
        return;
    GridSelectRow(*SGPList, row);
    Day.SelIndex = row - 1;
    // Both positions count from 0: an item dragged from row 5 to row 2 gives target 1 and source
    // 4.
    HourGridDrop(Day, code, Day.SelIndex, DragStartRow - 1, WorkbenchDropSources(Day));
    DragSourceKind = 0;
    RefreshList();
    GridSelectRow(*SGPList, std::clamp(row, 1, SGPList->RowCount() - 1));
    SGPListClick();
    // The library's song details name the hours that hold the song, which the drop may change.
    if (TOrgPlist* library = LibraryWindow())
        library->OrgFrame1->ListSongClick();
}

// Puts the selected item into the library's pocket. It stays in the hour if a copy was asked for
// or Ctrl was held at the press. False means that no library window is open or nothing was taken;
// the grid is redrawn after a move, as a copy leaves the hour unchanged.
bool TPListFrame::fPocket_Copy(bool copy)
{
    TOrgPlist* library = LibraryWindow();
    if (!library)
        return false;
    const bool keep = copy || CtrlAtMouseDown;
    if (!HourToPocket(Day, keep, [library](const TMediaFileRec& element) {
            library->FrPocket1->AppendFile(element);
        }))
        return false;
    if (!keep)
        ShowPList();
    return true;
}

void TPListFrame::SetStepCaption(int step, const std::string& caption)
{
    // The full caption is kept, because a later resize has to fit it afresh and not the text
    // already broken for the old width.
    stepCaptions_[static_cast<size_t>(step)] = caption;
    QPushButton* button = Steps[static_cast<size_t>(step)];
    // Before its layout has placed it the button has no width of its own yet.
    const int room = button->testAttribute(Qt::WA_Resized) ? button->width() - 8 : INT_MAX;
    // Measured in bold, as the highlighted step shows it; a tenth smaller at most, then two lines.
    QFont font = this->font();
    font.setBold(true);
    // A font set in pixels reports -1 as its point size, which would be useless for fitting.
    const int size = std::max(font.pointSize(), 1);
    // The smallest size is computed in whole points: 10 allows 9, and 9 allows 8.
    const TFittedCaption fitted = FitCaption(
        caption, room, size, size * 9 / 10, [&font](const std::string& text, int points) {
            font.setPointSize(points);
            return QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
        });
    // Bold served the measuring; the button keeps its own font and takes over just the fitted
    // size.
    font = button->font();
    font.setPointSize(fitted.Size);
    button->setFont(font);
    button->setText(QString::fromStdString(fitted.Text));
    // The 4 makes up for the header's margins of 2 above and below: a hint of 40 gives 44, and a
    // single line stays at 34.
    if (TAPHeadLabel* header = StepHeaders[static_cast<size_t>(step)])
        header->setMinimumHeight(std::max(34, button->sizeHint().height() + 4));
}

bool TPListFrame::eventFilter(QObject* watched, QEvent* event)
{
    for (int step = 0; step < 6; ++step)
        if (watched == Steps[static_cast<size_t>(step)]) {
            // The new width is in effect when the event arrives, so the caption can be fitted to
            // it. False lets the button handle the event as well.
            if (event->type() == QEvent::Resize)
                SetStepCaption(step, stepCaptions_[static_cast<size_t>(step)]);
            return false;
        }
    // The hour's columns follow the grids' own sizes: a page laid out before the window was
    // first shown gets them only after this frame's.
    if ((watched == SGPList->viewport() || watched == SGExists->viewport()) &&
        event->type() == QEvent::Resize)
        TabHourResize();
    // True means that the drag helper used the event up, and the grid must not see it.
    if (watched == SGPList->viewport() && Drag.Event(event))
        return true;
    if (watched == SGPList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (SGPList->Row() - 1 < 0)
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The key handlers bring SelIndex in line with the grid's row before they act, since
            // Day works on SelIndex.
            SGPListClick();
            CallTracker(2);
            return true;
        }
        if (key->key() == Qt::Key_Space) {
            SGPListClick();
            N_PlayClick();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            SGPListClick();
            Day.DeleteSelected();
            ShowPList();
            return true;
        }
        if ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Returning true keeps the grid from moving its selection as well; MoveSelected has
            // already set it.
            MoveSelected(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPListFrame::TabHourResize()
{
    SGExists->SetColWidths(0, std::max(SGExists->ClientWidth(), 40));
    // Resizes can arrive before Init has set up the columns and after FormClose has freed them;
    // there is nothing to lay out then.
    if (!PlayListColumns().empty())
        ApplyPlayListView(*SGPList, ViewMode);
}

// Switches between view 0 and view 1. In view 1 the tab bar is hidden and PCLFrChange holds the
// page, so the user stays in the editor until the view is switched back.
void TPListFrame::TB_ViewClick()
{
    ViewMode = 1 - ViewMode;
    if (SetFullViewMode)
        SetFullViewMode(ViewMode);
    PCLFr->tabBar()->setVisible(ViewMode == 0);
    RefreshList();
}

void TPListFrame::TB_ShowClick()
{
    ShowPlayListViewSettings();
    ShowPList();
}

void TPListFrame::TB_SumarryClick()
{
    // The last open tab is read, handed to the window, which may change it, and written back if it
    // differs. The ini is closed while the window is open, since reading and writing each open it
    // for themselves.
    int tab = WithStationIni([](TIniFile& ini, const std::string&) { return ini.ReadInteger("PlayList", "TabSumarry", 0); });
    const int before = tab;
    ShowHourSummary(Day.HourList, tab);
    if (tab != before)
        WithStationIni([tab](TIniFile& ini, const std::string&) {
            ini.WriteInteger("PlayList", "TabSumarry", tab);
            return 0;
        });
}

void TPListFrame::NQuoteClick() { ShowLanguageQuota(Day.CurrentDate); }

void TPListFrame::InsertBlock(int kind)
{
    // One minute is offered as the starting value. The dialog works in TDateTime and Day in
    // seconds, hence the conversion both ways.
    const TDateTime length = InputTimeDialog("Задайте продолжительность блока", SecondsToDateTime(60));
    Day.InsertBlock(kind, DateTimeToSeconds(length));
    ShowPList();
}

// A row with a file opens the mix of three files. A command has no file, so its length is asked
// for instead, starting from the present one. An unfilled position does nothing.
void TPListFrame::SGPListDblClick()
{
    if (TB_Mix->isEnabled()) {
        CallTracker(2);
        return;
    }
    if (!Day.SelectionValid() || Day.HourList[static_cast<size_t>(Day.SelIndex)].Kind != etCommand)
        return;
    const TDateTime length = InputTimeDialog("Задайте продолжительность блока",
                                             SecondsToDateTime(Day.HourList[static_cast<size_t>(Day.SelIndex)].Mix.Length));
    Day.SetCommandLength(DateTimeToSeconds(length));
    ShowPList();
}

// Opens the mix editor around the selected item: n is 2 for three files and 1 for two. The changes
// come back into the hour after saving; until then the editor works on a copy.
void TPListFrame::CallTracker(int n)
{
    if (!Day.SelectionValid())
        return;
    CloseSmallPlayer();
    TMixWindow window(
        Day.HourList,
        [this](int position, const TMediaFileRec& element) {
            Day.WriteFileInList(position, element, true);
        },
        [](const TMediaFileRec& element) { return PocketFullFileName(element); },
        [this](int row) {
            GridSelectRow(*SGPList, row + 1);
            SGPListClick();
        });
    window.Open(Day.SelIndex, n);
    // A transition needs two files, and at the end of the day's material there may be just one.
    if (window.Slots.size() < 2)
        return;
    std::vector<TMediaFileRec> tracks = window.Slots;
    const bool saved = ShowMixEditor(
        CreateSharedPlayer(), tracks,
        [&window](TMediaFileRec& item) { return window.NextFile(item); }, TransitionSettings());
    if (!saved)
        return;
    // Puts the edited tracks back through the window, whose writing callback hands each element to
    // Day. The hour is then read again and the first of the mixed rows selected.
    window.StoreBack(tracks);
    RefreshList();
    GridSelectRow(*SGPList, window.First + 1);
    SGPListClick();
}

void TPListFrame::N_AnalyzeClick() { ShowPlacementAnalysis(Day.ShownHour, Day.SelIndex); }

// --- The panel in the library window ---

TPListFrame* CreateWorkbenchPanel(QWidget* parent)
{
    auto* frame = new TPListFrame(parent);
    // Init before Run: Run may open a restored day, which needs the columns and options that Init
    // prepares.
    frame->Init();
    frame->Run();
    return frame;
}

// BusyFlag is tested first, so that during generation or acceptance the user is not asked about
// unsaved changes. The frame is taken down after consent; false means that it stays in use and the
// library window has to stay open.
bool CloseWorkbenchPanel(TPListFrame& frame)
{
    if (frame.Day.BusyFlag || !frame.Day.CheckClose())
        return false;
    frame.FormClose();
    return true;
}
