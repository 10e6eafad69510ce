/*
 * Copies database tables between this station's folder and an exchange folder, in either
 * direction, or packs them into a ZIP. Import and Export ask first, look for missing tables in the
 * source with CheckExists, and leave the copying, the telling of problems and the saving of the
 * folder to CopyFiles. Import also closes the other work windows before copying and verifies the
 * databases afterwards. The button clicked decides the kind of tables, while Modes reads afresh
 * which side the texts and minilists belong to. FrmChange points to the current window: the
 * constructor sets it and the destructor clears it.
 */
#include "office/archive/Fr_Change.h"

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "office/archive/ArchiveStation.h"
#include "office/archive/FR_ExpText.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/SharedSettings.h"
#include "office/shell/Zelmora.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"
#include "shared/station/DataBaseCheck.h"
#include "shared/station/FRMessage.h"

TFrmChange* FrmChange = nullptr;

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The texts of the problems, by the dialog that tells them.
std::string ProblemText(const TExchangeProblem& problem)
{
    if (problem.Dialog == "NoDelete")
        return problem.Caption + " не удалось удалить файл " + problem.File;
    // The reason is added in brackets only when there is one, so the text never ends in an empty
    // pair.
    if (problem.Dialog == "NoReplace")
        return problem.Caption + " не удалось скопировать таблицу в " + problem.File +
               (problem.Reason.empty() ? "" : " (" + problem.Reason + ")");
    if (problem.Dialog == "NoRename")
        return problem.Caption + " таблица " + problem.File +
               " занята другой программой и не заменена";
    if (problem.Dialog == "NoRenameTmp")
        return problem.Caption + " копия " + problem.File +
               " не встала на место таблицы, таблица оставлена прежней";
    // Any other Dialog value ends here, "Structure" among them, which CopyFiles tells as a warning
    // rather than an error.
    return problem.Caption + " таблица " + problem.File +
           " была другой структуры; она будет приведена к структуре программы при проверке баз";
}

}  // namespace

