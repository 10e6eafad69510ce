#include "shared/ErrorReport.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <system_error>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/FindingText.h"
#include "shared/PlainFileName.h"

namespace {

std::string Quoted(const QString& text)
{
    return "«" + text.toStdString() + "»";
}

// A caption without its mnemonic marks ("&Сохранить").
QString Caption(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

QWidget* OwningWidget(QObject* object)
{
    for (; object; object = object->parent())
        if (object->isWidgetType())
            return static_cast<QWidget*>(object);
    return nullptr;
}

std::string ControlText(QObject* receiver, QEvent* event)
{
    if (auto* shortcut = qobject_cast<QShortcut*>(receiver))
        return "горячая клавиша " + Quoted(shortcut->key().toString(QKeySequence::NativeText));
    if (auto* timer = qobject_cast<QTimer*>(receiver))
        return timer->objectName().isEmpty() ? "таймер"
                                             : "таймер " + timer->objectName().toStdString();
    if (auto* menu = qobject_cast<QMenu*>(receiver))
        if (QAction* action = menu->activeAction())
            return "пункт меню " + Quoted(Caption(action->text()));
    if (auto* action = qobject_cast<QAction*>(receiver))
        return "команда " + Quoted(Caption(action->text()));
    if (auto* button = qobject_cast<QAbstractButton*>(receiver)) {
        const QString caption = Caption(button->text());
        if (!caption.isEmpty())
            return "кнопка " + Quoted(caption);
        if (!button->toolTip().isEmpty())
            return "кнопка " + Quoted(button->toolTip().section(QLatin1Char('\n'), 0, 0));
        return "кнопка " + button->objectName().toStdString();
    }
    switch (event->type()) {
        case QEvent::Timer:
            return "таймер";
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return "клавиша";
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return "щелчок мыши";
        case QEvent::Close:
            return "закрытие окна";
        default:
            return {};
    }
}

// One line of the log: line breaks of the text become spaces.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// Whether an error's cause is told of a table: its subject is a table file (".DB"), or it
// names none and is a database error.
bool OfTable(const std::string& kind, const std::string& subject)
{
    if (subject.empty())
        return kind == DatabaseErrorKind;
    return LowerCaseAscii(std::filesystem::path(subject).extension().string()) == ".db";
}

// The first `length` characters, with "…" where the text went on.
std::string Shortened(const std::string& text, size_t length)
{
    if (text.size() <= length)
        return text;
    std::string shown = CharLeft(text, length);
    if (shown.size() < text.size())
        shown += "…";
    return shown;
}

// The log says what the message says: a known cause in the program's words, naming the table or
// file as the station knows it, without the engine's text and its paths; an unknown one by the
// error's own text, which is all the engineer has of it.
std::string LogLine(const TReportedError& error)
{
    std::string line =
        error.Kind + ": " + OneLine(ShownErrorText(error, TErrorReport::LoggedTextLength));
    if (!error.Source.empty())
        line += " (" + OneLine(Shortened(error.Source, TErrorReport::LoggedTextLength)) + ")";
    return line;
}

// How far into a text its likeness to another is judged: enough for what failed and where.
constexpr size_t ShapeLength = 1024;

// The text with each run of digits as one "#": errors whose texts differ only in numbers (a
// record, a size, a time) have one shape.
std::string ShapeOf(const std::string& text)
{
    std::string shape;
    const size_t end = std::min(text.size(), ShapeLength);
    shape.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (!digit)
            shape += text[i];
        else if (shape.empty() || shape.back() != '#')
            shape += '#';
    }
    return shape;
}

TErrorReport* livingErrorReport = nullptr;

// Follows the window the message belongs to: when it is hidden or goes, the message moves.
class TMessageOwnerWatch : public QObject {
public:
    explicit TMessageOwnerWatch(std::function<void()> ownerHidden,
                                std::function<void()> ownerDestroyed)
        : ownerHidden_(std::move(ownerHidden)), ownerDestroyed_(std::move(ownerDestroyed))
    {}

