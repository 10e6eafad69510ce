#include "shared/ErrorReport.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GuardedApplication.h"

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

std::string LogLine(const TReportedError& error)
{
    std::string line = error.Kind + ": " + OneLine(error.Text);
    if (!error.Source.empty())
        line += " (" + error.Source + ")";
    return line;
}

}  // namespace

std::optional<TErrorKind> DescribeError(std::exception_ptr error)
{
    const std::string database = "Ошибка базы данных";
    const std::string file = "Ошибка чтения или записи файла";
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const EDatabaseError& e) {
        return TErrorKind{database, e.what()};
    } catch (const paradox::EParadoxError& e) {
        return TErrorKind{database, e.what()};
    } catch (const EInOutError& e) {
        return TErrorKind{file, e.what()};
    } catch (const std::filesystem::filesystem_error& e) {
        return TErrorKind{file, e.what()};
    } catch (const std::bad_alloc&) {
        return TErrorKind{"Не хватает памяти", "памяти не хватило для начатого действия"};
    } catch (const std::exception& e) {
        return TErrorKind{"Ошибка программы", e.what()};
    } catch (...) {
        return TErrorKind{"Ошибка программы", "ошибка неизвестного вида"};
    }
}

std::string EventSourceText(QObject* receiver, QEvent* event)
{
    if (!receiver || !event)
        return {};
    std::string text = ControlText(receiver, event);
    if (QWidget* owner = OwningWidget(receiver)) {
        const QString title = owner->window()->windowTitle();
        if (!title.isEmpty())
            text += (text.empty() ? "окно " : " в окне ") + Quoted(title);
    }
    return text;
}

std::filesystem::path ErrorLogFile(TDateTime time)
{
    return ProgramFolder() / "LogOut" /
           (ProgramName() + "_Errors_" + FormatDateTime("yymm", time) + ".log");
}

TErrorReport::TErrorReport(std::string title, TGuardedApplication* application)
    : title_(std::move(title)), application_(application), context_(std::make_unique<QObject>())
{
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
    Answered();
}

void TErrorReport::Report(std::exception_ptr error, const std::string& source)
{
    const std::optional<TErrorKind> kind = DescribeError(error);
    if (!kind)
        return;
    for (TReportedError& known : errors_)
        if (known.Kind == kind->Kind && known.Text == kind->Text && known.Source == source) {
            ++known.Repeats;
            ShowLater();
            return;
        }
    const TReportedError reported{kind->Kind, kind->Text, source, Now(), 0};
    Log(LogLine(reported), reported.Time);
    if (errors_.size() < KeptErrors)
        errors_.push_back(reported);
    else
        ++uncounted_;
    ShowLater();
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
        text += error.Kind + ": " + error.Text;
        if (!error.Source.empty())
            text += "\rГде: " + error.Source;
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

bool TErrorReport::MessageShown() const
{
    return window_ && window_->isVisible();
}

void TErrorReport::ShowLater()
{
    if (showPending_)
        return;
    showPending_ = true;
    QTimer::singleShot(0, context_.get(), [this] { Show(); });
}

void TErrorReport::Show()
{
    showPending_ = false;
    if (errors_.empty() && uncounted_ == 0)
        return;
    if (!window_) {
        window_ = std::make_unique<QMessageBox>(
            QMessageBox::Critical, QString::fromStdString(title_), QString(), QMessageBox::Ok);
        window_->setObjectName("ErrorReport");
        // Without a modal loop: the program's timers, hot keys and windows go on meanwhile.
        window_->setWindowModality(Qt::NonModal);
        QObject::connect(window_.get(), &QMessageBox::finished, context_.get(),
                         [this] { Answered(); });
    }
    window_->setText(MessageDisplayText(MessageText()));
    if (!window_->isVisible()) {
        window_->show();
        window_->raise();
    }
}

void TErrorReport::Answered()
{
    for (const TReportedError& error : errors_)
        if (error.Repeats > 0)
            Log(LogLine(error) + "; повторялась ещё: " + std::to_string(error.Repeats), Now());
    if (uncounted_ > 0)
        Log("Другие ошибки, не показанные в сообщении: " + std::to_string(uncounted_), Now());
    errors_.clear();
    uncounted_ = 0;
    logFailure_.clear();
}