TFrmChange::TFrmChange(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    // Closing the window deletes it. The destructor then clears FrmChange, and the next
    // ShowExchangeWindow builds a new window with the settings read again.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("FrmChange");
    setWindowTitle(Q("Обмен базами данных в сети"));
    auto* layout = new QVBoxLayout(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(Q("Папка обмена:"), this));
    EPath = new QLineEdit(this);
    auto* browse = new QPushButton(Q("..."), this);
    pathRow->addWidget(EPath, 1);
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);
    CBHistory = new QCheckBox(Q("Включить копирование базы истории принятых плейлистов"), this);
    layout->addWidget(CBHistory);

    auto* grid = new QGridLayout;
    const auto make = [this](const char* text) { return new QPushButton(Q(text), this); };
    SBI0 = make("Все базы");
    SBI1 = make("Без рекламы");
    SBI2 = make("Только рекламу");
    SBE0 = make("Все базы");
    SBE1 = make("Без рекламы");
    SBE2 = make("Только рекламу");
    SBET = make("Текст");
    SBET->setToolTip(Q("Экспорт рекламных назначений в текстовые файлы"));
    SBZ0 = make("Сжать все базы");
    SBZ1 = make("Без рекламы");
    SBZ2 = make("Только рекламные");
    grid->addWidget(new QLabel(Q("Загрузить из папки обмена:"), this), 0, 0);
    grid->addWidget(new QLabel(Q("Выгрузить в папку обмена:"), this), 1, 0);
    grid->addWidget(new QLabel(Q("Упаковать в ZIP:"), this), 2, 0);
    // Column 0 holds the captions of the rows, so each row of buttons starts counting at 1.
    int column = 1;
    for (QPushButton* button : {SBI0, SBI1, SBI2})
        grid->addWidget(button, 0, column++);
    column = 1;
    for (QPushButton* button : {SBE0, SBE1, SBE2, SBET})
        grid->addWidget(button, 1, column++);
    column = 1;
    for (QPushButton* button : {SBZ0, SBZ1, SBZ2})
        grid->addWidget(button, 2, column++);
    layout->addLayout(grid);

    // Modes looks at CBHistory, and that member has no value until the check box is created above,
    // so this call must stay below it.
    const TExchangeModes modes = Modes();
    auto* note = new QLabel(this);
    note->setWordWrap(true);
    note->setText(Q(
        std::string("Загрузка заменяет таблицы этого компьютера таблицами папки обмена, выгрузка - "
                    "наоборот. Каждая таблица заменяется целиком через временную копию.\n") +
        (modes.MinilistsWithAdvertising ? "Миниплейлисты относятся к рекламной части.\n"
                                        : "Миниплейлисты относятся к музыкальной части.\n") +
        (modes.TextsWithAdvertising ? "Текстовые объявления относятся к рекламной части."
                                    : "Текстовые объявления относятся к музыкальной части.")));
    layout->addWidget(note);
    LProgress = new QLabel(Q("Ход выполнения"), this);
    PBar = new QProgressBar(this);
    layout->addWidget(LProgress);
    layout->addWidget(PBar);
    LProgress->hide();
    PBar->hide();

    OpenStationIni();
    // A stored folder with a drive letter (the default "C:\\" among them) is shown as the
    // folder on disk it stands for; that is also what is written back.
    EPath->setText(Q(ResolveStoredPath(ZMIni.StationIni->ReadString("Settings", "ExChange", "C:\\")).string()));
    // Set before the toggled handler is connected further down, so showing the stored value does
    // not write it straight back to the ini file.
    CBHistory->setChecked(ZMIni.StationIni->ReadBool("Settings", "ExChange_History", false));
    CloseStationIni();

    // What the access mode allows: 1 works without the music part, 2 without advertising.
    const int mode = OfficeSettings.AccMode;
    // With mode 1 the "Без рекламы" buttons for loading and unloading are off and the "Только
    // рекламу" ones stay on; mode 2 is the reverse. Unloading all tables needs mode 0. Loading all
    // tables, the text export and the ZIP buttons are left enabled in every mode.
    SBI1->setEnabled(mode != 1);
    SBI2->setEnabled(mode != 2);
    SBE0->setEnabled(mode == 0);
    SBE1->setEnabled(mode != 1);
    SBE2->setEnabled(mode != 2);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, Q("Папка обмена"), Q(ResolveStoredPath(EPath->text().toStdString()).string()));
        if (!folder.isEmpty())
            EPath->setText(folder);
    });
    // The history choice is stored at each click, unlike the folder, which WritePath stores after
    // a copy.
    connect(CBHistory, &QCheckBox::toggled, this, [](bool on) {
        OpenStationIni();
        ZMIni.StationIni->WriteBool("Settings", "ExChange_History", on);
        CloseStationIni();
    });
    const std::pair<QPushButton*, TExchangeKind> imports[] = {
        {SBI0, TExchangeKind::All},
        {SBI1, TExchangeKind::WithoutAdvertising},
        {SBI2, TExchangeKind::OnlyAdvertising}};
    // Each handler keeps its own copy of the kind, because the array is gone once the constructor
    // returns. The loops for exports and ZIPs below rely on the same.
    for (const auto& [button, kind] : imports)
        connect(button, &QPushButton::clicked, this, [this, kind = kind] { Import(kind); });
    const std::pair<QPushButton*, TExchangeKind> exports[] = {
        {SBE0, TExchangeKind::All},
        {SBE1, TExchangeKind::WithoutAdvertising},
        {SBE2, TExchangeKind::OnlyAdvertising}};
    for (const auto& [button, kind] : exports)
        connect(button, &QPushButton::clicked, this, [this, kind = kind] { Export(kind); });
    connect(SBET, &QPushButton::clicked, this,
            [this] { ShowAdvTextExport(EPath->text().toStdString()); });
    const std::pair<QPushButton*, TExchangeKind> zips[] = {
        {SBZ0, TExchangeKind::All},
        {SBZ1, TExchangeKind::WithoutAdvertising},
        {SBZ2, TExchangeKind::OnlyAdvertising}};
    for (const auto& [button, kind] : zips)
        connect(button, &QPushButton::clicked, this, [this, kind = kind] { CreateZipFile(kind); });

    resize(640, 300);
    // Half of the window's size is taken off the centre of the usable screen area, so the resize
    // has to come first. Without a primary screen the window system places the window.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FrmChange = this;
}

TFrmChange::~TFrmChange()
{
    // Another window may have been built since and taken over the pointer, so it is cleared only
    // if it still points here.
    if (FrmChange == this)
        FrmChange = nullptr;
}

TExchangeModes TFrmChange::Modes() const
{
    // As the station holds it now: another office may have moved the texts or the minilists
    // to the other side since this one started.
    const TAdvertisingSides sides = ReadAdvertisingSides();
    TExchangeModes modes;
    modes.TextsWithAdvertising = sides.Texts;
    modes.MinilistsWithAdvertising = sides.MiniLists;
    // Taken from the box as it stands on screen, not from the ini file.
    modes.WithHistory = CBHistory && CBHistory->isChecked();
    return modes;
}

bool TFrmChange::Ask(const char* question)
{
    return DataBaseMessage(question, mtConfirmation, mbYesNo) == mrYes;
}

// True when no table is missing or the user accepted each missing one. The first answer other than
// Yes stops the questions and the whole operation, before anything has been copied.
bool TFrmChange::CheckExists(const fs::path& folder, TExchangeKind kind)
{
    PBar->setValue(0);
    for (const auto& [number, file] : MissingTables(folder, kind, Modes()))
        if (DataBaseMessage("Таблица \"" + GetTableDescriptor(number)->description + "\" (" +
                                file.string() + ") отсутствует. Продолжить?",
                            mtWarning, mbYesNo) != mrYes)
            return false;
    return true;
}

