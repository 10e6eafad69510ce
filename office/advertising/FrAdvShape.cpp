#include "office/advertising/FrAdvShape.h"

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvTables.h"
#include "office/advertising/AdvWidgets.h"
#include "office/advertising/FAdvFollow.h"
#include "office/advertising/Fr_AdvAddShape.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/FDialog.h"
#include "platform/db/sql/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DisabledWhile.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StoredValue.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/station/AdvFollow.h"

namespace {

QTimeEdit* NewTimeEdit(QWidget* parent, const char* name, const char* hint)
{
    auto* edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("mm:ss");
    edit->setMinimumTime(QTime(0, 0));
    edit->setMaximumTime(QTime(0, 30));
    edit->setToolTip(QString::fromUtf8(hint));
    PrepareTypedEdit(*edit);
    return edit;
}

QTime MsToTime(int32_t ms)
{
    return QTime(0, 0).addMSecs(ms);
}

int32_t TimeToMs(const QTime& time)
{
    return QTime(0, 0).msecsTo(time);
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption, const char* hint = "")
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    box->setToolTip(QString::fromUtf8(hint));
    return box;
}

std::vector<std::string> AdvertisingMinilists()
{
    TQuery q;
    q.SQL.Add("SELECT FName FROM " + AdvTable(kBlockParmTable) +
              " WHERE FTypeBlock=4 ORDER BY FName");
    q.Open();
    std::vector<std::string> names;
    for (; !q.Eof(); q.Next())
        names.push_back(q.Fields(0).AsString());
    return names;
}

std::vector<std::string> SampleSets()
{
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FNameBrd FROM " + AdvTable(kSetSamplTable) +
              " WHERE FSKey=1 ORDER BY FNameBrd");
    q.Open();
    std::vector<std::string> names;
    for (; !q.Eof(); q.Next())
        names.push_back(q.Fields(0).AsString());
    return names;
}