    void Watch(QWidget* owner)
    {
        if (owner_ == owner)
            return;
        if (owner_) {
            owner_->removeEventFilter(this);
            QObject::disconnect(owner_, &QObject::destroyed, this, nullptr);
        }
        owner_ = owner;
        if (owner_) {
            owner_->installEventFilter(this);
            // Before the owner deletes its children: the message is taken out first.
            QObject::connect(owner_, &QObject::destroyed, this, [this] {
                owner_ = nullptr;
                ownerDestroyed_();
            });
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == owner_ && event->type() == QEvent::Hide)
            // At the next turn: the window that becomes active then takes the message.
            QTimer::singleShot(0, this, [this] { ownerHidden_(); });
        return false;
    }

private:
    std::function<void()> ownerHidden_;
    std::function<void()> ownerDestroyed_;
    QPointer<QWidget> owner_;
};

// Whether a window is `ancestor` or one of its windows (then a modal `ancestor` lets it take
// input).
bool IsWithin(QWidget* window, QWidget* ancestor)
{
    for (; window; window = window->parentWidget())
        if (window == ancestor)
            return true;
    return false;
}

// What failed and why, of an error caught as the standard exception.
TErrorKind DescribeException(const std::exception& e)
{
    if (dynamic_cast<const EDatabaseError*>(&e) || dynamic_cast<const paradox::EParadoxError*>(&e))
        return TErrorKind{DatabaseErrorKind, e.what(), FailureCauseOf(e), FailureSubjectOf(e),
                          FailureFindingOf(e)};
    if (dynamic_cast<const EInOutError*>(&e))
        return TErrorKind{FileErrorKind, e.what(), FailureCauseOf(e), FailureSubjectOf(e),
                          FailureFindingOf(e)};
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        const bool fromSystem = file->code().category() == std::generic_category() ||
                                file->code().category() == std::system_category();
        return TErrorKind{
            FileErrorKind, e.what(),
            fromSystem ? FailureCauseOfErrno(file->code().value()) : TFailureCause::Unknown,
            file->path1().filename().string()};
    }
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return TErrorKind{"Не хватает памяти", "памяти не хватило для начатого действия"};
    return TErrorKind{"Ошибка программы", e.what(), FailureCauseOf(e), FailureSubjectOf(e),
                      FailureFindingOf(e)};
}

}  // namespace

std::optional<TErrorKind> DescribeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        return DescribeException(e);
    } catch (...) {
        return TErrorKind{"Ошибка программы", "ошибка неизвестного вида"};
    }
}

std::string FailureText(const std::exception& error)
{
    return FailureWords(error).Whole();
}

TNamedText FailureWords(const std::exception& error)
{
    return ShownErrorWords(DescribeException(error), TErrorReport::ShownTextLength);
}

TNamedText FailureCauseWords(TFailureCause cause, const std::string& subject, bool table,
                             const TFailureFinding& finding)
{
    const std::string found = FindingText(finding);
    // The words that lead to the name stay with it; those after it may give up room.
    const std::string what = table ? "таблица" : "файл";
    const auto named = [&subject](const std::string& before, const std::string& after) {
        return subject.empty()
                   ? TNamedText(before) + CausePart(after)
                   : TNamedText(before + " «") + NamedPart(subject) + CausePart("»" + after);
    };
    switch (cause) {
        case TFailureCause::Locked:
            return named(what,
                         (table ? " занята" : " занят") + std::string(" другим рабочим местом"));
        case TFailureCause::Damaged:
            return named(what, std::string(table ? " повреждена" : " повреждён") +
                                   (found.empty() ? "" : ": " + found));
        case TFailureCause::Refused:
            return named(what, " " + (found.empty() ? std::string("такого вида, что программа с ") +
                                                          (table ? "ней" : "ним") + " не работает"
                                                    : found));
        case TFailureCause::Missing:
            return named(what, table ? " не найдена" : " не найден");
        case TFailureCause::NoAccess:
            return named(std::string("нет доступа к ") + (table ? "таблице" : "файлу"), "");
        case TFailureCause::DiskFull:
            return subject.empty() ? TNamedText("на диске нет места")
                                   : TNamedText("на диске нет места (" + what + " «") +
                                         NamedPart(subject) + "»)";
        case TFailureCause::NotAFile: {
            // Of a file: "«X» — не обычный файл", not "файл «X» — не обычный файл".
            const std::string after =
                " — не обычный файл (ссылка, канал, сокет, папка или устройство), программа его "
                "не открывает";
            if (table || subject.empty())
                return named(what, after);
            return TNamedText("«") + NamedPart(subject) + CausePart("»" + after);
        }
        case TFailureCause::Unknown:
            break;
    }
    return {};
}

