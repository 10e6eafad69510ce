/*
 * Builds the archive window and runs its work on the calling thread, reporting through a progress
 * display and message dialogs. The list items carry the data: a table number in the archive list,
 * and a path, kind and time in the restore list, so the handlers work from item roles and not from
 * row text or order. UpdateFragmentes and ReadRestores rebuild those lists and drop ticks and
 * selection, so a handler reads what it needs before calling them. ArhForm, set by the constructor
 * and cleared by the destructor, is what the two free functions at the end use to find the open
 * window.
 */
#include "office/archive/FArhiv.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "office/archive/ArchiveStation.h"
#include "office/archive/FRPgSynhro.h"
#include "office/archive/TableArchive.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Zelmora.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/ErrorReport.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"
#include "shared/station/DataBaseCheck.h"
#include "shared/station/FRMessage.h"
#include "shared/station/StationTables.h"

TArhForm* ArhForm = nullptr;

namespace {

namespace fs = std::filesystem;

// Reads the text as UTF-8, which the Cyrillic literals and the paths passed through here must
// therefore be.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// One callback serves archiving, checking and restoring. It captures nothing, so the static object
// can be handed out by reference for the life of the program.
const TArchiveProgress& ProgressWindow()
{
    static const TArchiveProgress progress = [](int percent, const std::string& table) {
        ShowProgress(table, static_cast<float>(percent));
    };
    return progress;
}

// Called on the success and the failure paths alike, and before a result dialog is shown, so that
// no progress display is left behind the message.
void CloseProgress()
{
    ShowProgress("", -1);
}

QLabel* Note(const char* text, QWidget* parent)
{
    auto* note = new QLabel(QString::fromUtf8(text), parent);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The fixed width makes the wrapped text grow downwards and leaves the remaining width of the
    // page to the list beside it.
    note->setFixedWidth(200);
    return note;
}

}  // namespace

