#pragma once

// The program's general error report. An error that leaves an event handler (a button, a
// menu, a timer, a dialog, a hot key: a locked, damaged or unwritable table, a full disk) is
// shown in Russian with what failed and where, written with its time to the station's error
// log, and the program goes on.
//
// The message never holds the program: it is shown without a modal loop, so the studio's air,
// its timers and its hot keys go on while it is up, and the office keeps what was typed in
// its windows. It is one message: an error that comes again while it is up (a timer's tick
// failing every time) is counted in it, and a different one is added to it, never stacked as
// a second window. It belongs to the window that was active when it was shown (the modal
// dialog when one runs), so that it stands on top of it and can be answered at once; when
// that window closes, it moves to the one active then.
//
// What the user reads: the cause in the program's words when the engine knew it (a table
// locked by another workplace, damaged, missing, no access, a full disk), else the error's
// own text cut to ShownTextLength characters. The log says the same, and keeps more of an
// error's own text, LoggedTextLength characters at most.
//
// Limits, so that a flood of errors costs little and leaves a readable log:
// - The message is set again at most once every UpdateEveryMs of the program's clock; the
//   errors that come meanwhile are only counted.
// - Errors of one kind from one place whose texts differ only in their numbers (a record
//   number, a time) are one error with repeats.
// - Of one kind from one place, the log takes LoggedPerPlace different errors each
//   LogPlaceEveryMs of the program's clock; the rest are counted, and the count is written
//   when that time is over and the place fails again, when the message is answered, or when
//   the report ends.
//
// The log: "LogOut/<program>_Errors_<yymm>.log" in the program folder (ZM_HOME, the station's
// home; the relay's trace logs go to the same "LogOut" folder), one file a month, one line an
// error: "dd.mm.yyyy hh:nn:ss <what failed>: <cause, else text> (<where>)". Repeats of an
// error are written as one line when the message is answered.
//
// Everything here runs on the window thread.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "shared/NamedText.h"

class QEvent;
class QMessageBox;
class QObject;
class QWidget;
class TGuardedApplication;

// What failed, in Russian ("Ошибка базы данных"), the error's own text, and why, with the
// table or file and what the table engine found, where it is known; none for a silent abort
// (EAbort), which ends its operation without a word.
struct TErrorKind {
    std::string Kind;
    std::string Text;
    TFailureCause Cause = TFailureCause::Unknown;
    std::string Subject;  // the table's or file's name, without its folder
    TFailureFinding Finding;
};
std::optional<TErrorKind> DescribeError(std::exception_ptr error);

inline constexpr char DatabaseErrorKind[] = "Ошибка базы данных";
inline constexpr char FileErrorKind[] = "Ошибка чтения или записи файла";

// A cause in Russian, of a table (`table`) or else of a file, named by `subject` where one is
// given, with what the table engine found where it says more: "таблица «REPORT.DB» занята
// другим рабочим местом", "таблица «REPORT.DB» повреждена: в блоке 1 невозможное число
// записей"; empty for an unknown cause.
std::string FailureCauseText(TFailureCause cause, const std::string& subject, bool table,
                             const TFailureFinding& finding = {});
// The same with the subject marked as a name and the words after it as a cause's, for a line
// that may shorten them (TNamedText).
TNamedText FailureCauseWords(TFailureCause cause, const std::string& subject, bool table,
                             const TFailureFinding& finding = {});

// Why a file operation failed, from the system's error number, in the words the message uses
// for a file ("нет доступа к файлу «news.rtf»"); for a cause it has no words of its own for,
// the reason `FileFailureReason` gives.
std::string FileErrorCauseText(int error, const std::string& subject);

// What the message says of an error: its cause (of a table when its subject is a ".DB" file,
// or when it names none and is a database error), else its own text cut to `length`
// characters.
std::string ShownErrorText(const TErrorKind& error, size_t length);
// The same with its names and causes marked (an error's own text is a cause's words).
TNamedText ShownErrorWords(const TErrorKind& error, size_t length);

// What a message that says what failed itself says of why ("Таблица … не сохранена: <why>"),
// as the error report says it: the cause in the program's words where the error carries one,
// else its own text.
std::string FailureText(const std::exception& error);
// The same with its names and causes marked, for a line that may shorten them (the studio's work
// monitor): "Особые режимы: " + FailureWords(error) + "; режим в силе остаётся".
TNamedText FailureWords(const std::exception& error);