// The fill order as four parts in the types' colours.
class TFollowStrip : public QPushButton {
public:
    TFollowStrip(QWidget* parent, std::function<int()> order)
        : QPushButton(parent), order_(std::move(order))
    {
        setObjectName("SBFollow");
        setMinimumHeight(26);
        setToolTip(QString::fromUtf8("Последовательность типов роликов в блоке"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        for (int i = 0; i < AdvRollTypeCount; ++i) {
            const int left = width() * i / 4;
            const int right = width() * (i + 1) / 4;
            const int type = GetFollowType(order_(), i);
            const TColor color = GetAdvTypeColor(type);
            painter.fillRect(left, 0, right - left, height(), ToQColor(color));
            painter.setPen(ToQColor(ContrastTextColor(color)));
            painter.drawText(QRect(left + 2, 0, right - left - 2, height()),
                             Qt::AlignVCenter | Qt::AlignLeft,
                             QString::fromStdString(GetAdvTypeFullName(type)));
        }
    }

private:
    std::function<int()> order_;
};

const char* const TypeTabs[AdvRollTypeCount] = {"Коммерческий", "Политический", "Анонсный",
                                                "Другое"};

}  // namespace

TFrAdvShape::TFrAdvShape(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrAdvShape");
    setWindowTitle(QString::fromUtf8("Редактор шаблонов рекламных блоков"));
    setMinimumSize(600, 446);
    resize(1100, 620);

    SGShapes = NewAdvGrid(this, "SGShapes", {"Название шаблона"});
    SGShapes->setFixedWidth(220);
    SGShapes->SetColWidths(0, 214);
    PaintGreyRows(*SGShapes, [](int) { return false; });

    PanEdit = new QWidget(this);
    PanEdit->setObjectName("PanEdit");
    ESize = NewTimeEdit(PanEdit, "ESize", "Длина блока (мм:сс)");
    EPreload =
        NewTimeEdit(PanEdit, "EPreload", "Время, на сколько раньше блок можно ставить в эфир");
    EWait = NewTimeEdit(PanEdit, "EWait", "Сколько ждать завершения предыдущей композиции.");
    EAddReserv = NewTimeEdit(PanEdit, "EAddReserv", "Планируемое время в блоке под добивку");
    CBShape = NewChoiceBox(PanEdit, "CBShape");
    auto* times = new QFormLayout;
    times->addRow(QString::fromUtf8("Длина блока"), ESize);
    times->addRow(QString::fromUtf8("Предзагрузка"), EPreload);
    times->addRow(QString::fromUtf8("Ожидание"), EWait);
    times->addRow(QString::fromUtf8("Резерв добивки"), EAddReserv);
    times->addRow(QString::fromUtf8("Образцы детектора"), CBShape);

    auto* control = new QGroupBox(QString::fromUtf8("Параметры управления выходом блока"), PanEdit);
    CBAlways = NewCheck(control, "CBAlways", "Выходит всегда",
                        "Блок выходит независимо от наличия рекламы");
    CBStopAir =
        NewCheck(control, "CBStopAir", "Восстановить ретрансляцию",
                 "Блок не может выйти без возврата к ретрансляции (только для часов ретрансляции)");
    CBControlTime = NewCheck(control, "CBControlTime", "Контроль времени старта блока",
                             "Добивка выбирается по времени старта блока");
    CBSkipNotRec = NewCheck(control, "CBSkipNotRec", "Удалять при нераспознавании");
    CBSRegion = NewCheck(control, "CBSRegion", "Оповещать регионы о блоке");
    auto* controlLayout = new QVBoxLayout(control);
    for (QCheckBox* box : {CBAlways, CBStopAir, CBControlTime, CBSkipNotRec, CBSRegion})
        controlLayout->addWidget(box);

    SBFollow = new TFollowStrip(PanEdit, [this] { return work_ ? int{work_->FFollow} : 0; });
    TabFollow = new QTabBar(PanEdit);
    TabFollow->setObjectName("TabFollow");
    for (const char* tab : TypeTabs)
        TabFollow->addTab(QString::fromUtf8(tab));
    CBStart = NewChoiceBox(PanEdit, "CBStart");
    CBEnd = NewChoiceBox(PanEdit, "CBEnd");
    CBNoFree1 =
        NewCheck(PanEdit, "CBNoFree1", "Убирать при пустом блоке", "Убирать влет при пустом блоке");
    CBNoFree2 =
        NewCheck(PanEdit, "CBNoFree2", "Убрать при пустом блоке", "Убирать вылет при пустом блоке");
    CBCommonOut = NewCheck(PanEdit, "CBCommonOut", "Общий вылет");
    auto* stings = new QFormLayout;
    stings->addRow(QString::fromUtf8("Влет"), CBStart);
    stings->addRow(QString(), CBNoFree1);
    stings->addRow(QString::fromUtf8("Вылет"), CBEnd);
    stings->addRow(QString(), CBNoFree2);
    stings->addRow(QString(), CBCommonOut);

    GBFree = new QGroupBox(QString::fromUtf8("Пустышка блока"), PanEdit);
    GBFree->setObjectName("GBFree");
    CBFree = NewChoiceBox(GBFree, "CBFree");
    CBFreeOrder = NewChoiceBox(GBFree, "CBFreeOrder");
    for (const char* item : {"Между влетом и вылетом", "Перед добивкой", "После добивки"})
        CBFreeOrder->addItem(QString::fromUtf8(item));
    auto* freeLayout = new QHBoxLayout(GBFree);
    freeLayout->addWidget(CBFree);
    freeLayout->addWidget(CBFreeOrder);

    CBEnd2 = NewChoiceBox(PanEdit, "CBEnd2");
    CBAnn = NewChoiceBox(PanEdit, "CBAnn");
    CBAnn2 = NewChoiceBox(PanEdit, "CBAnn2");
    CBClear1 = NewCheck(PanEdit, "CBClear1", "Убирать минилист при переполненном блоке");
    CBClear2 = NewCheck(PanEdit, "CBClear2", "Убирать минилист при переполненном блоке");
    CBAddShape = NewChoiceBox(PanEdit, "CBAddShape");
    SBEditAddShape = NewAdvButton(PanEdit, "SBEditAddShape", "...", "Редактировать шаблон добивок");
    auto* addShape = new QHBoxLayout;
    addShape->addWidget(CBAddShape, 1);
    addShape->addWidget(SBEditAddShape);
    auto* more = new QFormLayout;
    more->addRow(QString::fromUtf8("Отбивка после добивки (\"Вылет 2\")"), CBEnd2);
    more->addRow(QString::fromUtf8("Минилист перед блоком"), CBAnn);
    more->addRow(QString(), CBClear1);
    more->addRow(QString::fromUtf8("Минилист после блока"), CBAnn2);
    more->addRow(QString(), CBClear2);
    more->addRow(QString::fromUtf8("Шаблон добивок"), addShape);

    auto* denied = new QGroupBox(QString::fromUtf8(" Запретить выпуск блока при режиме "), PanEdit);
    RxDeniedMode = NewDeniedModeList(denied, 0.5);
    RxDeniedMode->setObjectName("RxDeniedMode");
    auto* deniedLayout = new QVBoxLayout(denied);
    deniedLayout->addWidget(RxDeniedMode);

    LSave = new QLabel(PanEdit);
    LSave->setObjectName("LSave");
    LSave->setFixedHeight(6);
    SBSave = NewAdvButton(PanEdit, "SBSave", "Сохранить");
    SBSaveClose = NewAdvButton(PanEdit, "SBSaveClose", "Сохранить и закрыть");

    auto* left = new QVBoxLayout;
    left->addLayout(times);
    left->addWidget(control);
    left->addWidget(denied);
    auto* right = new QVBoxLayout;
    right->addWidget(SBFollow);
    right->addWidget(TabFollow);
    right->addLayout(stings);
    right->addWidget(GBFree);
    right->addLayout(more);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(SBSave);
    saveRow->addWidget(SBSaveClose);
    auto* panLayout = new QVBoxLayout(PanEdit);
    panLayout->setContentsMargins(0, 0, 0, 0);
    panLayout->addLayout(columns, 1);
    panLayout->addWidget(LSave);
    panLayout->addLayout(saveRow);

    SBAdd = NewAdvButton(this, "SBAdd", "Создать новый шаблон");
    SBCopy = NewAdvButton(this, "SBCopy", "Скопировать");
    SBDel = NewAdvButton(this, "SBDel", "Удалить шаблон");
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(SGShapes, 1);
    listButtons->addWidget(SBAdd);
    listButtons->addWidget(SBCopy);
    listButtons->addWidget(SBDel);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(listButtons);
    layout->addWidget(PanEdit, 1);

    FullCombo();
    ReadShapes();

    connect(SGShapes, &TStringGrid::SelectionChanged, this, &TFrAdvShape::SGShapesClick);
    for (QTimeEdit* edit : {ESize, EPreload, EWait, EAddReserv})
        connect(edit, &QTimeEdit::timeChanged, this, [this] { Edited(); });
    for (QComboBox* box :
         {CBShape, CBStart, CBEnd, CBFree, CBFreeOrder, CBEnd2, CBAnn, CBAnn2, CBAddShape})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Edited(); });
    for (QCheckBox* box : {CBAlways, CBStopAir, CBControlTime, CBSkipNotRec, CBSRegion, CBNoFree1,
                           CBNoFree2, CBCommonOut, CBClear1, CBClear2})
        connect(box, &QCheckBox::toggled, this, [this] { Edited(); });
    connect(RxDeniedMode, &QListWidget::itemChanged, this, [this] { Edited(); });
    connect(TabFollow, &QTabBar::currentChanged, this, [this] { FullData(); });
    connect(SBFollow, &QPushButton::clicked, this, &TFrAdvShape::FollowClick);
    connect(SBAdd, &QPushButton::clicked, this, &TFrAdvShape::SBAddClick);
    connect(SBCopy, &QPushButton::clicked, this, &TFrAdvShape::SBCopyClick);
    connect(SBDel, &QPushButton::clicked, this, &TFrAdvShape::SBDelClick);
    connect(SBSave, &QPushButton::clicked, this, [this] { SBSaveClick(); });
    connect(SBSaveClose, &QPushButton::clicked, this, [this] {
        if (SBSaveClick())
            accept();
    });
    connect(SBEditAddShape, &QPushButton::clicked, this, [this] {
        {
            const TDisabledWhile editing(*SBEditAddShape);
            ShowAddShapeEditor(ChoiceText(*CBAddShape));
        }
        FillChoiceBox(*CBAddShape, "Отсутствует", DistinctValues(kAdvAddShapeTable, "FName"));
    });
}

