/*
 * Compares the media files named in the station's tables with the size stored in each row, and
 * rewrites size and playing length where they differ. TMediaTableCheck does the work in small
 * pieces: each call of OneStep handles at most one row, and Step, table_ and rows_ remember the
 * place between calls. TFUpdateBases drives it from a timer, so the window stays responsive, and
 * adds each reported line to its grid. Check.State links the two: it records whether anything was
 * found, tells Finish how the check ended, and then lets the window close without a question.
 */
#include "office/library/Fr_UpdateBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "office/library/LibraryTables.h"
#include "office/shell/MediaElements.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/SharedSettings.h"
#include "office/shell/Zelmora.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/media/MediaConversions.h"
#include "shared/media/MediaTags.h"

namespace {

// Index of the advertising step in MediaCheckSteps. That step skips recycled rows and keeps its
// length in another field, so the number must follow any change of the order there.
constexpr int kAdvRollStep = 8;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The playing length in seconds: from the headers, else decoded by the office player.
double MeasuredLength(const std::string& file)
{
    // A negative value means the headers gave no length. Decoding is the fallback, and without a
    // player the length becomes 0.
    const double seconds = MediaDurationSeconds(file);
    if (seconds >= 0)
        return seconds;
    TZMPlayer* player = SharedPlayer();
    return player ? player->FileDuration(file) : 0;
}

}  // namespace

// The order is part of the contract: MediaCheckStepRuns and kAdvRollStep refer to the steps by
// index. The first eight get their table by kind, the last two are set by hand.
std::vector<TMediaCheckStep> MediaCheckSteps()
{
    std::vector<TMediaCheckStep> steps = {
        {etBeginBlock, "Проверка влетов", {}},       {etFinishBlock, "Проверка вылетов", {}},
        {etFreeBlock, "Проверка пустышек", {}},      {etInfoRoll, "Проверка программ", {}},
        {etJingle, "Проверка джинглов", {}},         {etEffect, "Проверка эффектов", {}},
        {etUnderlay, "Проверка подложек", {}},       {etAddition, "Проверка добивок", {}},
        {etAdvRoll, "Проверка роликов рекламы", {}}, {etMusic, "Проверка песен", {}},
    };
    for (int step = 0; step < 8; ++step)
        GetTablePathByType(steps[static_cast<size_t>(step)].Kind, steps[static_cast<size_t>(step)].TablePath);
    steps[kAdvRollStep].TablePath = OfficeSettings.TablePaths[kAdvRollTable];
    steps[9].TablePath = LibraryTable(kBaseSongTable);
    return steps;
}

// Decides by access mode which steps run. Mode 0 runs them all; mode 1 takes steps 1 and 2, mode 2
// takes step 3. Step 0 goes to mode 1 with mini lists and to mode 2 without them, so exactly one
// of the two checks it. With any other mode the check passes over every step.
bool MediaCheckStepRuns(int step, int accMode, bool modeAdsMiniList)
{
    switch (accMode) {
    case 0: return true;
    case 1: return step == 1 || step == 2 || (step == 0 && modeAdsMiniList);
    case 2: return step == 3 || (step == 0 && !modeAdsMiniList);
    default: return false;
    }
}

std::string MediaKindName(uint16_t kind)
{
    switch (kind) {
        case etMusic:
            return "Музыка";
        case etBeginBlock:
            return "Влет";
        case etFinishBlock:
            return "Вылет";
        case etInfoRoll:
            return "Инфоролик";
        case etJingle:
            return "Джингл";
        case etEffect:
            return "Эффект";
        case etUnderlay:
            return "Подложка";
        case etAddition:
            return "Добивка";
        // The check passes kind 10 for the advertising spots; they are shown as advertising
        // rather than as an unknown kind.
        case etAdvRoll:
        case etCatalogueSpot:
            return "Реклама";
        case etFreeBlock:
            return "Пустышка";
        case etLiner:
            return "Лайнер";
        default:
            return "???";
    }
}

// StationIni is used only between the open and close calls. A missing entry reads as off.
bool IsUpdateAutoRun()
{
    OpenStationIni();
    const bool on = ZMIni.StationIni->ReadBool("Settings", "UpdateAutoRun", false);
    CloseStationIni();
    return on;
}