TArhForm::TArhForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Closing the window also deletes it, so one that will be closed has to be created with new,
    // as ShowArchiveWindow does.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("ArhForm");
    setWindowTitle(Q("Архивирование баз и их обслуживание"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    auto* archivePage = new QWidget(Pages);
    auto* archiveLayout = new QHBoxLayout(archivePage);
    ListBase = new QListWidget(archivePage);
    ListBase->setToolTip(Q("В скобках указана фрагментация таблицы: чем больше, тем хуже"));
    archiveLayout->addWidget(ListBase, 1);
    auto* archiveSide = new QVBoxLayout;
    archiveSide->addWidget(
        Note("Выполняйте регулярное архивирование баз данных. Архив сохраняется в папке "
             "Archive папки баз и проверяется сразу после записи.\n\nВНИМАНИЕ!\n"
             "Архивирование лучше не выполнять во время пуска, набора или изменения "
             "планирования работы.",
             archivePage));
    archiveSide->addStretch();
    SBAll = new QPushButton(Q("Все"), archivePage);
    SBExport = new QPushButton(Q("Выполнить "), archivePage);
    archiveSide->addWidget(SBAll);
    archiveSide->addWidget(SBExport);
    archiveLayout->addLayout(archiveSide);
    Pages->addTab(archivePage, Q("Архив"));
    Pages->addTab(MaintenancePage(), Q("Обслуживание"));
    Pages->addTab(SynchronisationPage(), Q("Синхронизация с PG"));

    auto* restorePage = new QWidget(Pages);
    auto* restoreLayout = new QHBoxLayout(restorePage);
    ListRestore = new QListWidget(restorePage);
    restoreLayout->addWidget(ListRestore, 1);
    auto* restoreSide = new QVBoxLayout;
    restoreSide->addWidget(
        Note("ВНИМАНИЕ!\nВосстановление баз затирает все более поздние изменения в базах. "
             "Операцию нельзя будет отменить! Не используйте эту функцию без крайней "
             "необходимости.",
             restorePage));
    restoreSide->addStretch();
    SBCheck = new QPushButton(Q("Проверить архив"), restorePage);
    SBRestore = new QPushButton(Q("Восстановить "), restorePage);
    restoreSide->addWidget(SBCheck);
    restoreSide->addWidget(SBRestore);
    restoreLayout->addLayout(restoreSide);
    Pages->addTab(restorePage, Q("Восстановление баз"));

    connect(SBAll, &QPushButton::clicked, this, [this] { SBAllClick(); });
    connect(SBExport, &QPushButton::clicked, this, [this] { SBExportClick(); });
    connect(ListBase, &QListWidget::itemChanged, this, [this] { EnableExport(); });
    connect(SBCheck, &QPushButton::clicked, this, [this] { SBCheckClick(); });
    connect(SBRestore, &QPushButton::clicked, this, [this] { SBRestoreClick(); });

    // Both lists are filled only after the widgets and connections exist: UpdateFragmentes ends in
    // EnableExport, which uses SBExport.
    UpdateFragmentes();
    ReadRestores();
    resize(640, 420);
    // The centre is worked out after resize, because rect() has to have its final size. With no
    // screen the window stays where the platform puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ArhForm = this;
}

// Builds the page of media checks. The row of an item in ListBases is its check number, which
// SBCheckBaseClick passes on as it is, so the items must stay in this order with none left out or
// sorted.
QWidget* TArhForm::MaintenancePage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    ListBases = new QListWidget(page);
    for (int item = 0; item < kMediaCheckItems; ++item) {
        auto* entry = new QListWidgetItem(Q(MediaCheckCaption(item)), ListBases);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Checked);
    }
    left->addWidget(ListBases, 1);
    PanStatus = new QWidget(page);
    auto* status = new QVBoxLayout(PanStatus);
    status->setContentsMargins(0, 0, 0, 0);
    LabStatus = new QLabel(Q("Отображение состояния"), PanStatus);
    PBStatus = new QProgressBar(PanStatus);
    status->addWidget(LabStatus);
    status->addWidget(PBStatus);
    // The status panel takes up no room until SBCheckBaseClick shows it for the length of a run.
    PanStatus->setVisible(false);
    left->addWidget(PanStatus);
    layout->addLayout(left, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(
        Note("Проверка наличия файлов, на которые ссылаются базы. Записи "
             "отсутствующих файлов можно удалить или указать для них новое "
             "расположение.",
             page));
    side->addStretch();
    SBAllS = new QPushButton(Q("Все"), page);
    SBCheckBase = new QPushButton(Q("Проверить"), page);
    side->addWidget(SBAllS);
    side->addWidget(SBCheckBase);
    layout->addLayout(side);
    // Clears the ticks only when every row has one, otherwise ticks all: with three of four rows
    // ticked the first click ticks the fourth, and the next click clears all four.
    connect(SBAllS, &QPushButton::clicked, this, [this] {
        bool allTicked = true;
        for (int row = 0; row < ListBases->count(); ++row)
            allTicked = allTicked && ListBases->item(row)->checkState() == Qt::Checked;
        for (int row = 0; row < ListBases->count(); ++row)
            ListBases->item(row)->setCheckState(allTicked ? Qt::Unchecked : Qt::Checked);
    });
    // Connected after the rows were ticked above, so filling the list does not run it. The button
    // starts enabled, which agrees with a list that is ticked throughout.
    connect(ListBases, &QListWidget::itemChanged, this, [this] {
        bool any = false;
        for (int row = 0; row < ListBases->count(); ++row)
            any = any || ListBases->item(row)->checkState() == Qt::Checked;
        SBCheckBase->setEnabled(any);
    });
    connect(SBCheckBase, &QPushButton::clicked, this, [this] { SBCheckBaseClick(); });
    return page;
}

