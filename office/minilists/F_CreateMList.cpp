/*
 * Builds the dialog for a minilist's parameters and carries a TMinilistParams between the stored
 * list and the widgets. ShowMinilistParameters runs LoadValues first, which picks create or edit
 * mode by whether a name was given, and opens the dialog only when that succeeds. The save button
 * collects the widgets through Values, has the result checked, and then either creates the list
 * or, once CheckTypeList has agreed to a change of type, saves over the stored one. LoadValues
 * sets editing_ and previousType_, which decide that path, so it has to run before the button is
 * used.
 */
#include "office/minilists/F_CreateMList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistModel.h"
#include "office/shell/AddShapeEditing.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "platform/ui/DisabledWhile.h"
#include "platform/ui/StoredValue.h"
#include "platform/ui/TypedEdit.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

// The length is passed along because a string_view need not end in a null character. The bytes are
// taken as UTF-8.
QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Fills a drop-down list with a first item and the values; selects `chosen`, item 0 when
// it is empty or not among them.
void FillChoice(QComboBox& box, const char* first, const std::vector<std::string>& values,
                const std::string& chosen)
{
    // Clearing first lets a box be filled again. On a box already connected, clearing and adding
    // also fire currentIndexChanged, so handlers must cope with an index of -1 in between.
    box.clear();
    box.addItem(first);
    // An empty value would become a blank item beside item 0, and both would be read back by
    // Chosen as an empty string.
    for (const std::string& value : values)
        if (!value.empty())
            box.addItem(Q(value));
    // findText answers -1 for a name that is not listed. Passed on as it is, that would leave the
    // box with nothing selected instead of item 0.
    const int index = chosen.empty() ? 0 : box.findText(Q(chosen));
    box.setCurrentIndex(std::max(index, 0));
}

// Shows a stored choice: its item, item 0 when it is empty; one the list lacks (a template or
// a group gone) is shown as such and kept until the user chooses another.
void ShowChoice(QComboBox& box, const std::string& stored)
{
    // The box must be filled before this, because an empty stored value is shown through the
    // caption of item 0.
    ShowStoredItem(box, stored.empty() ? box.itemText(0) : Q(stored), {});
}

// The reverse of ShowChoice: item 0 carries the caption for "no choice" and is read as an empty
// string, so that caption never gets into the parameters.
std::string Chosen(const QComboBox& box)
{
    return box.currentIndex() == 0 ? std::string() : StoredItem(box).toStdString();
}

}  // namespace