void SetUpdateAutoRun(bool on)
{
    OpenStationIni();
    ZMIni.StationIni->WriteBool("Settings", "UpdateAutoRun", on);
    CloseStationIni();
}

// ---------------------------------------------------------------------------------------

TMediaTableCheck::TMediaTableCheck() : Steps(MediaCheckSteps()) {}

TMediaTableCheck::~TMediaTableCheck() = default;

// Records a line and passes it on. The changed flag also covers files that are missing or cannot
// be read, so msChanged means there is something to look at, not that a row was written.
void TMediaTableCheck::Out(const std::string& path, uint16_t kind, bool changed, const std::string& status)
{
    Lines.push_back({path, kind, status});
    if (changed)
        State = msChanged;
    if (OnLine)
        OnLine(Lines.back());
}

// Releasing the table and moving on belong together: an empty table_ is how OneStep knows that it
// has to open the table of the current step.
void TMediaTableCheck::CloseTable()
{
    table_.reset();
    ++Step;
}

// Does one piece of work and returns true while more may follow: it passes over a step that does
// not run, handles one row, or closes a table at its end. Opening a table goes straight on to its
// first row in the same call. False means that all steps are done.
bool TMediaTableCheck::OneStep()
{
    if (Step >= MediaCheckStepCount)
        return false;
    const TMediaCheckStep& step = Steps[static_cast<size_t>(Step)];
    if (!table_) {
        if (!MediaCheckStepRuns(Step, OfficeSettings.AccMode, ReadAdvertisingSides().MiniLists)) {
            ++Step;
            return true;
        }
        auto table = std::make_unique<TTable>();
        table->TableName = step.TablePath;
        table->Open();  // a table that cannot be opened stops the check with its error
        // The table is kept only once it is open, so a failed Open leaves no half-opened table
        // behind.
        table_ = std::move(table);
        rows_ = 0;
        StepLabel = step.Label;
    }
    TTable& table = *table_;
    // With three records the gauge shows 0, 25 and 50 for the rows and 75 at the end of the table.
    // The added 1 keeps an empty table from dividing by zero.
    Gauge = rows_ * 100 / (table.RecordCount() + 1);
    ++rows_;
    if (table.Eof()) {
        // An empty table gets a line with the path of the table itself, but does not count as a
        // change.
        if (table.RecordCount() == 0)
            Out(ResolveTablePath(step.TablePath).string(), step.Kind, false, "База пуста");
        CloseTable();
        return true;
    }
    const std::string stored = table.FieldByName("FPath").AsString();
    // Recycled spots and rows without a path are passed over silently. Each way out that keeps the
    // table open has to call Next, or the following call would meet the same row again.
    if ((Step == kAdvRollStep && table.FieldByName("FRecycle").AsBoolean()) || stored.empty()) {
        table.Next();
        return true;
    }
    std::string folder;
    // Advertising spots are looked up under the catalogue kind to get their folder.
    GetMediaFolderByType(step.Kind == etAdvRoll ? uint16_t{etCatalogueSpot} : step.Kind, folder);
    // The two parts are joined without a separator, so the stored path has to bring its own. This
    // form goes into the report, while the resolved one is used to reach the file.
    const std::string full = folder + stored;
    const std::string file = ResolveStoredPath(full).string();
    std::error_code error;
    // With the error code overload a path that cannot be examined gives false instead of throwing,
    // and is reported as not found.
    if (!std::filesystem::is_regular_file(file, error)) {
        Out(full, step.Kind, true, "Не найден");
    } else {
        struct stat info {};
        bool readable = false;
        {
            // Opening the file proves that it can be read, which its size alone would not. The
            // inner block closes the descriptor before the length is measured.
            const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            readable = fd.valid() && ::fstat(fd.get(), &info) == 0;
        }
        if (!readable) {
            Out(full, step.Kind, true, "Нет доступа");
        } else {
            // Sizes are compared in whole kilobytes, rounded down: 5000 bytes count as 4. A row is
            // rewritten when this number differs from the stored one.
            const int64_t sizeKb = info.st_size / 1024;
            FileLabel = "Файл: " + full;
            const int64_t storedKb = table.FieldByName("FChkSize").AsInteger();
            if (sizeKb != storedKb) {
                // The length is measured only for a changed size, since it may mean decoding the
                // file, and before Edit, so that the row is in edit state just for the writing.
                const double seconds = MeasuredLength(file);
                table.Edit();
                table.FieldByName("FChkSize").SetAsInteger(static_cast<int>(sizeKb));
                table.FieldByName(Step == kAdvRollStep ? "FSize" : "FTime").SetAsDateTime(SecondsToTime(seconds));
                table.Post();
                // A stored size of 0 means that the file had not been measured yet, so it is
                // reported as entered rather than updated.
                Out(full, step.Kind, true, storedKb != 0 ? "Обновлено" : "Внесено");
            }
        }
    }
    table.Next();
    return true;
}

