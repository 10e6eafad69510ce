/*
 * Lets the user assign detector samples to music hours or to named templates. The left list holds
 * the owners, hours or templates depending on the page; the right list holds the samples of the
 * current kind; the middle one holds what the chosen owner has of that kind. Handlers pass the
 * chosen names with the kind, and the page where it matters, to the sample functions and then
 * refill the lists affected. Refilling sends no selection signals, so the View methods call one
 * another and end in VerifyBtn, which sets the buttons.
 */
#include "office/advertising/FChkForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "office/advertising/AdvWidgets.h"
#include "office/advertising/EChkParm.h"
#include "office/advertising/SampleSetup.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/Selradio.h"
#include "platform/ui/Forms.h"
#include "shared/ZMSetIni.h"

namespace {

// The QPointer becomes null by itself when the window is destroyed, so a closed window never
// leaves a dangling pointer here.
QPointer<TChkForm> OpenWindow;
// The tab index is used directly as the sample kind, so both arrays must keep the same order as
// the kinds.
const char* const KindTabs[SampleKindCount] = {"Влеты", "Вылеты", "Сведение"};
const char* const KindHeadings[SampleKindCount] = {"Назначенные влеты", "Назначенные вылеты",
                                                   "Сведение часов"};

// Refills a list and keeps the selection by position, not by name. If row 4 was current and four
// names remain, min(4, 3) selects row 3; if no row was current, none is selected.
void Fill(QListWidget& list, const std::vector<std::string>& names)
{
    const int row = list.currentRow();
    // Clearing and refilling would otherwise run the row handlers on a half-built list. The caller
    // must therefore update whatever depends on the selection itself.
    const QSignalBlocker blocker(list);
    list.clear();
    for (const std::string& name : names)
        list.addItem(QString::fromStdString(name));
    if (list.count() > 0 && row >= 0)
        list.setCurrentRow(std::min(row, list.count() - 1));
}

}  // namespace