void TFrAdvShape::FullCombo()
{
    FillChoiceBox(*CBStart, "Отсутствует", DistinctValues(kAdvStartsTable, "FGroup"));
    const std::vector<std::string> ends = DistinctValues(kAdvEndsTable, "FGroup");
    FillChoiceBox(*CBEnd, "Отсутствует", ends);
    FillChoiceBox(*CBEnd2, "Отсутствует", ends);
    FillChoiceBox(*CBFree, "Отсутствует", DistinctValues(kAdvFreesTable, "FGroup"));
    const std::vector<std::string> minilists = AdvertisingMinilists();
    FillChoiceBox(*CBAnn, "Отсутствует", minilists);
    FillChoiceBox(*CBAnn2, "Отсутствует", minilists);
    FillChoiceBox(*CBShape, HourSampleSet, SampleSets());
    FillChoiceBox(*CBAddShape, "Отсутствует", DistinctValues(kAdvAddShapeTable, "FName"));
}

void TFrAdvShape::ReadShapes()
{
    LoadAdvShapes(shapes_);
    TGridRows rows;
    for (const TAdvShapeRec& shape : shapes_)
        rows.push_back({shape.FName});
    FillAdvGrid(*SGShapes, rows);
}

void TFrAdvShape::SelectShape(const std::string& name)
{
    const int index = FindAdvShape(shapes_, name);
    SelectDataRow(*SGShapes, index < 0 ? 0 : index);
    SGShapesClick();
}

