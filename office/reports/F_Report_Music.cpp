#include "office/reports/F_Report_Music.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "office/reports/ReportControls.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/RightsReports.h"
#include "office/reports/SongLists.h"
#include "shared/ZMLanguage.h"

namespace {

enum TMusicMode : int { mmOneSong, mmArtist, mmParameter, mmGroup, mmCatalogue, mmRights };

QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* caption,
                      const std::vector<const char*>& items, QButtonGroup*& group)
{
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString("GB") + name);
    group = new QButtonGroup(box);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(items[static_cast<size_t>(i)]), box);
        button->setObjectName(QString(name) + QString::number(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    group->button(0)->setChecked(true);
    return box;
}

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

    GBMode = RadioGroup(this, "RGMode", "Тип отчета",
                        {"По одной песне", "По исполнителю", "По параметру подробно",
                         "Сгруппированный", "По базе песен", "Об использованных песнях"},
                        RGMode);
    RGMode->button(mmRights)->setChecked(true);
    GBType = RadioGroup(this, "RGType", "Тип отчета",
                        {"Категория", "Стиль", "Настроение", "Язык", "Пол"}, RGType);
    GBSongs = RadioGroup(this, "RGSongs", "Тип отчета",
                         {"Все песни", "Только вышедшие", "Не выходившие"}, RGSongs);
    GBRAO = RadioGroup(
        this, "RGRAO", "Тип отчета",
        {"Сгруппированный РАО (Россия)", "Сгруппированный ДААСП (Украина)", "Подробный"}, RGRAO);

    SG = new QTableWidget(0, 2, this);
    SG->setObjectName("SG");
    SG->setHorizontalHeaderLabels(
        {QString::fromUtf8("Исполнитель"), QString::fromUtf8("Наименование")});
    SG->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG->setSelectionMode(QAbstractItemView::SingleSelection);
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->verticalHeader()->hide();
    SG->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    EFND = new QLineEdit(this);
    EFND->setObjectName("EFND");
    EFND->setToolTip(QString::fromUtf8("Строка поиска"));
    EFndEx = new QLineEdit(this);
    EFndEx->setObjectName("EFndEx");
    EFndEx->setToolTip(QString::fromUtf8("Строка поиска"));
    Execute = new QPushButton(QString::fromUtf8("Выполнить"), this);
    Execute->setObjectName("Execute");

    auto* left = new QVBoxLayout;
    left->addWidget(dates);
    left->addWidget(GBMode);
    left->addWidget(GBType);
    left->addWidget(GBSongs);
    left->addWidget(GBRAO);
    left->addWidget(Execute);
    left->addStretch(1);
    auto* finds = new QHBoxLayout;
    finds->addWidget(EFND);
    finds->addWidget(EFndEx);
    auto* right = new QVBoxLayout;
    right->addWidget(SG, 1);
    right->addLayout(finds);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    connect(RGMode, &QButtonGroup::idClicked, this, [this] { RGModeClick(); });
    connect(DES, &QDateEdit::dateChanged, this, [this] { RGModeClick(); });
    connect(DEE, &QDateEdit::dateChanged, this, [this] { RGModeClick(); });
    connect(UseTimeInterval, &QCheckBox::toggled, this, &TFr_Report_Music::UseTimeIntervalClick);
    connect(EFND, &QLineEdit::textChanged, this,
            [this](const QString& text) { FindInList(0, text); });
    connect(EFndEx, &QLineEdit::textChanged, this,
            [this](const QString& text) { FindInList(1, text); });
    connect(Execute, &QPushButton::clicked, this, &TFr_Report_Music::ExecuteClick);
}

void TFr_Report_Music::Init()
{
    const TDateTime today = Date();
    {
        const QSignalBlocker blockFrom(DES);
        const QSignalBlocker blockTo(DEE);
        DES->setDate(EditDateOf(today - 92));
        DEE->setDate(EditDateOf(today));
    }
    if (Lang)
        Lang->Translate(*this);
    RxTimeStart->setTime(QTime(6, 0));
    RxTimeEnd->setTime(QTime(23, 0));
    UseTimeIntervalClick();
}

TRepRange TFr_Report_Music::SetWhere() const
{
    TRepRange range;
    range.DateFrom = DateOfEdit(DES->date());
    range.DateTo = DateOfEdit(DEE->date());
    range.UseTime = UseTimeInterval->isChecked();
    range.TimeStart = TimeOfEdit(RxTimeStart->time());
    range.TimeEnd = TimeOfEdit(RxTimeEnd->time());
    range.OrderTimes = true;
    return range;
}

void TFr_Report_Music::UseTimeIntervalClick()
{
    const bool on = UseTimeInterval->isChecked();
    RxTimeStart->setVisible(on);
    RxTimeEnd->setVisible(on);
    LabTime->setVisible(on);
    RGModeClick();
}

void TFr_Report_Music::RGModeClick()
{
    const int mode = RGMode->checkedId();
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
    if (!entries.empty())
        SG->selectRow(0);
}

void TFr_Report_Music::FindInList(int column, const QString& text)
{
    if (text.isEmpty())
        return;
    const int rows = SG->rowCount();
    const int start = std::max(SG->currentRow(), 0);
    for (int step = 0; step < rows; ++step) {
        const int row = (start + step) % rows;
        const QTableWidgetItem* item = SG->item(row, column);
        if (item && item->text().startsWith(text, Qt::CaseInsensitive)) {
            SG->selectRow(row);
            SG->scrollToItem(item);
            return;
        }
    }
}

void TFr_Report_Music::ExecuteClick()
{
    const TRepRange range = SetWhere();
    const int row = SG->currentRow();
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
            music.GenFileType(RGType->checkedId());
            break;
        case mmGroup:
            music.GenFileTypeGroup(RGType->checkedId());
            break;
        case mmCatalogue: {
            TSongLists lists;
            lists.Range = range;
            lists.GenFileAllSongs(RGSongs->checkedId());
            break;
        }
        default: {
            TRightsReports rights;
            rights.Range = range;
            rights.GenFileRAO(RGRAO->checkedId());
            break;
        }
    }
}
