/*
 * Shows the controls that the chosen report kind needs and hands their values to one of three
 * report classes. A change of kind, date or time switch ends in RGModeClick, which sets what is
 * visible and, for the two kinds that start from a picked row, refills the table through SGShow.
 * ExecuteClick reads the range and choices afresh and takes only the picked names from the table.
 * The constructor leaves the visibility unset, so Init has to run before the page is used.
 */
#include "office/reports/F_Report_Music.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>

#include "office/reports/ReportControls.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/RightsReports.h"
#include "office/reports/SongLists.h"
#include "shared/ZMLanguage.h"

namespace {

// RGMode->checkedId() is compared with these values, so their order must match the captions given
// to GBMode: mmOneSong is 0 for the first, mmRights is 5 for the sixth.
enum TMusicMode : int { mmOneSong, mmArtist, mmParameter, mmGroup, mmCatalogue, mmRights };

}  // namespace

TFr_Report_Music::TFr_Report_Music(QWidget* parent) : QFrame(parent)
{
    setObjectName("Fr_Report_Music");
    const TPeriodBox period = NewPeriodBox(this, "DES", "DEE");
    QGroupBox* dates = period.box;
    DES = period.start;
    DEE = period.end;
    UseTimeInterval = period.useTime;
    RxTimeStart = period.timeStart;
    RxTimeEnd = period.timeEnd;
    LabTime = period.timeLabel;

    GBMode = NewRadioGroup(this, "RGMode", "Тип отчета",
                           {"По одной песне", "По исполнителю", "По параметру подробно",
                            "Сгруппированный", "По базе песен", "Об использованных песнях"},
                           RGMode, 0);
    // Checking a button in code raises no idClicked, so this does not run RGModeClick.
    RGMode->button(mmRights)->setChecked(true);
    GBType = NewRadioGroup(this, "RGType", "Тип отчета",
                           {"Категория", "Стиль", "Настроение", "Язык", "Пол"}, RGType, 0);
    GBSongs = NewRadioGroup(this, "RGSongs", "Тип отчета",
                            {"Все песни", "Только вышедшие", "Не выходившие"}, RGSongs, 0);
    GBRAO = NewRadioGroup(
        this, "RGRAO", "Тип отчета",
        {"Сгруппированный РАО (Россия)", "Сгруппированный ДААСП (Украина)", "Подробный"}, RGRAO, 0);

    SG = NewChoiceTable(this, "SG", {"Исполнитель", "Наименование"});
    EFND = new QLineEdit(this);
    EFND->setObjectName("EFND");
    EFND->setToolTip(QString::fromUtf8("Строка поиска"));
    EFndEx = new QLineEdit(this);
    EFndEx->setObjectName("EFndEx");
    EFndEx->setToolTip(QString::fromUtf8("Строка поиска"));
    Execute = new QPushButton(QString::fromUtf8("Выполнить"), this);
    Execute->setObjectName("Execute");

    LayOutChoicePage(*this, {dates, GBMode, GBType, GBSongs, GBRAO, Execute}, *SG, *EFND, *EFndEx);

    connect(RGMode, &QButtonGroup::idClicked, this, [this] { RGModeClick(); });
    connect(DES, &QDateEdit::dateChanged, this, [this] { RGModeClick(); });
    connect(DEE, &QDateEdit::dateChanged, this, [this] { RGModeClick(); });
    connect(UseTimeInterval, &QCheckBox::toggled, this, &TFr_Report_Music::UseTimeIntervalClick);
    connect(Execute, &QPushButton::clicked, this, &TFr_Report_Music::ExecuteClick);
}

void TFr_Report_Music::Init()
{
    const TDateTime today = Date();
    {
        // Unblocked, each setDate could run RGModeClick, and with a pick kind that means a query,
        // the first of them on a half-set range. The call at the end of Init refreshes the page
        // once instead.
        const QSignalBlocker blockFrom(DES);
        const QSignalBlocker blockTo(DEE);
        DES->setDate(ToQDate(today - 92));
        DEE->setDate(ToQDate(today));
    }
    if (Lang)
        Lang->Translate(*this);
    // The times are set before the refresh below, so that its query already sees 6:00 to 23:00 if
    // the day window is on.
    RxTimeStart->setTime(QTime(6, 0));
    RxTimeEnd->setTime(QTime(23, 0));
    // Called directly because Init does not toggle the box; through RGModeClick it also settles
    // the other controls.
    UseTimeIntervalClick();
}