std::string FailureCauseText(TFailureCause cause, const std::string& subject, bool table,
                             const TFailureFinding& finding)
{
    return FailureCauseWords(cause, subject, table, finding).Whole();
}

std::string FileErrorCauseText(int error, const std::string& subject)
{
    const std::string cause = FailureCauseText(FailureCauseOfErrno(error), subject, false);
    return cause.empty() ? FileFailureReason(error) : cause;
}

TNamedText ShownErrorWords(const TErrorKind& error, size_t length)
{
    TNamedText cause = FailureCauseWords(error.Cause, error.Subject,
                                         OfTable(error.Kind, error.Subject), error.Finding);
    return cause.Whole().empty() ? CausePart(Shortened(error.Text, length)) : cause;
}

std::string ShownErrorText(const TErrorKind& error, size_t length)
{
    return ShownErrorWords(error, length).Whole();
}

std::string EventSourceText(QObject* receiver, QEvent* event)
{
    if (!receiver || !event)
        return {};
    std::string text = ControlText(receiver, event);
    if (QWidget* owner = OwningWidget(receiver)) {
        const QString title = owner->window()->windowTitle();
        if (!title.isEmpty())
            text += (text.empty()                     ? "окно "
                     : event->type() == QEvent::Close ? " "
                                                      : " в окне ") +
                    Quoted(title);
    }
    return text;
}

std::filesystem::path ErrorLogFile(TDateTime time)
{
    return ProgramFolder() / "LogOut" /
           (ProgramName() + "_Errors_" + FormatDateTime("yymm", time) + ".log");
}

TErrorReport::TErrorReport(std::string title, TGuardedApplication* application)
    : title_(std::move(title)),
      application_(application),
      previous_(livingErrorReport),
      context_(std::make_unique<TMessageOwnerWatch>([this] { Show(); }, [this] { OwnerGone(); }))
{
    livingErrorReport = this;
    if (application_)
        application_->SetFailureHandler(
            [this](std::exception_ptr error, QObject* receiver, QEvent* event) {
                Report(error, EventSourceText(receiver, event));
            });
}

TErrorReport::~TErrorReport()
{
    if (application_)
        application_->SetFailureHandler(nullptr);
    // Reports may go in any order: this one leaves the chain of those that live.
    for (TErrorReport** link = &livingErrorReport; *link; link = &(*link)->previous_)
        if (*link == this) {
            *link = previous_;
            break;
        }
    Answered();
    for (const TLogPlace& place : logPlaces_)
        LogLeftOut(place);
    delete window_.data();
}

TErrorReport* TErrorReport::Current()
{
    return livingErrorReport;
}

void TErrorReport::Report(std::exception_ptr error, const std::string& source)
{
    if (const std::optional<TErrorKind> kind = DescribeError(error))
        Report(*kind, source);
}