QWidget* TArhForm::SynchronisationPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Q("Путь к базам PowerGold"), page));
    auto* row = new QHBoxLayout;
    EPGPath = new QLineEdit(page);
    SBPGBrowse = new QPushButton("...", page);
    row->addWidget(EPGPath, 1);
    row->addWidget(SBPGBrowse);
    layout->addLayout(row);
    auto* note = new QLabel(
        Q("Синхронизация добавляет в базы песен и джинглов песни PowerGold, которых в них ещё "
          "нет, с их точками микширования, и пополняет списки категорий, стилей, настроений, "
          "языков и пола исполнителей. Таблицы PowerGold только читаются."),
        page);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    SBRunImport = new QPushButton(Q("Сихронизировать базы"), page);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SBRunImport);
    layout->addLayout(buttons);
    // The settings file is held open just for this one read; SBRunImportClick opens it again to
    // store the path.
    OpenStationIni();
    EPGPath->setText(
        Q(ZMIni.StationIni->ReadString("Settings", "PGPath", "C:\\Program Files\\PowerGold\\")));
    CloseStationIni();
    // Browsing starts from the folder now in the field, turned from its stored form into a path on
    // this disk. Cancelling gives an empty string and leaves the field as it was.
    connect(SBPGBrowse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, Q("Путь к базам PowerGold"),
            Q(ResolveStoredPath(EPGPath->text().toStdString()).string()));
        if (!chosen.isEmpty())
            EPGPath->setText(chosen);
    });
    connect(SBRunImport, &QPushButton::clicked, this, [this] { SBRunImportClick(); });
    return page;
}

// Turns the user's answer about one missing file into a decision for CheckMediaTable. Check 1 has
// a client to name, so its question begins with that client.
TMissingDecision TArhForm::AskMissing(const TMissingRow& row, int item)
{
    const std::string client = item == 1 ? "Клиент: " + row.Client + "\r" : "";
    MessageDialogRequest request;
    request.text = client + "Файл " + row.File + " не найден. Удалить запись?";
    request.type = mtConfirmation;
    request.buttons = mbYesNoCancel | ButtonBit(mbYesToAll);
    switch (Dialogs().MessageDialog(request)) {
        case mrYes:
            return {TMissingAnswer::Delete, {}};
        case mrYesToAll:
            return {TMissingAnswer::DeleteAll, {}};
        // No means that the row stays, and the user may point it to another file. Closing the file
        // dialog without a choice keeps the row unchanged and lets the check go on, unlike Cancel.
        case mrNo: {
            const fs::path missing(row.File);
            const QString picked = QFileDialog::getOpenFileName(
                this, Q("Новое расположение для " + missing.filename().string()),
                Q(missing.string()), Q("MP3 and Wave (*.MP3 *.WAV *.mp3 *.wav);;All files (*)"));
            if (picked.isEmpty())
                return {TMissingAnswer::Keep, {}};
            return {TMissingAnswer::Repoint, picked.toStdString()};
        }
        // Cancel and any result not listed above end up here, so an unexpected answer never
        // deletes a row.
        default:
            return {TMissingAnswer::Cancel, {}};
    }
}

void TArhForm::SBCheckBaseClick()
{
    // The ticked rows are collected before the work starts, because the loop below unticks them as
    // it goes.
    std::vector<int> items;
    for (int row = 0; row < ListBases->count(); ++row)
        if (ListBases->item(row)->checkState() == Qt::Checked)
            items.push_back(row);
    if (items.empty())
        return;
    PBStatus->setValue(0);
    SBCheckBase->setEnabled(false);
    PanStatus->setVisible(true);
    for (const int item : items) {
        LabStatus->setText(Q(MediaCheckLabel(item)));
        TMediaCheckHooks hooks;
        // The check number is captured by value, since AskMissing needs it to choose the wording
        // of the question.
        hooks.Ask = [this, item](const TMissingRow& row) { return AskMissing(row, item); };
        hooks.Refused = [](const std::string& message) {
            DataBaseMessage(message, mtError, mbOKOnly);
        };
        hooks.Progress = [this](int done, int total) {
            // Whole percent, rounded down: 50 of 120 rows gives 5000 / 120 = 41. An empty table
            // has a total of 0 and shows 0, which avoids a division by zero.
            PBStatus->setValue(total > 0 ? done * 100 / total : 0);
            // The check runs on the window's own thread, so without this call the bar and label
            // would not repaint until it ended.
            QCoreApplication::processEvents();
        };
        // A failure arrives either as a returned text or as an exception. Both end in the same
        // message, and the loop goes on to the next check; an empty text means there is nothing to
        // report.
        std::string failure;
        try {
            failure = CheckMediaTable(item, MediaCheckFolder(item), hooks);
        } catch (const std::exception& e) {
            failure = MediaCheckLabel(item) + " прервана: " + FailureText(e);
        }
        if (!failure.empty())
            DataBaseMessage(failure, mtError, mbOKOnly);
        // Done for a failed check too. The change signal sets the button from the ticks that
        // remain, so after the last item it is disabled until the user ticks something again.
        ListBases->item(item)->setCheckState(Qt::Unchecked);
    }
    LabStatus->setText(Q("Проверка завершена"));
    PBStatus->setValue(0);
    PanStatus->setVisible(false);
}