// Each widget gets this dialog or PanParm as its parent, which owns and deletes it. The drop-down
// lists are filled before their signals are connected, so CBTypeChange does not run here and
// LoadValues has to call it.
TFr_CreateMList::TFr_CreateMList(QWidget* parent) : QDialog(parent)
{
    setObjectName("Fr_CreateMList");
    setWindowTitle("Миниплейлист");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EName = new QLineEdit(this);
    EName->setObjectName("EName");
    CBCategory = new QComboBox(this);
    CBCategory->setObjectName("CBCategory");
    // Editable, so a category that no list uses yet can be typed. Values therefore reads the text
    // and not the index.
    CBCategory->setEditable(true);
    CBType = new QComboBox(this);
    CBType->setObjectName("CBType");
    // The item's index serves as the type number in CBTypeChange, LoadValues and Values, so the
    // order of MinilistTypeTexts matters.
    for (std::string_view text : MinilistTypeTexts)
        CBType->addItem(Q(text));
    form->addRow("Наименование", EName);
    form->addRow("Категория", CBCategory);
    form->addRow("Тип", CBType);
    EStart = new QDateEdit(this);
    EStart->setObjectName("EStart");
    EStart->setDisplayFormat("dd.MM.yyyy");
    EEnd = new QDateEdit(this);
    EEnd->setObjectName("EEnd");
    EEnd->setDisplayFormat("dd.MM.yyyy");
    PrepareTypedEdit(*EStart);
    PrepareTypedEdit(*EEnd);
    SBToday = new QToolButton(this);
    SBToday->setObjectName("SBToday");
    SBToday->setText("Сегодня");
    SBToday->setToolTip("Начало - сегодня");
    SBYear = new QToolButton(this);
    SBYear->setObjectName("SBYear");
    SBYear->setText("Через год");
    SBYear->setToolTip("Окончание - через год от сегодня");
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(EStart, 1);
    startRow->addWidget(SBToday);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(EEnd, 1);
    endRow->addWidget(SBYear);
    form->addRow("Активен с", startRow);
    form->addRow("по", endRow);
    // The clock gives days with the time of day as a fraction, and floor keeps the day: 45000.75
    // becomes 45000. It is read at each click, so a dialog left open past midnight gives the new
    // day.
    const auto today = [] { return std::floor(CurrentClock().NowDateTime()); };
    connect(SBToday, &QToolButton::clicked, this,
            [this, today] { EStart->setDate(ToQDate(today())); });
    // The 365 days count from today and not from the start date chosen above. Across a 29 February
    // they end a calendar day early: from 1 March 2023 they lead to 29 February 2024.
    connect(SBYear, &QToolButton::clicked, this,
            [this, today] { EEnd->setDate(ToQDate(today() + 365)); });
    layout->addLayout(form);

    PanParm = new QWidget(this);
    PanParm->setObjectName("PanParm");
    auto* parm = new QFormLayout(PanParm);
    CBShape = new QComboBox(PanParm);
    CBShape->setObjectName("CBShape");
    CBAddShape = new QComboBox(PanParm);
    CBAddShape->setObjectName("CBAddShape");
    RxBlkTime = new QTimeEdit(PanParm);
    RxBlkTime->setObjectName("RxBlkTime");
    RxBlkTime->setDisplayFormat("mm:ss");
    // The display format has no hours, so the limit also keeps typed lengths within what can be
    // shown.
    RxBlkTime->setMaximumTime(QTime(0, 30, 0));
    PrepareTypedEdit(*RxBlkTime);
    CBEnd2 = new QComboBox(PanParm);
    CBEnd2->setObjectName("CBEnd2");
    parm->addRow("Шаблон распознавания", CBShape);
    SBEditAddShape = new QToolButton(PanParm);
    SBEditAddShape->setObjectName("SBEditAddShape");
    SBEditAddShape->setText("...");
    SBEditAddShape->setToolTip("Редактировать шаблон добивок");
    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(CBAddShape, 1);
    shapeRow->addWidget(SBEditAddShape);
    parm->addRow("Шаблон добивок", shapeRow);
    parm->addRow("Длина блока (мм:сс)", RxBlkTime);
    parm->addRow("Вылет после добивок", CBEnd2);
    CBRegion = new QCheckBox("Оповещать регионы о блоке", PanParm);
    CBControlTime = new QCheckBox("Контроль времени старта", PanParm);
    CBStopAir = new QCheckBox("Восстановить ретрансляцию", PanParm);
    CBSkipIfNotRec = new QCheckBox("Пропускать при нераспознавании", PanParm);
    CBSkipAll = new QCheckBox("Безусловное прерывание", PanParm);
    for (QCheckBox* box : {CBRegion, CBControlTime, CBStopAir, CBSkipIfNotRec, CBSkipAll})
        parm->addRow(box);
    layout->addWidget(PanParm);
    RxDeniedMode = NewSpecialModeList(this);
    layout->addWidget(RxDeniedMode);
    SBCreate = new QPushButton("Создать лист", this);
    SBCreate->setObjectName("SBCreate");
    layout->addWidget(SBCreate);

    FillChoice(*CBAddShape, "Отсутствует", DistinctValues(GetTablePath(kAdvAddShapeTable), "FName"),
               "");
    CBCategory->addItems([] {
        QStringList items;
        for (const std::string& c : DistinctValues(BlockParmTable(), "FCategory"))
            items << Q(c);
        return items;
    }());
    FillChoice(*CBShape, "Часовой шаблон",
               DistinctValues(GetTablePath(kSetSamplTable), "FNameBrd", "FSKey = 1"), "");
    FillChoice(*CBEnd2, "Отсутствует", DistinctValues(GetTablePath(kAdvEndsTable), "FGroup"), "");
    // Both boxes lead to CBTypeChange, since the type decides whether the panel shows and the
    // filler template decides whether the length row does.
    connect(CBType, &QComboBox::currentIndexChanged, this, [this] { CBTypeChange(); });
    connect(CBAddShape, &QComboBox::currentIndexChanged, this, [this] { CBTypeChange(); });
    connect(SBCreate, &QPushButton::clicked, this, [this] { SBCreateClick(); });
    connect(SBEditAddShape, &QToolButton::clicked, this, [this] { SBEditAddShapeClick(); });
}