// ---------------------------------------------------------------------------------------

TFUpdateBases::TFUpdateBases(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("FUpdateBases");
    setWindowTitle(Q("Проверка изменений файлов"));
    // The window deletes itself when closed, so pointers to it are valid only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(500, 100);
    resize(509, 152);

    SGMsg = new TStringGrid(this);
    SGMsg->setObjectName("SGMsg");
    SGMsg->SetColCount(4);
    SGMsg->SetRowCount(2);
    SGMsg->SetFixedRows(1);
    SGMsg->SetFixedCols(0);
    const char* const headers[] = {"№№", "Путь", "Тип", "Статус"};
    const int widths[] = {22, 264, 82, 118};
    for (int col = 0; col < 4; ++col) {
        SGMsg->SetCells(col, 0, headers[col]);
        SGMsg->SetColWidths(col, widths[col]);
    }
    LabType = new QLabel(this);
    LabType->setObjectName("LabType");
    LabPath = new QLabel(this);
    LabPath->setObjectName("LabPath");
    Gaug = new QProgressBar(this);
    Gaug->setObjectName("Gaug");
    Gaug->setRange(0, 100);
    Gaug->setMaximumHeight(12);
    Gaug->setTextVisible(false);
    CBAutoRun = new QCheckBox(Q("Запускать автоматически"), this);
    CBAutoRun->setObjectName("CBAutoRun");
    auto* top = new QHBoxLayout;
    top->addWidget(LabType, 1);
    top->addWidget(CBAutoRun);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(SGMsg, 1);
    layout->addLayout(top);
    layout->addWidget(LabPath);
    layout->addWidget(Gaug);

    SGMsg->installEventFilter(this);
    CBAutoRun->setChecked(IsUpdateAutoRun());
    // The clicked signal comes from the user only, so setting the box from the stored value never
    // writes the setting back.
    connect(CBAutoRun, &QCheckBox::clicked, this, [](bool on) { SetUpdateAutoRun(on); });
    Check.OnLine = [this](const TMediaTableCheck::TLine& line) { AddLine(line); };
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    Timer1 = new QTimer(this);
    // One tick does one piece of work, so a thousand rows take at least about 50 seconds.
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TFUpdateBases::TimerTick);
    Timer1->start();
    if (Lang)
        Lang->Translate(*this);
}

TFUpdateBases::~TFUpdateBases() = default;

void TFUpdateBases::AddLine(const TMediaTableCheck::TLine& line)
{
    // The grid starts with the header and one empty row and grows on demand: with two rows, a line
    // for row 2 makes it three.
    if (nextRow_ >= SGMsg->RowCount())
        SGMsg->SetRowCount(nextRow_ + 1);
    SGMsg->SetCells(0, nextRow_, std::to_string(nextRow_));
    SGMsg->SetCells(1, nextRow_, line.Path);
    SGMsg->SetCells(2, nextRow_, MediaKindName(line.Kind));
    SGMsg->SetCells(3, nextRow_, line.Status);
    ++nextRow_;
}