void TFrAdvShape::SGShapesClick()
{
    const int index = SelectedDataRow(*SGShapes);
    if (index >= 0 && index < static_cast<int>(shapes_.size()))
        work_ = shapes_[static_cast<size_t>(index)];
    else
        work_.reset();
    PanEdit->setEnabled(work_.has_value());
    SBDel->setEnabled(work_.has_value());
    SBCopy->setEnabled(work_.has_value());
    modified_ = false;
    FullData();
}

void TFrAdvShape::FullData()
{
    loading_ = true;
    const TAdvShapeRec shape = work_.value_or(TAdvShapeRec{});
    ESize->setTime(MsToTime(shape.FSize));
    EPreload->setTime(MsToTime(shape.FPreload));
    EWait->setTime(MsToTime(shape.FWaitTime));
    EAddReserv->setTime(MsToTime(shape.FAddReserv));
    SelectChoice(*CBShape, shape.FShape);
    CBAlways->setChecked(shape.FAlways);
    CBStopAir->setChecked(shape.FStopAir);
    CBControlTime->setChecked(shape.FControlTime);
    CBSkipNotRec->setChecked(shape.FSkipNotRec);
    CBSRegion->setChecked(shape.FSRegion);
    const size_t tab = static_cast<size_t>(std::max(0, TabFollow->currentIndex()));
    SelectChoice(*CBStart, shape.FStart[tab]);
    SelectChoice(*CBEnd, shape.FEnd[tab]);
    CBNoFree1->setChecked(shape.FNoFree1);
    CBNoFree2->setChecked(shape.FNoFree2);
    CBCommonOut->setChecked(shape.FCommonOut);
    SelectChoice(*CBFree, shape.FFreeG);
    ShowStoredIndex(*CBFreeOrder, shape.FFreeOrder);
    SelectChoice(*CBEnd2, shape.FEnd2G);
    SelectChoice(*CBAnn, shape.FAnn);
    SelectChoice(*CBAnn2, shape.FAnn2);
    CBClear1->setChecked(shape.FClear1);
    CBClear2->setChecked(shape.FClear2);
    SelectChoice(*CBAddShape, shape.FAddShape);
    SetDeniedModes(*RxDeniedMode, shape.FDenied);
    loading_ = false;
    RefView();
}

void TFrAdvShape::RefView()
{
    const bool always = work_ && work_->FAlways;
    const bool first = TabFollow->currentIndex() == 0;
    CBNoFree1->setVisible(first && always);
    CBNoFree2->setVisible(first && always);
    CBCommonOut->setVisible(first);
    GBFree->setVisible(always);
    CBFreeOrder->setVisible(CBFree->currentIndex() > 0);
    CBClear1->setVisible(CBAnn->currentIndex() > 0);
    CBClear2->setVisible(CBAnn2->currentIndex() > 0);
    LSave->setStyleSheet(
        modified_
            ? "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #C0E0C0, stop:1 white);"
            : "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 silver, stop:1 white);");
    SBFollow->update();
}