void TFr_CreateMList::SBEditAddShapeClick()
{
    // Taken before the refill below, which clears the box and with it the selection.
    const std::string chosen = Chosen(*CBAddShape);
    if (AddShapeEditor) {
        // Lives until the end of this block, so the button is held off just while the editor runs
        // and cannot start a second one from within the first.
        const TDisabledWhile editing(*SBEditAddShape);
        AddShapeEditor(chosen);
    }
    // The editor may have renamed or deleted it: a name gone selects "Отсутствует".
    FillChoice(*CBAddShape, "Отсутствует", DistinctValues(GetTablePath(kAdvAddShapeTable), "FName"),
               chosen);
}

// Types 0 to 3 show the parameter panel; type 4, or no selection (-1), hides and disables it.
// Hiding does not reset the fields, and Values still reads them.
void TFr_CreateMList::CBTypeChange()
{
    const bool open = CBType->currentIndex() >= 0 && CBType->currentIndex() <= 3;
    PanParm->setEnabled(open);
    PanParm->setVisible(open);
    // The length's caption goes with its field.
    static_cast<QFormLayout*>(PanParm->layout())
        ->setRowVisible(RxBlkTime, CBAddShape->currentIndex() > 0);
}

// When the stored list cannot be read, the method returns before it touches a widget. In create
// mode the fields not set here keep what the constructor gave them.
bool TFr_CreateMList::LoadValues(const std::string& name, const std::string& category)
{
    editing_ = !name.empty();
    if (!editing_) {
        CBCategory->setEditText(Q(category));
        CBType->setCurrentIndex(0);
        EStart->setDate(ToQDate(std::floor(CurrentClock().NowDateTime())));
        EEnd->setDate(ToQDate(kNeverEnds));
        previousType_ = 0;
        SBCreate->setText("Создать лист");
        // Called directly because setting index 0 on a box already at 0 fires no signal, and the
        // panel and the length row would stay as they were built.
        CBTypeChange();
        return true;
    }
    TMinilistParams p;
    if (!ReadMinilistParams(name, p)) {
        MinilistMessage("Не могу прочитать данные о блоке " + name, mtError, mbOKOnly);
        return false;
    }
    EName->setText(Q(p.Name));
    // The name is what the stored list is found by, so it cannot be edited here. Values still
    // reads it from the disabled field.
    EName->setEnabled(false);
    CBCategory->setEditText(Q(p.Category));
    // Kept apart from the box, which the user may change: CheckTypeList compares against it and
    // the save is given it.
    previousType_ = p.Type;
    ShowStoredIndex(*CBType, p.Type);
    FillChoice(*CBShape, "Часовой шаблон",
               DistinctValues(GetTablePath(kSetSamplTable), "FNameBrd", "FSKey = 1"), "");
    // Has to follow the refill, which would otherwise wipe the stored value just shown. The same
    // order holds for the two boxes below.
    ShowChoice(*CBShape, p.Shape);
    FillChoice(*CBEnd2, "Отсутствует", DistinctValues(GetTablePath(kAdvEndsTable), "FGroup"), "");
    ShowChoice(*CBEnd2, p.End2);
    FillChoice(*CBAddShape, "Отсутствует", DistinctValues(GetTablePath(kAdvAddShapeTable), "FName"),
               "");
    ShowChoice(*CBAddShape, p.AddShape);
    // A length beyond the edit's 30 minutes is kept unless the user changes it.
    ShowStoredTime(*RxBlkTime, std::llround(p.Size * 86400) * 1000);
    CBRegion->setChecked(p.Region);
    CBControlTime->setChecked(p.ControlTime);
    CBStopAir->setChecked(p.StopAir);
    CBSkipIfNotRec->setChecked(p.SkipNotRec);
    CBSkipAll->setChecked(p.SkipAll);
    EStart->setDate(ToQDate(p.StartDate));
    EEnd->setDate(ToQDate(p.EndDate));
    ShowDenied(*RxDeniedMode, p.Denied);
    SBCreate->setText("Сохранить изменения");
    // The calls above may leave both indexes where they were and fire no signal, so the panel is
    // brought in line here.
    CBTypeChange();
    return true;
}

