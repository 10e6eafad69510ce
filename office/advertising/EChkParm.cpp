/*
 * Lets the user create or edit one detector sample in a dialog and stores it on confirmation.
 * EditSample is the way in: it builds the form, has LoadData fill it from a stored sample, and
 * runs it modally. Typed turns the widgets into a TSampleRec, and both the live checks in Changed
 * and the final save in BtnSaveClick start from that record, so they judge the same values. The
 * file is kept as a path relative to the samples folder and is resolved against folder_ whenever
 * the disk is consulted. oldName_ stays empty for a new sample, and the save step uses it to tell
 * an edit from a new entry.
 */
#include "office/advertising/EChkParm.h"

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "office/advertising/AdvWidgets.h"
#include "office/library/LibraryTables.h"
#include "office/rotation/RuleTables.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StoredValue.h"

namespace {

// The order matters: the position in the box is what Typed reads as FMethod, and SBGetModeClick
// uses the same position as the index into the script's Allowed flags. Reordering the texts would
// change the meaning of samples already stored.
const char* const Methods[4] = {"По двум синфазно (Mono)", "Противофазно (Antiphase)",
                                "Только по левому (Left)", "Только по правому (Right)"};
// Indexed by kind, so only kinds 0 and 1 have an option. The constructor and Typed both test kind
// < 2 before relying on it.
const char* const KindOptions[2] = {"Включать образец только если есть реклама",
                                    "Включать образец только на время добивки"};

// The path is upper-cased but ext is not, so callers must pass the extension in capitals with its
// dot: "\a.wav" matches ".WAV" but would not match ".wav".
bool IsKind(const std::string& path, const char* ext)
{
    return AnsiUpperCase(path).ends_with(ext);
}

}  // namespace