void TArhForm::SBRunImportClick()
{
    const std::string folder = Trim(EPGPath->text().toStdString());
    // The typed text is kept for the settings and the messages, while the resolved path is used
    // for access to the disk.
    const fs::path onDisk = ResolveStoredPath(folder);
    std::error_code error;
    // An empty field is refused by its own test, whatever path it resolves to. The error_code form
    // reports an unreadable path as false and does not throw.
    if (folder.empty() || !fs::is_directory(onDisk, error)) {
        DataBaseMessage("Папка " + folder + " не существует!", mtError, mbOKOnly);
        return;
    }
    try {
        if (!CheckPGTables(onDisk))
            return;
        const bool stored = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
        OpenStationIni();
        ZMIni.StationIni->WriteString("Settings", "PGPath", stored ? folder : folder + "\\");
        CloseStationIni();
        ShowProgress("Начало выполнения синхронизации", 0);
        ShowPGSynhro(onDisk);
    } catch (const std::exception&) {
        CloseProgress();
        DataBaseMessage("Ошибка импорта! Свяжитесь с авторами!", mtError, mbOKOnly);
    }
}

TArhForm::~TArhForm()
{
    // Clears the pointer only if it still refers to this window, so that destroying an older
    // window does not hide a newer one that has taken its place.
    if (ArhForm == this)
        ArhForm = nullptr;
}

