/*
 * Builds and runs the dialog that writes a period of days to text files. The constructor lays out
 * the edits, fills them from the ini through ReadParms and connects their signals; the export's
 * window then calls Start with its days. A changed edit leads to ShowExample, a changed date to
 * CheckDates, which lets the export decide whether BtnExec is enabled. BtnExecClick passes the
 * shown settings and a set of prompts to Execute, names the files written, and stores the settings
 * and closes only on success.
 */
#include "office/minilists/ExpTxtPGForm.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "office/minilists/MinilistDialogs.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/StoredPath.h"
#include "shared/station/TablePaths.h"

namespace {

QLineEdit* NewEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

std::string Text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

}  // namespace

// The kind is held by reference, so the object passed in must outlive the window. SetPeriod and
// Execute are pure virtual and cannot be reached from here, which is why the dates stay unset
// until Start.
TExpTxtPGForm::TExpTxtPGForm(const TExpTxtPGKind& kind, const char* name, QWidget* parent)
    : QDialog(parent), kind_(kind)
{
    setObjectName(name);
    setWindowTitle("Экспорт в файл");
    // The section has to be loaded before TranslateFormAs uses it below, and it stays loaded until
    // the destructor because Message takes its texts from it. With no Lang the captions written
    // here remain.
    if (Lang)
        Lang->LoadSection("ExportTxt2PG", texts_);
    auto* layout = new QVBoxLayout(this);

    auto* names = new QGroupBox("Имя файла", this);
    auto* nameForm = new QFormLayout(names);
    E_Prefix = NewEdit(names, "E_Prefix");
    E_Root = NewEdit(names, "E_Root");
    E_Ends = NewEdit(names, "E_Ends");
    E_Ext = NewEdit(names, "E_Ext");
    E_Test = NewEdit(names, "E_Test");
    E_Test->setReadOnly(true);
    DEOut = NewEdit(names, "DEOut");
    SBOutDir = new QPushButton("...", names);
    SBOutDir->setObjectName("SBOutDir");
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(DEOut, 1);
    outRow->addWidget(SBOutDir);
    auto* rootLabel = new QLabel("Корень", names);
    auto* testLabel = new QLabel("Пример", names);
    nameForm->addRow("Префикс", E_Prefix);
    nameForm->addRow(rootLabel, E_Root);
    nameForm->addRow("Окончание", E_Ends);
    nameForm->addRow("Расширение", E_Ext);
    nameForm->addRow(testLabel, E_Test);
    nameForm->addRow("Папка с файлами", outRow);
    LOutOnDisk = new QLabel(names);
    LOutOnDisk->setObjectName("LOutOnDisk");
    LOutOnDisk->setWordWrap(true);
    LOutOnDisk->setTextInteractionFlags(Qt::TextSelectableByMouse);
    nameForm->addRow("", LOutOnDisk);
    layout->addWidget(names);

    auto* fields = new QGroupBox("Поля строки", this);
    auto* fieldForm = new QFormLayout(fields);
    E_FO_Title = NewEdit(fields, "E_FO_Title");
    E_FO_Desc = NewEdit(fields, "E_FO_Desc");
    E_FO_Type = NewEdit(fields, "E_FO_Type");
    E_FO_TypeTime = NewEdit(fields, "E_FO_TypeTime");
    // Named, so that the language file gives them its words: the outside scheduler's field
    // names are no words of the staff's language.
    auto* titleLabel = new QLabel("Title", fields);
    titleLabel->setObjectName("L_FO_Title");
    auto* descLabel = new QLabel("Дескриптор", fields);
    auto* typeLabel = new QLabel("Type", fields);
    typeLabel->setObjectName("L_FO_Type");
    auto* formatLabel = new QLabel("Формат", fields);
    fieldForm->addRow(titleLabel, E_FO_Title);
    fieldForm->addRow(descLabel, E_FO_Desc);
    fieldForm->addRow(typeLabel, E_FO_Type);
    fieldForm->addRow(formatLabel, E_FO_TypeTime);
    layout->addWidget(fields);
    // Kept for eventFilter, which tells the labels apart by pointer: these four open one help
    // text, helpType_ another.
    helpFormat_[0] = rootLabel;
    helpFormat_[1] = testLabel;
    helpFormat_[2] = descLabel;
    helpFormat_[3] = formatLabel;
    helpType_ = typeLabel;
    for (QLabel* label : {rootLabel, testLabel, descLabel, formatLabel, typeLabel}) {
        label->setCursor(Qt::WhatsThisCursor);
        // A QLabel has no clicked signal, so the window watches the label's events itself.
        label->installEventFilter(this);
    }

    auto* period = new QHBoxLayout;
    DateStart = NewMinilistDateEdit(this, "DateStart");
    DateEnd = NewMinilistDateEdit(this, "DateEnd");
    DateStart->setDisplayFormat("dd.MM.yy");
    DateEnd->setDisplayFormat("dd.MM.yy");
    period->addWidget(new QLabel("Период", this));
    period->addWidget(DateStart);
    period->addWidget(new QLabel("---", this));
    period->addWidget(DateEnd);
    period->addStretch();
    layout->addLayout(period);

    auto* buttons = new QHBoxLayout;
    BtnExec = new QPushButton("Сформировать", this);
    BtnExec->setObjectName("BtnExec");
    BtnCancel = new QPushButton("Отмена", this);
    BtnCancel->setObjectName("BtnCancel");
    buttons->addStretch();
    buttons->addWidget(BtnExec);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    if (Lang)
        Lang->TranslateFormAs(*this, "ExportTxt2PG", texts_);
    // Done before the edits are connected, so the first filling causes no signals back into the
    // window; ReadParms shows the example itself once at its end.
    ReadParms();
    // E_Test is left out because ShowExample writes it.
    for (QLineEdit* edit :
         {E_Prefix, E_Root, E_Ends, E_Ext, DEOut, E_FO_Title, E_FO_Desc, E_FO_Type, E_FO_TypeTime})
        connect(edit, &QLineEdit::textChanged, this, [this] { ShowExample(); });
    connect(DateStart, &QDateEdit::dateChanged, this, [this] { CheckDates(); });
    connect(DateEnd, &QDateEdit::dateChanged, this, [this] { CheckDates(); });
    connect(BtnExec, &QPushButton::clicked, this, [this] { BtnExecClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // The browser opens at the resolved folder, since the edit may hold text that is no path on
    // this disk. A cancelled choice comes back empty and leaves the edit alone; a chosen one
    // reaches ShowExample through textChanged.
    connect(SBOutDir, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, "Папка с файлами",
            QString::fromStdString(ResolveStoredPath(Text(DEOut)).string()));
        if (!folder.isEmpty())
            DEOut->setText(folder);
    });
    resize(520, sizeHint().height());
}