void TErrorReport::Report(const TErrorKind& error, const std::string& source)
{
    const std::string shape = ShapeOf(error.Text);
    for (size_t i = 0; i < errors_.size(); ++i)
        if (errors_[i].Kind == error.Kind && errors_[i].Source == source && shapes_[i] == shape) {
            ++errors_[i].Repeats;
            ShowLater();
            return;
        }
    const TReportedError reported{error, source, Now(), 0};
    if (TakeLogTurn(error.Kind, source, CurrentClock().TickMs()))
        Log(LogLine(reported), reported.Time);
    if (errors_.size() < KeptErrors) {
        errors_.push_back(reported);
        shapes_.push_back(shape);
    } else {
        ++uncounted_;
    }
    ShowLater();
}

void TErrorReport::LogOnly(std::exception_ptr error, const std::string& source)
{
    if (const std::optional<TErrorKind> kind = DescribeError(error))
        LogOnly(*kind, source);
}

void TErrorReport::LogOnly(const TErrorKind& error, const std::string& source)
{
    const TReportedError reported{error, source, Now(), 0};
    if (TakeLogTurn(error.Kind, source, CurrentClock().TickMs()))
        Log(LogLine(reported), reported.Time);
}

bool TErrorReport::TakeLogTurn(const std::string& kind, const std::string& source, uint64_t nowMs)
{
    // A place whose time is over starts again; its left-out count is written first.
    std::erase_if(logPlaces_, [&](const TLogPlace& place) {
        if (nowMs - place.StartMs < LogPlaceEveryMs)
            return false;
        LogLeftOut(place);
        return true;
    });
    auto place = std::find_if(logPlaces_.begin(), logPlaces_.end(), [&](const TLogPlace& p) {
        return p.Kind == kind && p.Source == source;
    });
    if (place == logPlaces_.end()) {
        if (logPlaces_.size() >= KeptErrors) {
            LogLeftOut(logPlaces_.front());
            logPlaces_.erase(logPlaces_.begin());
        }
        logPlaces_.push_back({kind, source, nowMs, 0, 0});
        place = logPlaces_.end() - 1;
    }
    if (place->Logged < LoggedPerPlace) {
        ++place->Logged;
        return true;
    }
    ++place->LeftOut;
    return false;
}

void TErrorReport::LogLeftOut(const TLogPlace& place)
{
    if (place.LeftOut == 0)
        return;
    std::string line = place.Kind;
    if (!place.Source.empty())
        line += " (" + place.Source + ")";
    line += ": не записано других ошибок: " + std::to_string(place.LeftOut) + " (не более " +
            std::to_string(LoggedPerPlace) + " в минуту)";
    Log(line, Now());
}

void TErrorReport::Log(const std::string& line, TDateTime time)
{
    const std::filesystem::path file = ErrorLogFile(time);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream log(file, std::ios::app | std::ios::binary);
    if (log)
        log << FormatDateTime("dd.mm.yyyy hh:nn:ss", time) << ' ' << line << "\r\n";
    log.flush();
    if (!log) {
        const std::string reason =
            error ? error.message() : std::error_code(errno, std::generic_category()).message();
        logFailure_ = file.string() + ": " + reason;
    }
}

std::string TErrorReport::MessageText() const
{
    std::string text;
    for (size_t i = 0; i < errors_.size() && i < ShownErrors; ++i) {
        const TReportedError& error = errors_[i];
        if (!text.empty())
            text += "\r\r";
        text += error.Kind + ": " + ShownErrorText(error, ShownTextLength);
        if (!error.Source.empty())
            text += "\rГде: " + Shortened(error.Source, ShownTextLength);
        text += "\rВремя: " + FormatDateTime("dd.mm.yyyy hh:nn:ss", error.Time);
        if (error.Repeats > 0)
            text += "\rПовторялась ещё: " + std::to_string(error.Repeats);
    }
    const uint64_t others =
        uncounted_ + (errors_.size() > ShownErrors ? errors_.size() - ShownErrors : 0);
    if (others > 0)
        text += "\r\rДругих ошибок: " + std::to_string(others) + " (они в журнале ошибок)";
    text += "\r\rДействие не выполнено; программа продолжает работу.";
    if (logFailure_.empty())
        text += "\rЖурнал ошибок: " +
                ErrorLogFile(errors_.empty() ? Now() : errors_.front().Time).string();
    else
        text += "\rЗаписать ошибку в журнал не удалось: " + logFailure_;
    return text;
}