// Rebuilds the list with the default ticks, so choices the user made are lost. Callers that need
// them must read them first.
void TArhForm::UpdateFragmentes()
{
    // Without the blocker each tick set below would fire itemChanged and run EnableExport on a
    // half-filled list; it is called once at the end instead.
    const QSignalBlocker block(ListBase);
    ListBase->clear();
    for (int number = 0; number < kTableCount; ++number) {
        if (!IsArchivedTable(number))
            continue;
        const auto descriptor = GetTableDescriptor(number);
        std::string text = descriptor->description;
        const double fragmentation = GetTableFillRatio(number, descriptor->name);
        // The ratio is a fraction and is shown as a percentage: 0.125 gives "(12.5%)". Zero or a
        // negative value adds nothing to the name.
        if (fragmentation > 0)
            text += "  (" + Format("%3.1f", {fragmentation * 100}) + "%)";
        auto* item = new QListWidgetItem(Q(text), ListBase);
        // Tables that are not archived are skipped, so the row and the table number can differ;
        // ExportBase reads the number from here.
        item->setData(Qt::UserRole, number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // This one table is left out of an archive unless the user ticks it.
        item->setCheckState(number == kAdvStoreTable ? Qt::Unchecked : Qt::Checked);
    }
    EnableExport();
}

// Keeps an archive of no tables from being started. ExportBase also calls it at its end to bring
// back the button it disabled.
void TArhForm::EnableExport()
{
    bool any = false;
    for (int row = 0; row < ListBase->count(); ++row)
        any = any || ListBase->item(row)->checkState() == Qt::Checked;
    SBExport->setEnabled(any);
}

void TArhForm::SBAllClick()
{
    bool allTicked = true;
    for (int row = 0; row < ListBase->count(); ++row)
        allTicked = allTicked && ListBase->item(row)->checkState() == Qt::Checked;
    for (int row = 0; row < ListBase->count(); ++row)
        ListBase->item(row)->setCheckState(allTicked ? Qt::Unchecked : Qt::Checked);
}

// Lists ZIP archives and daily backup folders together. Clearing the list deletes its items and
// the selection, so item pointers taken earlier must not be used afterwards.
void TArhForm::ReadRestores()
{
    ListRestore->clear();
    std::vector<TRestorePoint> points = ReadRestorePoints(ArchiveFolderOf(DatabaseFolderOnDisk()));
    for (TRestorePoint& backup : ReadBackupPoints(DatabaseFolderOnDisk()))
        points.push_back(std::move(backup));
    // Newest first. The sort is stable, so for equal times an archive stays ahead of a backup, in
    // the order they were gathered.
    std::stable_sort(
        points.begin(), points.end(),
        [](const TRestorePoint& a, const TRestorePoint& b) { return a.Made > b.Made; });
    for (const TRestorePoint& point : points) {
        // SBRestoreClick cuts this text at the first " - " to name the date in its question, so
        // the separator has to stay between the time and the file name.
        auto* item = new QListWidgetItem(Q(DateToStr(point.Made) + " " + TimeToStr(point.Made) +
                                           " - " + point.File.filename().string()),
                                         ListRestore);
        // The three roles hold the path, whether it is an archive or a backup folder, and the time
        // made. Together they rebuild the restore point when the user picks it.
        item->setData(Qt::UserRole, Q(point.File.string()));
        item->setData(Qt::UserRole + 1, point.Archive);
        item->setData(Qt::UserRole + 2, point.Made);
    }
}

std::string ArchiveMadeText(const TArchiveMade& made)
{
    return "Архив записан и проверен: " + made.File.string() +
           "\rТаблиц в архиве: " + std::to_string(made.Tables);
}

void TArhForm::SBExportClick()
{
    const std::optional<TArchiveMade> made = ExportBase();
    // Must follow ExportBase, since refreshing the list resets the ticks that ExportBase reads.
    // With no archive made, ExportBase has already told the reason.
    UpdateFragmentes();
    if (made)
        DataBaseMessage(ArchiveMadeText(*made), mtInformation, mbOKOnly);
}

std::optional<TArchiveMade> TArhForm::ExportBase()
{
    SBExport->setEnabled(false);
    // Indexed by table number, not by row. Tables that are not in the list keep false and are not
    // requested.
    std::vector<bool> ticked(kTableCount, false);
    for (int row = 0; row < ListBase->count(); ++row)
        ticked[ListBase->item(row)->data(Qt::UserRole).toInt()] =
            ListBase->item(row)->checkState() == Qt::Checked;
    const fs::path bases = DatabaseFolderOnDisk();
    const fs::path zip = ArchiveFileFor(ArchiveFolderOf(bases), Now());
    std::optional<TArchiveMade> made;
    try {
        // The last argument wraps the copying of table files and returns the settings to store
        // with them, so that prices and the exchange rate they stand at are taken together.
        WriteTableArchive(ArchivedTableFiles(bases, ticked), zip, ProgressWindow(),
                          CopyCarryingSettings);
        // The finished file is read back from disk, so success is reported for what was really
        // written and not for what was meant to be.
        const TArchiveCheck check =
            CheckTableArchive(zip, CatalogueStructureProblem, ProgressWindow());
        CloseProgress();
        if (check.Sound()) {
            made = TArchiveMade{zip, check.Tables.size()};
        } else {
            // A file that failed the check is removed before ReadRestores runs, so it is not
            // offered as a restore point. A failed removal does not throw and the problems are
            // still shown.
            std::error_code error;
            fs::remove(zip, error);
            std::string text = "Архив не прошёл проверку и удалён:";
            for (const std::string& problem : check.Problems)
                text += "\n" + problem;
            DataBaseMessage(text, mtError, mbOKOnly);
        }
    } catch (const Exception& failure) {
        CloseProgress();
        DataBaseMessage(failure.message(), mtError, mbOKOnly);
    }
    // Only a sound archive counts: a failed one must not silence the reminders.
    if (made)
        WriteLastArchiveDate();
    ReadRestores();
    EnableExport();
    return made;
}

void TArhForm::SBCheckClick()
{
    const QListWidgetItem* item = ListRestore->currentItem();
    if (!item) {
        DataBaseMessage("Выберите архив для проверки", mtWarning, mbOKOnly);
        return;
    }
    const std::string file = item->data(Qt::UserRole).toString().toStdString();
    const bool archive = item->data(Qt::UserRole + 1).toBool();
    std::vector<std::string> problems;
    size_t tables = 0;
    // An archive and a backup folder need different checks, but both give a list of problems, and
    // an empty list means sound. The table count is known, and told, for an archive only.
    if (archive) {
        const TArchiveCheck check =
            CheckTableArchive(file, CatalogueStructureProblem, ProgressWindow());
        problems = check.Problems;
        tables = check.Tables.size();
    } else {
        problems = CheckTableFolder(file);
    }
    CloseProgress();
    if (problems.empty()) {
        DataBaseMessage(archive ? "Архив в порядке: таблиц " + std::to_string(tables) +
                                      ", все записи прочитаны."
                                : std::string("Копия в порядке: все записи прочитаны."),
                        mtInformation, mbOKOnly);
        return;
    }
    std::string text = "Архив повреждён:";
    for (const std::string& problem : problems)
        text += "\n" + problem;
    DataBaseMessage(text, mtError, mbOKOnly);
}

// Works through the refusals first: nothing chosen, not confirmed, folder gone, a window that
// stays open. Up to that point no table has been touched.
void TArhForm::SBRestoreClick()
{
    const QListWidgetItem* item = ListRestore->currentItem();
    if (!item) {
        DataBaseMessage("Выберите день из которого будет восстановлено состояние баз", mtWarning,
                        mbOKOnly);
        return;
    }
    if (DataBaseMessage(
            "Вы действительно хотите заменить текущие активные базы на базы, созданные " +
                item->text().section(" - ", 0, 0).toStdString() + " ?",
            mtConfirmation, mbYesNo) != mrYes)
        return;
    const std::string file = item->data(Qt::UserRole).toString().toStdString();
    const bool archive = item->data(Qt::UserRole + 1).toBool();
    std::error_code error;
    // Only a backup folder is looked for here. A missing or damaged archive is left to
    // RestoreStation, which reports it as an exception.
    if (!archive && !fs::is_directory(file, error)) {
        DataBaseMessage("Папка " + file + " отсутствует. Восстановление невозможно!", mtError,
                        mbOKOnly);
        return;
    }
    // The other windows go before the tables they read: one left open would show, bill or
    // save back rows of the tables the restore replaced.
    if (const QWidget* open = CloseWorkWindows(this)) {
        DataBaseMessage(
            "Окно «" + open->windowTitle().toStdString() + "» не закрыто. Базы не восстановлены.",
            mtWarning, mbOKOnly);
        return;
    }
    TStationRestore restored;
    try {
        // The time made goes along with the path because a weekday folder is reused: a backup
        // replaced since the list was read no longer matches and is refused.
        restored = RestoreStation({file, item->data(Qt::UserRole + 2).toDouble(), archive},
                                  ProgressWindow());
    } catch (const Exception& failure) {
        CloseProgress();
        DataBaseMessage(failure.message(), mtError, mbOKOnly);
        // The refusal may mean that the chosen backup was replaced or removed, so the list is read
        // again to show what can be restored now.
        ReadRestores();
        return;
    }
    CloseProgress();
    for (const std::string& settled : restored.Settled)
        DataBaseMessage(settled, mtInformation, mbOKOnly);
    // Tables the archive lacked are created and older structures brought up to date.
    ShowProgress("Проверка баз данных", 0);
    TDataBaseCheck check;
    check.VersionText = MainVersion.Text;
    check.VerifyDataBases();
    CloseProgress();
    UpdateFragmentes();
    // Held back until the tables have been verified. It covers a restore that succeeded but needs
    // attention, such as a rate that was not taken over, so the success message still follows.
    if (!restored.Warning.empty())
        DataBaseMessage(restored.Warning, mtWarning, mbOKOnly);
    DataBaseMessage("Восстановление выполнено!", mtInformation, mbOKOnly);
}

// The constructor stores the new window in ArhForm, so the result of new needs no assignment and
// the pointer is set by the time raise is called.
void ShowArchiveWindow()
{
    if (!ArhForm)
        (new TArhForm)->show();
    ArhForm->raise();
    ArhForm->activateWindow();
}

void ArchiveTablesNow()
{
    // Remembered before the window is opened, because afterwards ArhForm is set either way. A
    // window the user already had open stays open, and its current ticks decide what is archived.
    const bool wasOpen = ArhForm != nullptr;
    ShowArchiveWindow();
    // Called directly and not through SBExportClick, so a successful run shows no message, while
    // failures are still told by ExportBase.
    ArhForm->ExportBase();
    if (!wasOpen)
        ArhForm->close();
}
