/*
 * Edits one mix shape in a modal form and stores, copies, renames or deletes it in the shape file.
 * Load fills the edits from the stored shape, ApplyValues turns them back into shape_, and
 * SaveValues writes shape_, so the last two belong together in that order. A copy only changes the
 * name shown and reaches the file on saving, while renaming and deleting take effect at once and
 * are not undone by Cancel. Questions come from the language file when it has them and from the
 * built-in table otherwise.
 */
#include "office/mixing/FSetMixEditor.h"

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/shell/FDialog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/station/DataBase.h"

namespace {

// The limits of the level edits in dB. They are narrower than what LevelOf accepts, so values
// taken from the edits pass its check.
constexpr int MinLevel = -42;
constexpr int MaxLevel = -1;
constexpr double MaxLength = 20;
constexpr int MaxNameLength = 32;

// The texts of the editor's questions when the language file has none.
struct TEditorText {
    const char* Key;
    const char* Text;
};
constexpr TEditorText EditorTexts[] = {
    {"NewShape", "Имя нового шаблона:"},
    {"AleadyEx", "Шаблон с именем «%s» уже существует."},
    {"RenameSh", "Шаблон «%s» используется для всех типов файлов, которым не назначен другой. Переименовать его?"},
    {"DeleteSh", "Удалить шаблон «%s»? Типы файлов, которые его используют, получат другой шаблон."},
};

// A key missing from the table is returned as its own text, so the result is not empty for it.
std::string BuiltInText(const char* key)
{
    for (const TEditorText& text : EditorTexts)
        if (std::string_view(text.Key) == key)
            return text.Text;
    return key;
}

// Cuts towards zero, so -24.7 becomes -24. The range is checked after the cut and before the cast
// to eight bits, which could not hold a value such as 128.
int8_t LevelOf(double value)
{
    const double level = std::trunc(value);
    if (level < -128 || level > 127)
        throw ERangeError(Format("Уровень %d дБ вне допустимых пределов", {static_cast<int>(level)}));
    return static_cast<int8_t>(level);
}

// Turns seconds into whole tenths: 19.99 gives 199.91 with the added hundredth and is cut to 199.
// 6553.6 gives 65536, one more than sixteen bits hold, and raises ERangeError.
uint16_t LengthOf(double seconds)
{
    const double tenths = std::trunc(seconds * 10 + 0.01);
    if (tenths < 0 || tenths > 65535)
        throw ERangeError(Format("Длина фейда %f с вне допустимых пределов", {seconds}));
    return static_cast<uint16_t>(tenths);
}

QSpinBox* MakeLevelEdit(QWidget* parent, const char* name)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(MinLevel, MaxLevel);
    return edit;
}

QDoubleSpinBox* MakeLengthEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(0, MaxLength);
    // One decimal matches the stored unit of a tenth of a second, so a length picked here is not
    // cut any further on saving.
    edit->setDecimals(1);
    edit->setSingleStep(0.1);
    return edit;
}

}  // namespace

TMixShapeEdits MixShapeEditValues(const TMixShape& shape)
{
    TMixShapeEdits edits;
    edits.InCutLevel = shape.InCutLevel;
    edits.InEndLevel = shape.InEndLevel;
    // Stored in tenths, so 20 becomes 2.0. Dividing by 10.0 rather than 10 keeps the fraction.
    edits.InLength = shape.InLength / 10.0;
    edits.InSetsMixIn = shape.InSetsMixIn;
    edits.OutMixLevel = shape.OutMixLevel;
    edits.OutStopLevel = shape.OutStopLevel;
    edits.OutLength = shape.OutLength / 10.0;
    edits.OutVolumeOnly = shape.OutVolumeOnly;
    return edits;
}

// The reverse of MixShapeEditValues. A value out of range throws before a shape is returned, so
// the caller's own shape is not half filled.
TMixShape MixShapeFromEdits(const TMixShapeEdits& edits)
{
    TMixShape shape;
    shape.InCutLevel = LevelOf(edits.InCutLevel);
    shape.InEndLevel = LevelOf(edits.InEndLevel);
    shape.InLength = LengthOf(edits.InLength);
    shape.InSetsMixIn = edits.InSetsMixIn;
    shape.OutMixLevel = LevelOf(edits.OutMixLevel);
    shape.OutStopLevel = LevelOf(edits.OutStopLevel);
    shape.OutLength = LengthOf(edits.OutLength);
    shape.OutVolumeOnly = edits.OutVolumeOnly;
    return shape;
}