QMessageBox* TErrorReport::Window() const
{
    return window_.data();
}

bool TErrorReport::MessageShown() const
{
    return window_ && window_->isVisible();
}

void TErrorReport::ShowLater()
{
    if (showPending_)
        return;
    showPending_ = true;
    QTimer::singleShot(0, context_.get(), [this] { ShowWhenDue(); });
}

// A message that is up is set again once UpdateEveryMs of the program's clock have passed
// since it was last set; until then the errors are only counted. The wait is timed on the
// program's clock, so a test that stands its clock still sees no update.
void TErrorReport::ShowWhenDue()
{
    const uint64_t now = CurrentClock().TickMs();
    if (MessageShown() && shownAtMs_ && now - *shownAtMs_ < UpdateEveryMs) {
        const auto wait = static_cast<int>(UpdateEveryMs - (now - *shownAtMs_));
        QTimer::singleShot(wait, context_.get(), [this] { ShowWhenDue(); });
        return;
    }
    showPending_ = false;
    Show();
}

// A message that is up stays where it is while its owner stands and no other modal dialog
// keeps input from it; else it goes to the modal dialog, or to the active window.
QWidget* TErrorReport::MessageOwner() const
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == window_)
        modal = nullptr;
    if (MessageShown()) {
        QWidget* owner = window_->parentWidget();
        if ((!owner || owner->isVisible()) && (!modal || IsWithin(owner, modal)))
            return owner;
    }
    if (modal)
        return modal;
    QWidget* active = QApplication::activeWindow();
    return active != window_ ? active : nullptr;
}

void TErrorReport::Show()
{
    if (errors_.empty() && uncounted_ == 0)
        return;
    QWidget* owner = MessageOwner();
    if (!window_) {
        const std::string title = DefaultDialogTitle(mtError);
        window_ = new QMessageBox(QMessageBox::Critical,
                                  QString::fromStdString(title.empty() ? title_ : title), QString(),
                                  QMessageBox::Ok, owner);
        window_->setObjectName("ErrorReport");
        // Without a modal loop: the program's timers, hot keys and windows go on meanwhile.
        window_->setWindowModality(Qt::NonModal);
        QObject::connect(window_, &QMessageBox::finished, context_.get(), [this] { Answered(); });
    } else if (window_->parentWidget() != owner) {
        Rehome(owner);
    }
    static_cast<TMessageOwnerWatch*>(context_.get())->Watch(owner);
    const QString text = MessageDisplayText(MessageText());
    if (window_->text() != text)
        window_->setText(text);
    shownAtMs_ = CurrentClock().TickMs();
    if (!window_->isVisible()) {
        window_->show();
        window_->raise();
    }
}

// The message is made a window of its new owner, which lets it take input while that owner
// is modal and keeps it above it; it is placed over it anew.
void TErrorReport::Rehome(QWidget* owner)
{
    window_->setParent(owner, window_->windowFlags());
    window_->setAttribute(Qt::WA_Moved, false);
}

// The owner is being deleted: the message is taken out before it goes with it, and shown on
// the window active at the next turn.
void TErrorReport::OwnerGone()
{
    if (!window_)
        return;
    const bool shown = window_->isVisible();
    Rehome(nullptr);
    if (shown)
        QTimer::singleShot(0, context_.get(), [this] { Show(); });
}

void TErrorReport::Answered()
{
    for (const TReportedError& error : errors_)
        if (error.Repeats > 0)
            Log(LogLine(error) + "; повторялась ещё: " + std::to_string(error.Repeats), Now());
    if (uncounted_ > 0)
        Log("Другие ошибки, не показанные в сообщении: " + std::to_string(uncounted_), Now());
    errors_.clear();
    shapes_.clear();
    uncounted_ = 0;
    logFailure_.clear();
}