// Where an event handler failed, in Russian: the control or the timer or hot key, and its
// window ("кнопка «Сохранить» в окне «Менеджер рекламы»"); empty when nothing can be named.
std::string EventSourceText(QObject* receiver, QEvent* event);

// The station's error log of the program for the month of `time`.
std::filesystem::path ErrorLogFile(TDateTime time);

struct TReportedError : TErrorKind {
    std::string Source;
    TDateTime Time = 0;    // the first time
    uint64_t Repeats = 0;  // the times it came again while the message was up
};

class TErrorReport {
public:
    // The message's caption is the language's title of an error message ("Ошибка"), as on
    // the program's other error messages, or `title` while no language gives one. With an
    // application, every failure of its event handlers comes here while the report lives.
    explicit TErrorReport(std::string title, TGuardedApplication* application = nullptr);
    ~TErrorReport();
    TErrorReport(const TErrorReport&) = delete;
    TErrorReport& operator=(const TErrorReport&) = delete;

    // The report made last of those that live (the program's own), or nullptr: for code that
    // handles an error itself and still reports it.
    static TErrorReport* Current();

    // Counts, logs and shows (the message appears or changes at a later turn of the event
    // loop, outside the failed handler).
    void Report(std::exception_ptr error, const std::string& source);
    // The same for an error the caller describes (one it handled, with its cause).
    void Report(const TErrorKind& error, const std::string& source);
    // Logs an error the caller tells of itself where no message may wait for an answer (the
    // program's end): the line Report would write, under the same limits, and no message.
    void LogOnly(std::exception_ptr error, const std::string& source);
    // The same for an error the caller describes.
    void LogOnly(const TErrorKind& error, const std::string& source);

    // The errors the message holds; empty when no message is up.
    const std::vector<TReportedError>& Errors() const { return errors_; }
    std::string MessageText() const;
    // The message window once it has been made (it stays made and is hidden when answered).
    QMessageBox* Window() const;
    bool MessageShown() const;

    // The message listed this many different errors at most; the others are in the log.
    static constexpr size_t ShownErrors = 5;
    // Different errors kept for counting while the message is up.
    static constexpr size_t KeptErrors = 50;
    // Characters of an error's text, and of where it failed, that the message shows.
    static constexpr size_t ShownTextLength = 300;
    // Characters of an error's text, and of where it failed, that a line of the log keeps: an
    // error carrying a whole file's worth of text still costs the log one short line.
    static constexpr size_t LoggedTextLength = 2000;
    static constexpr uint64_t UpdateEveryMs = 250;
    static constexpr size_t LoggedPerPlace = 10;
    static constexpr uint64_t LogPlaceEveryMs = 60 * 1000;

private:
    // Log lines left to one kind of error from one place in its current time.
    struct TLogPlace {
        std::string Kind;
        std::string Source;
        uint64_t StartMs = 0;
        size_t Logged = 0;
        uint64_t LeftOut = 0;
    };

    void Log(const std::string& line, TDateTime time);
    bool TakeLogTurn(const std::string& kind, const std::string& source, uint64_t nowMs);
    void LogLeftOut(const TLogPlace& place);
    void ShowLater();
    void ShowWhenDue();
    void Show();
    QWidget* MessageOwner() const;
    void Rehome(QWidget* owner);
    void OwnerGone();
    void Answered();

    std::string title_;
    TGuardedApplication* application_;
    TErrorReport* previous_;  // the one Current() gave before this one was made
    std::vector<TReportedError> errors_;
    std::vector<std::string> shapes_;  // errors_' texts with their numbers left out
    uint64_t uncounted_ = 0;           // different errors beyond KeptErrors
    std::vector<TLogPlace> logPlaces_;
    std::string logFailure_;
    bool showPending_ = false;
    std::optional<uint64_t> shownAtMs_;  // when the message was last set, on the program's clock
    std::unique_ptr<QObject> context_;   // ends queued work with the report; watches the owner
    QPointer<QMessageBox> window_;       // the owner window deletes it if it goes first
};