TExpTxtPGForm::~TExpTxtPGForm()
{
    if (Lang)
        Lang->FreeSection(texts_);
}

// With the signals blocked, the export never gets a half-set pair, such as the new first day with
// the old last one. CheckDates is called by hand afterwards, which also covers dates equal to
// those already shown, for which no signal would come.
void TExpTxtPGForm::Start(TDateTime dateStart, TDateTime dateEnd)
{
    const QSignalBlocker blockStart(DateStart);
    const QSignalBlocker blockEnd(DateEnd);
    DateStart->setDate(ToQDate(dateStart));
    DateEnd->setDate(ToQDate(dateEnd));
    CheckDates();
}

std::filesystem::path TExpTxtPGForm::IniFile() const
{
    return JoinTableFolder(GetTableFolders().bases, std::string(kExpTxtPGIni));
}

void TExpTxtPGForm::ReadParms()
{
    // Once the edits are connected, every setText below would call ShowExample with some fields
    // new and others old; the flag holds it back until all are filled.
    reading_ = true;
    const TExpTxtPGSettings s = ReadExpTxtPGSettings(IniFile(), kind_);
    const std::pair<QLineEdit*, const std::string*> values[] = {
        {E_Prefix, &s.Prefix}, {E_Root, &s.Root},    {E_Ends, &s.Ends},
        {E_Ext, &s.Ext},       {DEOut, &s.OutDir},   {E_FO_Title, &s.Title},
        {E_FO_Desc, &s.Descr}, {E_FO_Type, &s.Type}, {E_FO_TypeTime, &s.TypeTime},
    };
    for (const auto& [edit, value] : values)
        edit->setText(QString::fromStdString(*value));
    // The folder is shown as the folder on disk it stands for ("C:\\" is a folder of the
    // user's data), and stored again as it was read while the user leaves it so.
    storedOutDir_ = s.OutDir;
    if (const std::string onDisk = ExpTxtPGFolderOnDisk(s.OutDir); !onDisk.empty())
        DEOut->setText(QString::fromStdString(onDisk));
    // Taken from the edit after the replacement above, because StoredSettings compares it with the
    // edit's text. When the folder reads the same on disk, this is simply the stored text.
    shownOutDir_ = Text(DEOut);
    // Has to be cleared before the call below, or ShowExample would return without doing anything.
    reading_ = false;
    ShowExample();
}

TExpTxtPGSettings TExpTxtPGForm::Settings() const
{
    TExpTxtPGSettings s;
    s.Prefix = Text(E_Prefix);
    s.Root = Text(E_Root);
    s.Ends = Text(E_Ends);
    s.Ext = Text(E_Ext);
    s.OutDir = Text(DEOut);
    s.Title = Text(E_FO_Title);
    s.Descr = Text(E_FO_Desc);
    s.Type = Text(E_FO_Type);
    s.TypeTime = Text(E_FO_TypeTime);
    return s;
}