// Widgets are created and given their starting values before any signal is connected, because
// Changed reads nearly all of them through Typed. The closing call to Changed then puts the
// buttons and the precision row into their first state.
TEChkForm::TEChkForm(const std::string& samplesFolder, int kind, QWidget* parent)
    : QDialog(parent, Qt::Tool), folder_(samplesFolder), kind_(kind)
{
    setObjectName("EChkForm");
    setWindowTitle(QString::fromUtf8("Редактирование установок образца"));
    EName = new QLineEdit(this);
    EName->setObjectName("EName");
    EName->setMaxLength(48);
    // A lone backslash stands for "no file chosen". Changed asks for a path longer than one
    // character, so saving stays disabled until a real file is entered.
    EFile = new QLineEdit(QString("\\"), this);
    EFile->setObjectName("EFile");
    SBFile = NewAdvButton(this, "SBFile", "...", "Список образцов влетов-вылетов");
    CBMethod = new QComboBox(this);
    CBMethod->setObjectName("CBMethod");
    for (const char* method : Methods)
        CBMethod->addItem(QString::fromUtf8(method));
    SBGetMode = NewAdvButton(this, "SBGetMode", "Из скрипта",
                             "Прочитать и установить разрешенный \r\nв файле метод распознавания");
    EDelay = new QDoubleSpinBox(this);
    EDelay->setObjectName("EDelay");
    EDelay->setRange(0, 30);
    EDelay->setSingleStep(0.1);
    EDelay->setDecimals(1);
    TBFide = new QSlider(Qt::Horizontal, this);
    TBFide->setObjectName("TBFide");
    TBFide->setRange(65, 90);
    TBFide->setSingleStep(5);
    TBFide->setPageStep(5);
    TBFide->setValue(75);
    LFide = new QLabel(this);
    LTime = new QLabel(this);
    CBEnable = new QCheckBox(this);
    CBEnable->setObjectName("CBEnable");
    // For kinds from 2 up the box is hidden and gets no text, since KindOptions has only two
    // entries.
    CBEnable->setVisible(kind < 2);
    if (kind < 2)
        CBEnable->setText(QString::fromUtf8(KindOptions[kind]));
    BtnSave = NewAdvButton(this, "BtnSave", "Сохранить ");
    BtnCancel = NewAdvButton(this, "BtnCancel", "Отмена");

    auto* file = new QHBoxLayout;
    file->addWidget(EFile, 1);
    file->addWidget(SBFile);
    auto* method = new QHBoxLayout;
    method->addWidget(CBMethod, 1);
    method->addWidget(SBGetMode);
    auto* fide = new QHBoxLayout;
    fide->addWidget(TBFide, 1);
    fide->addWidget(LFide);
    fide->addWidget(LTime);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Наименование образца"), EName);
    form->addRow(QString::fromUtf8("Расположение образца"), file);
    form->addRow(QString::fromUtf8("Распознавание по каналу"), method);
    form->addRow(QString::fromUtf8("Задержка определения образца (сек)"), EDelay);
    form->addRow(QString::fromUtf8("Точность"), fide);
    form->addRow(CBEnable);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(560, 240);

    // Only the name, the file and the precision are watched, because Changed derives nothing from
    // the delay, the method or the check box.
    connect(EName, &QLineEdit::textChanged, this, &TEChkForm::Changed);
    connect(EFile, &QLineEdit::textChanged, this, &TEChkForm::Changed);
    connect(TBFide, &QSlider::valueChanged, this, &TEChkForm::Changed);
    connect(SBFile, &QPushButton::clicked, this, [this] {
        // The file dialog opens in the folder of the file now entered, resolved against the
        // samples folder.
        const std::filesystem::path current =
            ResolveStoredPath(EFile->text().toStdString(), folder_);
        const QString chosen = QFileDialog::getOpenFileName(
            this, QString::fromUtf8("Список образцов влетов-вылетов"),
            QString::fromStdString(current.parent_path().string()),
            QString::fromUtf8("Текстовый скрипт-файл (*.dsf);;Звуковой файл PCM (*.wav);;Файл "
                              "детектора (*.dss)"));
        if (chosen.isEmpty())
            return;
        // The field takes a path relative to the samples folder. When no relative path comes back,
        // it returns to the lone backslash, and Changed disables saving again.
        const std::string relative =
            SampleRelativePath(folder_, TypedSampleText(chosen.toStdString()));
        EFile->setText(QString::fromStdString(relative.empty() ? std::string("\\") : relative));
    });
    connect(SBGetMode, &QPushButton::clicked, this, &TEChkForm::SBGetModeClick);
    connect(BtnSave, &QPushButton::clicked, this, &TEChkForm::BtnSaveClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Changed();
}

// An empty name, or one that cannot be loaded, leaves the form as built: a new sample with an
// editable name and an empty oldName_.
void TEChkForm::LoadData(const std::string& name)
{
    TSampleRec sample;
    if (name.empty() || !LoadSample(name, kind_, sample))
        return;
    // BtnSaveClick compares the typed name with this one, so saving a sample under its own name
    // does not ask about replacing it.
    oldName_ = sample.FName;
    EName->setText(QString::fromStdString(sample.FName));
    EName->setReadOnly(true);
    EName->setStyleSheet("background: #C0C0C0;");
    EFile->setText(QString::fromStdString(sample.FPath));
    // Only a recording has its precision loaded; for other files the slider stays at its starting
    // 75.
    if (IsKind(sample.FPath, ".WAV"))
        ShowStoredNumber(*TBFide, sample.FFide);
    ShowStoredNumber(*EDelay, sample.FDelay);
    ShowStoredIndex(*CBMethod, sample.FMethod);
    CBEnable->setChecked(sample.FEnableAdv);
    // The text and slider signals fire only when a value really changes, so the labels are
    // refreshed once more after all fields are loaded.
    Changed();
}

// Builds the record from the widgets without checking it. The path is upper-cased here, which is
// why messages built from it show capitals. FEnableAdv is forced to false for kinds without an
// option.
TSampleRec TEChkForm::Typed() const
{
    TSampleRec sample;
    sample.FName = TypedSampleText(EName->text().toStdString());
    sample.FType = kind_;
    sample.FPath = AnsiUpperCase(TypedSampleText(EFile->text().toStdString()));
    sample.FEnableAdv = kind_ < 2 && CBEnable->isChecked();
    sample.FDelay = StoredNumber(*EDelay);
    sample.FFide = StoredNumber(*TBFide);
    sample.FMethod = StoredIndex(*CBMethod);
    return sample;
}

// Can run at any time, as it only reads the fields and updates the state of buttons and labels. It
// shows the precision row for recordings and the script button for scripts, and enables saving
// when name and file are both there.
void TEChkForm::Changed()
{
    const TSampleRec sample = Typed();
    const std::filesystem::path file = ResolveStoredPath(sample.FPath, folder_);
    // With an error code, is_regular_file reports an unreadable or malformed path as false instead
    // of throwing while the user is still typing.
    std::error_code error;
    BtnSave->setEnabled(!sample.FName.empty() && sample.FPath.size() > 1 &&
                        std::filesystem::is_regular_file(file, error));
    const bool wav = IsKind(sample.FPath, ".WAV");
    TBFide->setVisible(wav);
    LFide->setVisible(wav);
    LTime->setVisible(wav);
    if (wav) {
        // The precision as stored also where the slider cannot reach it.
        LFide->setText(QString::fromStdString(Format("%3d", {sample.FFide}) + " %"));
        // The shown length is capped at ten seconds: a recording of 12.4 s reads "10.0", one of
        // 3.26 s reads "3.3".
        const double seconds = std::min(10.0, GetFileDuration(file.string()));
        LTime->setText(QString::fromStdString(Format("%3.1f с", {seconds})));
    }
    SBGetMode->setVisible(IsKind(sample.FPath, ".DSF"));
}

// Selects the first method the script allows, in the order of the box. With Allowed = {false,
// false, true, true} the loop stops at 2, the left channel. A missing file, an unreadable script
// or a script allowing nothing gives a message and leaves the box as it was.
void TEChkForm::SBGetModeClick()
{
    const std::filesystem::path file = ResolveStoredPath(Typed().FPath, folder_);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        RuleError("Файл " + file.string() + " не существует.");
        return;
    }
    const TScriptMethods methods = ScriptMethods(file.string());
    if (!methods.Read) {
        RuleError("Скрипт " + Typed().FPath + " не читается: " + methods.Problem);
        return;
    }
    for (int m = 0; m < 4; ++m)
        if (methods.Allowed[m]) {
            CBMethod->setCurrentIndex(m);
            return;
        }
    RuleError("В файле разрешенных методов не обнаружено");
}