void TFUpdateBases::TimerTick()
{
    // If something inside a tick processes events, the timer can fire again; such a nested tick
    // must not enter OneStep a second time.
    if (busy_)
        return;
    busy_ = true;
    try {
        // Relies on the order of the states: the two in which the check still runs come first, and
        // those that mean it has ended follow msChanged. From then on the ticks only wait for the
        // closing time, where 0 means that the window stays open.
        if (Check.State > TMediaTableCheck::msChanged) {
            if (closeAt_ != 0 && TickCount64() >= closeAt_)
                close();
        } else if (Check.OneStep()) {
            LabType->setText(Q(Check.StepLabel));
            LabPath->setText(Q(Check.FileLabel));
            Gaug->setValue(Check.Gauge);
        } else {
            Finish();
        }
    } catch (const std::exception& failure) {
        // A table that cannot be opened or written ends the check with its error.
        Timer1->stop();
        // Turns the running state into the matching interrupted one, which Finish then reads to
        // choose its text. Without changes that is msFinished.
        Check.State = Check.State == TMediaTableCheck::msChanged ? TMediaTableCheck::msInterruptedAfterChanges
                                                                 : TMediaTableCheck::msFinished;
        MessageDialogRequest request;
        request.text = "Проверка изменений файлов прервана: " + FailureText(failure);
        request.type = mtError;
        request.buttons = mbOKOnly;
        Dialogs().MessageDialog(request);
        // Called after the message has been answered, so the closing delay starts only then.
        Finish();
    }
    busy_ = false;
}

// Shows how the check ended and decides whether the window closes by itself: after 5 seconds
// without changes, after 2 when interrupted without changes, otherwise not at all, so that the
// lines can be read. State is the input here and is overwritten at the end, so callers must set it
// first.
void TFUpdateBases::Finish()
{
    Gaug->hide();
    LabPath->hide();
    closeAt_ = 0;
    switch (Check.State) {
    case TMediaTableCheck::msNoChange:
        LabType->setText(Q("Проверка выполнена. Изменений нет"));
        closeAt_ = TickCount64() + 5000;
        break;
    case TMediaTableCheck::msChanged: LabType->setText(Q("Проверка выполнена. Есть изменения")); break;
    case TMediaTableCheck::msInterruptedAfterChanges: LabType->setText(Q("Проверка прервана.")); break;
    case TMediaTableCheck::msFinished:
        LabType->setText(Q("Проверка прервана. Изменений нет"));
        closeAt_ = TickCount64() + 2000;
        break;
    }
    // Ends the check for the timer and lets closeEvent pass without asking.
    Check.State = TMediaTableCheck::msFinished;
    // After an error the timer has been stopped; it is needed again to carry out the delayed
    // close.
    if (!Timer1->isActive() && closeAt_ != 0)
        Timer1->start();
}

void TFUpdateBases::closeEvent(QCloseEvent* event)
{
    // Only a running check asks. On a no the event is ignored and the check goes on.
    if (Check.State != TMediaTableCheck::msFinished) {
        MessageDialogRequest request;
        request.text = "Прервать процесс обновления?";
        request.type = mtConfirmation;
        request.buttons = mbYesNo;
        if (Dialogs().MessageDialog(request) != mrYes) {
            event->ignore();
            return;
        }
        Check.State = Check.State == TMediaTableCheck::msChanged ? TMediaTableCheck::msInterruptedAfterChanges
                                                                 : TMediaTableCheck::msFinished;
        Finish();
    }
    // Has to follow Finish, which may start the timer again.
    Timer1->stop();
    event->accept();
}

bool TFUpdateBases::eventFilter(QObject* watched, QEvent* event)
{
    // The path column takes the grid's free width once the grid has its new size.
    if (watched == SGMsg && event->type() == QEvent::Resize)
        GridSetColPercents(SGMsg, {0, 100, 0, 0});
    return QWidget::eventFilter(watched, event);
}

// The window has no parent and is not owned by the caller: it deletes itself on closing, after
// which the returned pointer must not be used.
TFUpdateBases* ShowMediaTableCheck()
{
    auto* window = new TFUpdateBases;
    window->show();
    return window;
}

void AskAndShowMediaTableCheck()
{
    // Without a loaded language object the question is not asked and the check does not start.
    if (Lang && Lang->MessageDlgFmt("RunUpdate", mtConfirmation, mbYesNo, MainList.get(), {}) == mrYes)
        ShowMediaTableCheck();
}