void TFrmChange::CopyFiles(const fs::path& from, const fs::path& to, TExchangeKind kind)
{
    LProgress->show();
    PBar->show();
    std::error_code error;
    // Both folders must already exist; neither is created here. On this early return the folder is
    // not saved to the settings either.
    for (const fs::path& folder : {from, to})
        if (!fs::is_directory(folder, error)) {
            DataBaseMessage("Папка " + folder.string() + " не существует", mtError, mbOKOnly);
            LProgress->hide();
            PBar->hide();
            return;
        }
    TExchangeWaits waits;
    waits.Pause = [](int ms) { Delay(ms); };
    // The modes are read again at this point, so a side changed while the user was answering the
    // questions counts for the copy.
    const auto problems = CopyTables(
        from, to, kind, Modes(),
        [this](int percent) {
            PBar->setValue(percent);
            // The copying runs in the window's own thread, so pending events are handled between
            // steps; otherwise the interface would stand still until the end.
            QCoreApplication::processEvents();
        },
        waits);
    // Problems are gathered during the copying and told one by one after it. The closing message
    // follows in either case, so it marks the end of the run and not that each table was copied.
    for (const TExchangeProblem& problem : problems)
        DataBaseMessage(ProblemText(problem), problem.Dialog == "Structure" ? mtWarning : mtError,
                        mbOKOnly);
    LProgress->hide();
    PBar->hide();
    DataBaseMessage("Обмен базами выполнен", mtInformation, mbOKOnly);
    WritePath();
}

void TFrmChange::WritePath()
{
    // The field may hold a path pasted with quotes: "D:\Exchange" in quotes is stored without
    // them. As CopyFiles is the only caller, a folder is remembered only once a copy has run with
    // it.
    std::string path = EPath->text().toStdString();
    path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
    OpenStationIni();
    ZMIni.StationIni->WriteString("Settings", "ExChange", path);
    CloseStationIni();
}

void TFrmChange::Import(TExchangeKind kind)
{
    if (!Ask("Загрузить базы из папки обмена? Базы этого компьютера будут заменены."))
        return;
    // Resolved once, so the check and the copy work on the same folder even if the field changes
    // in between.
    const fs::path remote = ResolveStoredPath(EPath->text().toStdString());
    // The check comes before the windows are closed, so stopping at a missing table leaves them
    // open. CloseWorkWindows returns the window that stayed open, or null when the way is clear.
    // One that stays open calls off the copy, since its later save would go into the newly loaded
    // tables.
    if (CheckExists(remote, kind)) {
        // The other windows go before the tables they read, as for a restore.
        if (const QWidget* open = CloseWorkWindows(this))
            DataBaseMessage(
                "Окно «" + open->windowTitle().toStdString() + "» не закрыто. Базы не загружены.",
                mtWarning, mbOKOnly);
        else
            CopyFiles(remote, DatabaseFolderOnDisk(), kind);
    }
    // Missing tables are made and older structures brought up to date.
    ShowProgress("Проверка баз данных", 0);
    // Reached whichever way the step above went: after a copy, after a stop at a missing table and
    // after a window that stayed open. Only a refusal of the first question skips it.
    TDataBaseCheck check;
    check.VersionText = MainVersion.Text;
    check.VerifyDataBases();
    ShowProgress("", -1);
}

// The station's own tables are the source here, so they are what CheckExists looks at, no window
// has to close and no verification follows.
void TFrmChange::Export(TExchangeKind kind)
{
    if (!Ask("Выгрузить базы в папку обмена? Базы в папке обмена будут заменены."))
        return;
    if (CheckExists(DatabaseFolderOnDisk(), kind))
        CopyFiles(DatabaseFolderOnDisk(), ResolveStoredPath(EPath->text().toStdString()), kind);
}

// Replaces no tables, so it asks nothing, and it does not use the exchange folder in EPath. A
// failure arrives as an Exception, whose message is shown as it is.
void TFrmChange::CreateZipFile(TExchangeKind kind)
{
    try {
        const fs::path zip = CreateExchangeZip(DatabaseFolderOnDisk(), kind, Modes(), Now());
        raise();
        DataBaseMessage("Архив сохранён: " + zip.string(), mtInformation, mbOKOnly);
    } catch (const Exception& failure) {
        DataBaseMessage(failure.message(), mtError, mbOKOnly);
    }
}

void ShowExchangeWindow()
{
    // The constructor sets FrmChange itself, so the pointer is valid below in both cases. The new
    // window has no parent and is freed by closing it.
    if (!FrmChange)
        (new TFrmChange)->show();
    FrmChange->raise();
    FrmChange->activateWindow();
}