// Checks come first, then the question about replacing, then the save; accept runs only after
// SaveSample, so each earlier return keeps the dialog open with the input intact.
void TEChkForm::BtnSaveClick()
{
    const TSampleRec sample = Typed();
    if (const std::string problem = SampleProblem(folder_, sample); !problem.empty()) {
        // The two method problems are recognised by their exact text and shown as warnings, the
        // rest as errors. If the wording changes in SampleProblem it must change here too, or they
        // turn into errors.
        if (problem == "В файле скрипта этот метод распознавания запрещен!" ||
            problem == "Укажите метод по умолчанию распознавания по каналу")
            RuleWarning(problem);
        else
            RuleError(problem);
        return;
    }
    // The question comes only for a name other than the loaded one. For a new sample oldName_ is
    // empty, so any name already used for this kind asks; an answer other than yes returns to the
    // form.
    if (sample.FName != oldName_ && SampleExists(sample.FName, kind_) &&
        Dialogs().MessageDialog({"", "Образец " + sample.FName + "уже существует. Заменить?",
                                 mtWarning, mbYesNo}) != mrYes)
        return;
    SaveSample(sample, oldName_);
    accept();
}

// A name that cannot be loaded opens the same blank form as an empty name, without a message.
bool EditSample(const std::string& samplesFolder, const std::string& name, int kind)
{
    TEChkForm form(samplesFolder, kind);
    form.LoadData(name);
    return Dialogs().RunModal(form) == mrOk;
}