// Collects the widgets without judging them; SBCreateClick has the result checked. Type, choices
// and length are read through the counterparts of the helpers that showed them, so stored values
// the widgets could not hold normally are not lost on saving.
TMinilistParams TFr_CreateMList::Values() const
{
    TMinilistParams p;
    // Spaces around the name are dropped so that they do not make it a different name. The
    // category is taken as typed.
    p.Name = Trim(EName->text().toStdString());
    p.Category = CBCategory->currentText().toStdString();
    p.Type = StoredIndex(*CBType);
    p.Shape = Chosen(*CBShape);
    p.AddShape = Chosen(*CBAddShape);
    // Milliseconds become seconds and then a fraction of a day: 05:30 is 330000 ms, 330 s, and 330
    // / 86400 is about 0.00382. LoadValues rounds on the way back, because the product may fall
    // just short of a whole second.
    p.Size = static_cast<double>(StoredTime(*RxBlkTime) / 1000) / 86400.0;
    p.End2 = Chosen(*CBEnd2);
    p.Region = CBRegion->isChecked();
    p.ControlTime = CBControlTime->isChecked();
    p.StopAir = CBStopAir->isChecked();
    p.SkipNotRec = CBSkipIfNotRec->isChecked();
    p.SkipAll = CBSkipAll->isChecked();
    p.StartDate = FromQDate(EStart->date());
    p.EndDate = FromQDate(EEnd->date());
    p.Denied = GetDenied(*RxDeniedMode);
    return p;
}

// Deletes nothing itself. A yes only lets SBCreateClick go on to the save, and a type that keeps
// the placements passes without a question.
bool TFr_CreateMList::CheckTypeList()
{
    const int type = StoredIndex(*CBType);
    if (TypeChangeKeepsPlacements(previousType_, type))
        return true;
    if (MinilistMessage("Изменение типа минилиста возможно только с удаленим\nрасписания и "
                        "назначений. Выполнить удаление?",
                        mtConfirmation, mbYesNo) != mrYes) {
        // A refusal undoes just the type. The dialog stays open and the other edits remain, so the
        // user can save them with the next click.
        ShowStoredIndex(*CBType, previousType_);
        return false;
    }
    return true;
}

// Each failure returns before done, which leaves the dialog open with the input intact. The check
// comes before anything is written.
void TFr_CreateMList::SBCreateClick()
{
    TMinilistParams p = Values();
    if (const std::string error = CheckMinilistParams(p); !error.empty()) {
        MinilistMessage(error, mtError, mbOKOnly);
        return;
    }
    // A new list has no placements to lose, so the question about the type is asked only when
    // editing.
    if (!editing_) {
        if (const std::string error = CreateMinilist(p); !error.empty()) {
            MinilistMessage(error, mtError, mbOKOnly);
            return;
        }
        done(mrOk);
        return;
    }
    if (!CheckTypeList())
        return;
    // The old type goes along because p holds just the chosen one, and the save needs both to see
    // a change.
    SaveChangedMinilist(p, previousType_);
    done(mrOk);
}

void ShowMinilistParameters(const std::string& name, const std::string& category)
{
    TFr_CreateMList dialog;
    // On failure LoadValues has already shown its message, so nothing is opened.
    if (dialog.LoadValues(name, category))
        Dialogs().RunModal(dialog);
}