TRepRange TFr_Report_Music::SetWhere() const
{
    TRepRange range;
    range.DateFrom = FromQDate(DES->date());
    range.DateTo = FromQDate(DEE->date());
    range.UseTime = UseTimeInterval->isChecked();
    range.TimeStart = TimeOfEdit(RxTimeStart->time());
    range.TimeEnd = TimeOfEdit(RxTimeEnd->time());
    // The general air report sets this to false and keeps its times as entered; the reports of
    // this page do not.
    range.OrderTimes = true;
    return range;
}

void TFr_Report_Music::UseTimeIntervalClick()
{
    const bool on = UseTimeInterval->isChecked();
    RxTimeStart->setVisible(on);
    RxTimeEnd->setVisible(on);
    LabTime->setVisible(on);
    // The day window is part of the range, so switching it can change the pick list.
    RGModeClick();
}

void TFr_Report_Music::RGModeClick()
{
    const int mode = RGMode->checkedId();
    // Only these two kinds work from a table row; the others skip the query.
    const bool pick = mode == mmOneSong || mode == mmArtist;
    SG->setVisible(pick);
    EFND->setVisible(pick);
    EFndEx->setVisible(pick);
    GBType->setVisible(mode == mmParameter || mode == mmGroup);
    GBSongs->setVisible(mode == mmCatalogue);
    GBRAO->setVisible(mode == mmRights);
    if (pick)
        SGShow(mode);
}

void TFr_Report_Music::SGShow(int mode)
{
    TMusicReports reports;
    reports.Range = SetWhere();
    std::vector<std::pair<std::string, std::string>> entries;
    try {
        entries = reports.PickList(mode);
    } catch (const std::exception& e) {
        // entries is still empty after a failure, so the code below clears the table rather than
        // leaving old rows.
        ShowReportFailure(e);
    }
    SG->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        SG->setItem(
            row, 0,
            new QTableWidgetItem(QString::fromStdString(entries[static_cast<size_t>(row)].first)));
        SG->setItem(
            row, 1,
            new QTableWidgetItem(QString::fromStdString(entries[static_cast<size_t>(row)].second)));
    }
    // Makes the first row current, so "Выполнить" has a pick without a click.
    if (!entries.empty())
        SG->selectRow(0);
}

void TFr_Report_Music::ExecuteClick()
{
    const TRepRange range = SetWhere();
    const int row = SG->currentRow();
    // Gives an empty text when no row is current or the cell has no item; the report is then still
    // called, with empty names.
    const auto cell = [this, row](int column) {
        const QTableWidgetItem* item = row >= 0 ? SG->item(row, column) : nullptr;
        return item ? item->text().toStdString() : std::string();
    };
    TMusicReports music;
    music.Range = range;
    switch (RGMode->checkedId()) {
        case mmOneSong:
            music.GenFile1Music(cell(0), cell(1));
            break;
        case mmArtist:
            music.GenFileArtist(cell(0));
            break;
        case mmParameter:
            // GBType serves both parameter kinds, so detailed and grouped reports share one
            // choice.
            music.GenFileType(RGType->checkedId());
            break;
        case mmGroup:
            music.GenFileTypeGroup(RGType->checkedId());
            break;
        // The braces end the life of lists before the next label; C++ does not allow a jump to
        // default past its initialisation.
        case mmCatalogue: {
            TSongLists lists;
            lists.Range = range;
            lists.GenFileAllSongs(RGSongs->checkedId());
            break;
        }
        // Takes mmRights, and would also take -1 if no kind were checked.
        default: {
            TRightsReports rights;
            rights.Range = range;
            rights.GenFileRAO(RGRAO->checkedId());
            break;
        }
    }
}