TFSetMixEditor::TFSetMixEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName("FSetMixEditor");
    setWindowTitle(QString::fromUtf8("Шаблон"));

    EName = new QLineEdit(this);
    EName->setObjectName("EName");
    // The name is changed through the copy and rename buttons, which check it against the existing
    // shapes.
    EName->setReadOnly(true);

    auto* start = new QGroupBox(QString::fromUtf8("Начало"), this);
    start->setObjectName("GBStart");
    SEInCut = MakeLevelEdit(start, "SEInCut");
    SEInEnd = MakeLevelEdit(start, "SEInEnd");
    SEInLength = MakeLengthEdit(start, "SEInLength");
    CBInMixIn = new QCheckBox(QString::fromUtf8("Поставить выступ в окончание фейда"), start);
    CBInMixIn->setObjectName("CBInMixIn");
    auto* startForm = new QFormLayout(start);
    startForm->addRow(QString::fromUtf8("Отрезание звука тише (Db)"), SEInCut);
    startForm->addRow(QString::fromUtf8("Закончить фейд при (Db)"), SEInEnd);
    startForm->addRow(QString::fromUtf8("Максимальная длина фейда"), SEInLength);
    startForm->addRow(CBInMixIn);

    auto* end = new QGroupBox(QString::fromUtf8("Окончание"), this);
    end->setObjectName("GBEnd");
    SEOutMix = MakeLevelEdit(end, "SEOutMix");
    SEOutStop = MakeLevelEdit(end, "SEOutStop");
    SEOutLength = MakeLengthEdit(end, "SEOutLength");
    CBOutVolume = new QCheckBox(QString::fromUtf8("Не искать удар (только по громкости)"), end);
    CBOutVolume->setObjectName("CBOutVolume");
    auto* endForm = new QFormLayout(end);
    endForm->addRow(QString::fromUtf8("Микс при громкости (Db)"), SEOutMix);
    endForm->addRow(QString::fromUtf8("Стоп при громоксти (DB)"), SEOutStop);
    endForm->addRow(QString::fromUtf8("Максимальная длина фейда"), SEOutLength);
    endForm->addRow(CBOutVolume);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        return b;
    };
    BtnCopy = button("BtnCopy", "Скопировать с новым именем");
    BtnRename = button("BtnRename", "Переименовать шаблон");
    BtnDelete = button("BtnDelete", "Удалить шаблон");
    BtnSave = button("BtnSave", "Сохранить");
    BtnCancel = button("BtnCancel", "Отмена");

    auto* sides = new QHBoxLayout;
    sides->addWidget(start);
    sides->addWidget(end);
    auto* names = new QHBoxLayout;
    names->addWidget(BtnCopy);
    names->addWidget(BtnRename);
    names->addWidget(BtnDelete);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EName);
    layout->addLayout(sides);
    layout->addLayout(names);
    layout->addLayout(buttons);

    // texts_ is handed over here and used again by Message and AskNewName for their questions.
    // Without a language object the built-in texts serve.
    if (Lang)
        Lang->TranslateForm(*this, texts_);
    ShowNames();

    // Connected after the edits have their ranges, so building the form does not trigger the
    // coupling.
    connect(SEInCut, &QSpinBox::valueChanged, this, [this] { SEInCutChange(); });
    connect(SEOutMix, &QSpinBox::valueChanged, this, [this] { SEOutMixChange(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BtnCopy, &QPushButton::clicked, this, [this] { BtnCopyClick(); });
    connect(BtnRename, &QPushButton::clicked, this, [this] { BtnRenameClick(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
}

TFSetMixEditor::~TFSetMixEditor() = default;

void TFSetMixEditor::ShowNames()
{
    // The last shape may not be deleted. BtnDeleteClick checks the count again for itself.
    BtnDelete->setEnabled(LoadMixShapeNames().size() > 1);
}

// The end level may not lie below the cut level, nor the stop level above the mix level: the
// spin boxes' limits raise or lower the coupled value as they move.
void TFSetMixEditor::SEInCutChange()
{
    // With the end level at -30, moving the cut level from -40 to -20 raises the minimum and with
    // it the end level to -20.
    SEInEnd->setMinimum(SEInCut->value());
}

void TFSetMixEditor::SEOutMixChange()
{
    // With the stop level at -40, moving the mix level down to -42 pulls the stop level down to
    // -42 too.
    SEOutStop->setMaximum(SEOutMix->value());
}

void TFSetMixEditor::Load(const std::string& name)
{
    LoadMixShape(name, shape_);
    EName->setText(QString::fromStdString(name));
    const TMixShapeEdits edits = MixShapeEditValues(shape_);
    // The coupling limits are opened first, so that a stored shape shows as it is stored.
    SEInEnd->setMinimum(MinLevel);
    SEOutStop->setMaximum(MaxLevel);
    SEInCut->setValue(static_cast<int>(edits.InCutLevel));
    SEInEnd->setValue(static_cast<int>(edits.InEndLevel));
    // Setting a spin box to the value it already has sends no signal, so the limit opened above is
    // closed here by a direct call. SEOutMixChange below is called for the same reason.
    SEInCutChange();
    SEInLength->setValue(edits.InLength);
    CBInMixIn->setChecked(edits.InSetsMixIn);
    SEOutMix->setValue(static_cast<int>(edits.OutMixLevel));
    SEOutStop->setValue(static_cast<int>(edits.OutStopLevel));
    SEOutMixChange();
    SEOutLength->setValue(edits.OutLength);
    CBOutVolume->setChecked(edits.OutVolumeOnly);
}

// Takes the edits into shape_ without touching the file. shape_ is assigned only after the
// conversion succeeded, so an ERangeError leaves the old shape in place.
void TFSetMixEditor::ApplyValues()
{
    TMixShapeEdits edits;
    edits.InCutLevel = SEInCut->value();
    edits.InEndLevel = SEInEnd->value();
    edits.InLength = SEInLength->value();
    edits.InSetsMixIn = CBInMixIn->isChecked();
    edits.OutMixLevel = SEOutMix->value();
    edits.OutStopLevel = SEOutStop->value();
    edits.OutLength = SEOutLength->value();
    edits.OutVolumeOnly = CBOutVolume->isChecked();
    shape_ = MixShapeFromEdits(edits);
}

// Writes shape_ and not the edits: without ApplyValues before it, what the user changed would be
// missing.
void TFSetMixEditor::SaveValues(const std::string& name)
{
    SaveMixShape(name, shape_);
}

void TFSetMixEditor::BtnSaveClick()
{
    ApplyValues();
    // The name shown is the target. After a copy it is the new name, and this is the point where
    // the copy first reaches the file.
    SaveValues(EName->text().toStdString());
    done(mrOk);
}

TModalResult TFSetMixEditor::Message(const char* key, TMsgDlgType type, TMsgDlgButtons buttons,
                                     const std::string& name)
{
    // The language file's wording wins when it has a text for the key. Either way the name is put
    // into the text.
    if (Lang && !Lang->GetDialogText(key, texts_.get()).empty())
        return Lang->MessageDlgFmt(key, type, buttons, texts_.get(), {name});
    return DataBaseMessage(Format(BuiltInText(key), {name}), type, buttons);
}

std::string TFSetMixEditor::AskNewName(const std::string& suggestion)
{
    // An empty prompt means no language object or no text for the key, and the built-in question
    // takes over.
    std::string prompt = Lang ? Lang->GetDialogText("NewShape", texts_.get()) : std::string();
    if (prompt.empty())
        prompt = BuiltInText("NewShape");
    return Trim(InputTextDialog(suggestion, prompt, MaxNameLength));
}

// Only the shown name changes. Edits made before or after the copy go to the new shape when it is
// saved, and the old one keeps its stored values; cancelling the form drops the copy.
void TFSetMixEditor::BtnCopyClick()
{
    const std::string name = AskNewName({});
    if (name.empty())
        return;
    if (MixShapeExists(name)) {
        Message("AleadyEx", mtError, mbOKOnly, name);
        return;
    }
    EName->setText(QString::fromStdString(name));
}

void TFSetMixEditor::BtnRenameClick()
{
    const std::string current = EName->text().toStdString();
    // The question is asked for "Default" in any letter case; for other names the && skips it.
    if (AnsiCompareText(current, "Default") == 0
        && Message("RenameSh", mtConfirmation, mbYesNo, "Default") != mrYes)
        return;
    const std::string name = AskNewName(current);
    if (name.empty())
        return;
    // A new name that differs only in letter case, such as "soft" for "Soft", is let through,
    // since the existing shape found would be the one being renamed.
    if (AnsiCompareText(name, current) != 0 && MixShapeExists(name)) {
        Message("AleadyEx", mtError, mbOKOnly, name);
        return;
    }
    // The rename stores shape_ under the new name, so the current edits have to be taken in first.
    ApplyValues();
    RenameMixShape(current, name, shape_);
    ShowNames();
    EName->setText(QString::fromStdString(name));
}

// Asks, deletes, and then shows the first shape that is left. At least two shapes existed at the
// check, so the list read after the deletion has a front.
void TFSetMixEditor::BtnDeleteClick()
{
    const std::string current = EName->text().toStdString();
    if (LoadMixShapeNames().size() <= 1)
        return;
    if (Message("DeleteSh", mtConfirmation, mbYesNo, current) != mrYes)
        return;
    DeleteMixShape(current);
    const std::vector<std::string> names = LoadMixShapeNames();
    ShowNames();
    Load(names.front());
}

// False means only that the form was not closed with Save. A rename or deletion made before
// cancelling has already changed the file, so callers that list shapes should read them again.
bool ShowMixShapeEditor(const std::string& name)
{
    TFSetMixEditor form(QApplication::activeWindow());
    form.Load(name);
    return Dialogs().RunModal(form) == mrOk;
}