void TFrAdvShape::Edited()
{
    if (loading_ || !work_)
        return;
    TAdvShapeRec& shape = *work_;
    shape.FSize = TimeToMs(ESize->time());
    shape.FPreload = TimeToMs(EPreload->time());
    shape.FWaitTime = TimeToMs(EWait->time());
    shape.FAddReserv = TimeToMs(EAddReserv->time());
    shape.FShape = ChoiceText(*CBShape);
    shape.FAlways = CBAlways->isChecked();
    shape.FStopAir = CBStopAir->isChecked();
    shape.FControlTime = CBControlTime->isChecked();
    shape.FSkipNotRec = CBSkipNotRec->isChecked();
    shape.FSRegion = CBSRegion->isChecked();
    const size_t tab = static_cast<size_t>(std::max(0, TabFollow->currentIndex()));
    shape.FStart[tab] = ChoiceText(*CBStart);
    shape.FEnd[tab] = ChoiceText(*CBEnd);
    shape.FNoFree1 = CBNoFree1->isChecked();
    shape.FNoFree2 = CBNoFree2->isChecked();
    shape.FCommonOut = CBCommonOut->isChecked();
    shape.FFreeG = ChoiceText(*CBFree);
    shape.FFreeOrder = static_cast<uint8_t>(std::max(0, StoredIndex(*CBFreeOrder)));
    shape.FEnd2G = ChoiceText(*CBEnd2);
    shape.FAnn = ChoiceText(*CBAnn);
    shape.FAnn2 = ChoiceText(*CBAnn2);
    shape.FClear1 = CBClear1->isChecked();
    shape.FClear2 = CBClear2->isChecked();
    shape.FAddShape = ChoiceText(*CBAddShape);
    shape.FDenied = static_cast<uint8_t>(DeniedModes(*RxDeniedMode));
    const TAdvShapeRec before = shape;
    ApplyShapeRules(shape);
    modified_ = true;
    if (before != shape)
        FullData();
    else
        RefView();
}

void TFrAdvShape::FollowClick()
{
    if (loading_ || !work_)
        return;
    int order = work_->FFollow;
    ShowAdvFollow(order);
    if (order != work_->FFollow) {
        work_->FFollow = static_cast<uint8_t>(order);
        modified_ = true;
    }
    RefView();
    TabFollow->update();
}

bool TFrAdvShape::SBSaveClick()
{
    if (!work_ || !modified_)
        return true;
    if (const std::string problem = AdvShapeProblem(*work_); !problem.empty()) {
        RuleError(problem);
        return false;
    }
    WriteAdvShape(*work_);
    const int index = FindAdvShape(shapes_, work_->FName);
    if (index >= 0)
        shapes_[static_cast<size_t>(index)] = *work_;
    modified_ = false;
    RefView();
    return true;
}

bool TFrAdvShape::AddShape(const std::string& name, bool copy)
{
    if (name.empty())
        return false;
    if (FindAdvShape(shapes_, name) >= 0) {
        RuleError("Шаблон " + name + " уже существует!");
        return false;
    }
    TAdvShapeRec shape = copy && work_ ? *work_ : NewAdvShape(name);
    shape.FName = name;
    if (const std::string problem = AdvShapeProblem(shape); !problem.empty()) {
        RuleError(problem);
        return false;
    }
    WriteAdvShape(shape);
    ReadShapes();
    SelectShape(name);
    return true;
}

void TFrAdvShape::SBAddClick()
{
    AddShape(InputTextDialog("", "Введите название нового шаблона",
                             static_cast<int>(AdvShapeNameLength)),
             false);
}

void TFrAdvShape::SBCopyClick()
{
    if (!work_ || work_->FName.empty())
        return;
    AddShape(InputTextDialog("", "Введите название нового шаблона",
                             static_cast<int>(AdvShapeNameLength)),
             true);
}

void TFrAdvShape::SBDelClick()
{
    if (!work_ || work_->FName.empty())
        return;
    const std::string name = work_->FName;
    if (const std::string use = AdvShapeUse(name); !use.empty()) {
        RuleError(use);
        return;
    }
    if (!RuleConfirm("Удалить шаблон " + name + "?"))
        return;
    if (!DeleteAdvShape(name))
        RuleError("Ошибка удаления шаблона " + name);
    const int row = SelectedDataRow(*SGShapes);
    ReadShapes();
    SelectDataRow(*SGShapes, std::min(row, static_cast<int>(shapes_.size()) - 1));
    SGShapesClick();
}

void ShowAdvShapeEditor(const std::string& name)
{
    TFrAdvShape window;
    window.SelectShape(name);
    Dialogs().RunModal(window);
}