TChkForm::TChkForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("ChkForm");
    // Closing destroys the window, which is what resets OpenWindow.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("Настройка детектора рекламы"));
    if (SeveralStations)
        setWindowTitle(windowTitle() + " " + QString::fromStdString(ZMIni.StationName));
    setMinimumSize(601, 301);

    PCBroad = new QTabWidget(this);
    PCBroad->setObjectName("PCBroad");
    // This page is empty because the tabs only switch the mode: ListBroad sits below them and
    // serves both pages.
    PCBroad->addTab(new QWidget(PCBroad), QString::fromUtf8("Музыкальные часы"));
    auto* setsPage = new QWidget(PCBroad);
    SBAddSh = NewAdvButton(setsPage, "SBAddSh", "Добавить");
    SBDelSh = NewAdvButton(setsPage, "SBDelSh", "Удалить шаблон");
    auto* setsButtons = new QHBoxLayout(setsPage);
    setsButtons->addWidget(SBAddSh);
    setsButtons->addWidget(SBDelSh);
    PCBroad->addTab(setsPage, QString::fromUtf8("Шаблоны образцов"));
    PCBroad->setMaximumHeight(80);
    PCBroad->setMinimumWidth(300);
    ListBroad = new QListWidget(this);
    ListBroad->setObjectName("ListBroad");

    LSetSamp = new QLabel(this);
    SBSet = NewAdvButton(this, "SBSet", "Назначить", "Назначть образец на выделенный час");
    SBDeSet = NewAdvButton(this, "SBDeSet", "Снять", "Снять образец с выделенного часа");
    LSetList = new QListWidget(this);
    LSetList->setObjectName("LSetSamp");

    TabKind = new QTabBar(this);
    TabKind->setObjectName("TabKind");
    for (const char* tab : KindTabs)
        TabKind->addTab(QString::fromUtf8(tab));
    SBAdd = NewAdvButton(this, "SBAdd", "Добавить образец");
    SBEdit = NewAdvButton(this, "SBEdit", "Изменить образец");
    SBDel = NewAdvButton(this, "SBDel", "Удалить образец");
    ListBrd = new QListWidget(this);
    ListBrd->setObjectName("ListBrd");
    ListBrd->setToolTip(QString::fromUtf8("Список существующих образцов"));

    auto* left = new QVBoxLayout;
    left->addWidget(PCBroad);
    left->addWidget(ListBroad, 1);
    auto* middleButtons = new QHBoxLayout;
    middleButtons->addWidget(SBSet);
    middleButtons->addWidget(SBDeSet);
    auto* middle = new QVBoxLayout;
    middle->addWidget(LSetSamp);
    middle->addLayout(middleButtons);
    middle->addWidget(LSetList, 1);
    auto* rightButtons = new QHBoxLayout;
    rightButtons->addWidget(SBAdd);
    rightButtons->addWidget(SBEdit);
    rightButtons->addWidget(SBDel);
    auto* right = new QVBoxLayout;
    right->addWidget(TabKind);
    right->addLayout(rightButtons);
    right->addWidget(ListBrd, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(middle, 1);
    layout->addLayout(right, 1);
    resize(900, 500);

    connect(PCBroad, &QTabWidget::currentChanged, this, [this] { ViewBroad(); });
    // The owner list doesn't depend on the kind, so it keeps its rows and selection while the
    // heading and the other two lists change.
    connect(TabKind, &QTabBar::currentChanged, this, [this] {
        LSetSamp->setText(QString::fromUtf8(KindHeadings[Kind()]));
        ViewAllRoll();
        ViewSetSamp();
    });
    connect(ListBroad, &QListWidget::currentRowChanged, this, [this] { ViewSetSamp(); });
    connect(ListBrd, &QListWidget::currentRowChanged, this, [this] { VerifyBtn(); });
    connect(LSetList, &QListWidget::currentRowChanged, this, [this] { VerifyBtn(); });
    connect(SBAdd, &QPushButton::clicked, this, &TChkForm::SBAddClick);
    connect(SBEdit, &QPushButton::clicked, this, &TChkForm::SBEditClick);
    connect(SBDel, &QPushButton::clicked, this, &TChkForm::SBDelClick);
    connect(SBSet, &QPushButton::clicked, this, &TChkForm::SBSetClick);
    connect(SBDeSet, &QPushButton::clicked, this, &TChkForm::SBDeSetClick);
    connect(SBAddSh, &QPushButton::clicked, this, &TChkForm::SBAddShClick);
    connect(SBDelSh, &QPushButton::clicked, this, &TChkForm::SBDelShClick);
    // Activating a row is a shortcut for the button, so it has to respect the button's state; the
    // list can be activated while assigning is not allowed.
    connect(ListBrd, &QListWidget::itemActivated, this, [this] {
        if (SBSet->isEnabled())
            SBSetClick();
    });
    connect(LSetList, &QListWidget::itemActivated, this, [this] {
        if (SBDeSet->isEnabled())
            SBDeSetClick();
    });

    // The first tabs became current before the signals were connected, so the first fill has to be
    // made by hand.
    LSetSamp->setText(QString::fromUtf8(KindHeadings[0]));
    ViewBroad();
    ViewAllRoll();
}

// Qt gives -1 when there is no current tab; the clamp turns that into the first page.
int TChkForm::Page() const
{
    return std::max(0, PCBroad->currentIndex());
}

// The result indexes KindHeadings, so -1 must not get through.
int TChkForm::Kind() const
{
    return std::max(0, TabKind->currentIndex());
}

// An empty string means that nothing is selected, and the callers test for that instead of a row
// number.
std::string TChkForm::Chosen(const QListWidget& list) const
{
    const QListWidgetItem* item = list.currentItem();
    return item ? item->text().toStdString() : std::string();
}

void TChkForm::ViewBroad()
{
    // Fill keeps the row number across a page change too, so row 3 of the hours becomes row 3 of
    // the templates if there are that many. ViewSetSamp then has to load the assignments of the
    // new owner.
    Fill(*ListBroad, Page() == 0 ? SampleClocks() : SampleSetNames());
    ViewSetSamp();
}

void TChkForm::ViewAllRoll()
{
    Fill(*ListBrd, SampleNames(Kind()));
    VerifyBtn();
}