TExpTxtPGSettings TExpTxtPGForm::StoredSettings() const
{
    TExpTxtPGSettings s = Settings();
    // If "C:\\" was read and its folder on disk is shown, an untouched edit stores "C:\\" again,
    // while another folder is stored as typed. Only the text is compared, so a change that is
    // typed back counts as untouched.
    if (s.OutDir == shownOutDir_)
        s.OutDir = storedOutDir_;
    return s;
}

void TExpTxtPGForm::ShowExample()
{
    if (reading_)
        return;
    // The example is the file name for today: floor drops the time of day and leaves the date
    // alone. It follows the edits as they stand, stored or not.
    E_Test->setText(QString::fromStdString(
        ResolveStoredPath(ExpTxtPGFileName(Settings(), std::floor(CurrentClock().NowDateTime())))
            .string()));
    const std::string onDisk = ExpTxtPGFolderOnDisk(Text(DEOut));
    LOutOnDisk->setText(QString::fromStdString("Файлы пишутся в папку " + onDisk));
    // An empty onDisk means the edit already reads as the real folder; the label's sentence would
    // then end without one, so it is hidden.
    LOutOnDisk->setHidden(onDisk.empty());
}

void TExpTxtPGForm::CheckDates()
{
    // Runs after each single date change, so moving both dates may pass through a refused pair;
    // the button comes back as soon as the pair is accepted.
    BtnExec->setEnabled(SetPeriod(FromQDate(DateStart->date()), FromQDate(DateEnd->date())));
}

TModalResult TExpTxtPGForm::Message(std::string_view name, TMsgDlgType type,
                                         TMsgDlgButtons buttons, TFormatArgs args)
{
    // The texts live in the language file; without one the key itself is shown.
    if (Lang)
        return Lang->MessageDlgFmt(name, type, buttons, texts_.get(), args);
    // The bare key has no place for the arguments, so they are dropped and a folder is not named
    // in this case.
    return MinilistMessage(name, type, buttons);
}

std::string ExpTxtPGFolderOnDisk(const std::string& stored)
{
    const std::string onDisk = ResolveStoredPath(stored).string();
    std::string_view written = stored;
    // Trailing slashes make no difference to the folder: "/data/out/" that resolves to "/data/out"
    // counts as the same. The size check keeps a lone "/" from being stripped to nothing.
    while (written.size() > 1 && written.back() == '/')
        written.remove_suffix(1);
    return onDisk == written ? std::string() : onDisk;
}

std::string ExpTxtPGFolderText(const std::string& stored)
{
    const std::string onDisk = ExpTxtPGFolderOnDisk(stored);
    // A stored "C:\\Out" that resolves to "/data/Out" reads "C:\\Out (/data/Out)".
    return onDisk.empty() ? stored : stored + " (" + onDisk + ")";
}

std::string ExpTxtPGWrittenText(const std::vector<std::filesystem::path>& files)
{
    // Must come before front() below, which needs at least one file.
    if (files.empty())
        return "Файлы не записаны.";
    // The folder is that of the first file and stands for the whole list, so the files are
    // expected to share one.
    std::string text = "Записано файлов: " + std::to_string(files.size()) + " в папку " +
                       files.front().parent_path().string() + ":";
    for (const std::filesystem::path& file : files)
        text += "\n" + file.filename().string();
    return text;
}

void TExpTxtPGForm::BtnExecClick()
{
    // The run writes to the folder as shown; only the saving at the end goes through
    // StoredSettings to keep the folder's stored spelling.
    const TExpTxtPGSettings settings = Settings();
    std::vector<std::filesystem::path> written;
    // The callbacks refer to this window and to the local list of files, so Execute must not keep
    // them after it returns. Only an explicit Yes to the folder question counts as consent.
    const TExpTxtPGPrompts prompts{
        [this](const std::string& folder) {
            const std::string shown = ExpTxtPGFolderText(folder);
            return Message("FolderDntEx", mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbCancel),
                           {shown, shown}) == mrYes;
        },
        [this](const std::string& folder) {
            Message("FolderErr", mtError, mbOKOnly, {ExpTxtPGFolderText(folder)});
        },
        [](const std::string& text) { MinilistMessage(text, mtError, mbOKOnly); },
        [&written](const std::filesystem::path& file) { written.push_back(file); }};
    const bool done = Execute(settings, prompts);
    // Also after a failed day the files that were written are named, so that none is a surprise.
    if (!written.empty())
        MinilistMessage(ExpTxtPGWrittenText(written), mtInformation, mbOKOnly);
    // After a refusal or a failure the window stays open with its edits, and the ini keeps the
    // earlier settings.
    if (!done)
        return;
    WriteExpTxtPGSettings(IniFile(), kind_, StoredSettings());
    accept();
}

bool TExpTxtPGForm::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse button counts. Returning true ends the handling of a release on a help label; all
    // other events go on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == helpType_) {
            Message("HelpFormatS", mtInformation, mbOKOnly, {});
            return true;
        }
        for (QLabel* label : helpFormat_)
            if (watched == label) {
                Message("HelpFormat", mtInformation, mbOKOnly, {});
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}