void TChkForm::ViewSetSamp()
{
    const std::string owner = Chosen(*ListBroad);
    // Without an owner the middle list is emptied and no assignments are looked up.
    Fill(*LSetList,
         owner.empty() ? std::vector<std::string>{} : AssignedSamples(owner, Kind(), Page()));
    VerifyBtn();
}

// Assigning depends on the left and right lists together with the kind and the page, while
// removing needs only a row in the middle list. Any change to one of these must lead here, or the
// buttons show an outdated state.
void TChkForm::VerifyBtn()
{
    const std::string sample = Chosen(*ListBrd);
    SBEdit->setEnabled(!sample.empty());
    SBDel->setEnabled(!sample.empty());
    SBSet->setEnabled(CanAssign(Chosen(*ListBroad), sample, Kind(), Page()));
    SBDeSet->setEnabled(LSetList->currentItem() != nullptr);
}

void TChkForm::SBAddClick()
{
    // The empty name takes the place of the selected one that SBEditClick passes. The list is
    // refilled only when EditSample returns true.
    if (EditSample(OfficeSettings.Samples, "", Kind()))
        ViewAllRoll();
}

void TChkForm::SBEditClick()
{
    if (EditSample(OfficeSettings.Samples, Chosen(*ListBrd), Kind()))
        ViewAllRoll();
}

void TChkForm::SBDelClick()
{
    const std::string sample = Chosen(*ListBrd);
    if (sample.empty() || !RuleConfirm("Вы хотите удалить выделенный образец ?"))
        return;
    DeleteSample(sample, Kind());
    ViewAllRoll();
    // The deleted sample may also have been shown among the assigned ones, so the middle list is
    // read again too.
    ViewSetSamp();
}

void TChkForm::SBSetClick()
{
    // The button's state holds the last answer of CanAssign, so testing it repeats that check for
    // calls that don't come from a click.
    if (!SBSet->isEnabled())
        return;
    AssignSample(Chosen(*ListBroad), Chosen(*ListBrd), Kind(), Page());
    ViewSetSamp();
}

void TChkForm::SBDeSetClick()
{
    const std::string sample = Chosen(*LSetList);
    if (sample.empty())
        return;
    RemoveAssigned(Chosen(*ListBroad), sample, Kind());
    ViewSetSamp();
}

void TChkForm::SBAddShClick()
{
    // A template is created from a sample, so this is checked before the user is asked for a name.
    if (Chosen(*ListBrd).empty()) {
        RuleError("Для создания шаблона надо выбрать любой образец");
        return;
    }
    const std::string name = InputTextDialog("", "Укажите имя создаваемого шаблона", 40);
    if (name.empty())
        return;
    // CreateSampleSet reports failure as text; an empty string means the template was created.
    if (const std::string problem = CreateSampleSet(name, Chosen(*ListBrd), Kind());
        !problem.empty()) {
        RuleError(problem);
        return;
    }
    // The list must be rebuilt before the search, since the new name isn't in it yet. Selecting
    // the row found also loads its samples through the row signal; if the name isn't found, the
    // selection restored by Fill stays.
    ViewBroad();
    const QList<QListWidgetItem*> found =
        ListBroad->findItems(QString::fromStdString(name), Qt::MatchExactly);
    if (!found.isEmpty())
        ListBroad->setCurrentItem(found.front());
}

void TChkForm::SBDelShClick()
{
    const std::string name = Chosen(*ListBroad);
    if (name.empty()) {
        RuleError("Не указан удаляемый шаблон");
        return;
    }
    // A non-empty answer is the reason the template can't be deleted. It is shown in place of the
    // confirmation, so the user isn't asked about a deletion that won't happen.
    if (const std::string use = SampleSetUse(name); !use.empty()) {
        RuleError(use);
        return;
    }
    if (!RuleConfirm("Вы действительно хотите удалить этот шаблон?"))
        return;
    DeleteSampleSet(name);
    // The same row number stays selected, so the template after the deleted one becomes current,
    // or the new last one if the deleted one was at the end.
    ViewBroad();
}

void ShowDetectorSetup()
{
    ShowSingleWindow(OpenWindow, [] { return std::make_unique<TChkForm>(); });
}
