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
// a second window.
//
// The log: "LogOut/<program>_Errors_<yymm>.log" in the program folder (ZM_HOME, the station's
// home; the relay's trace logs go to the same "LogOut" folder), one file a month, one line an
// error: "dd.mm.yyyy hh:nn:ss <what failed>: <reason> (<where>)". Repeats of an error are
// written as one line when the message is answered.
//
// Everything here runs on the window thread.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

class QEvent;
class QMessageBox;
class QObject;
class TGuardedApplication;

// What failed, in Russian ("Ошибка базы данных"), and the error's own text; none for a
// silent abort (EAbort), which ends its operation without a word.
struct TErrorKind {
    std::string Kind;
    std::string Text;
};
std::optional<TErrorKind> DescribeError(std::exception_ptr error);

// Where an event handler failed, in Russian: the control or the timer or hot key, and its
// window ("кнопка «Сохранить» в окне «Менеджер рекламы»"); empty when nothing can be named.
std::string EventSourceText(QObject* receiver, QEvent* event);

// The station's error log of the program for the month of `time`.
std::filesystem::path ErrorLogFile(TDateTime time);

struct TReportedError {
    std::string Kind;
    std::string Text;
    std::string Source;
    TDateTime Time = 0;    // the first time
    uint64_t Repeats = 0;  // the times it came again while the message was up
};

class TErrorReport {
public:
    // The message's caption is `title`. With an application, every failure of its event
    // handlers comes here while the report lives.
    explicit TErrorReport(std::string title, TGuardedApplication* application = nullptr);
    ~TErrorReport();
    TErrorReport(const TErrorReport&) = delete;
    TErrorReport& operator=(const TErrorReport&) = delete;

    // Counts, logs and shows (the message appears or changes at the next turn of the event
    // loop, outside the failed handler).
    void Report(std::exception_ptr error, const std::string& source);

    // The errors the message holds; empty when no message is up.
    const std::vector<TReportedError>& Errors() const { return errors_; }
    std::string MessageText() const;
    // The message window once it has been made (it stays made and is hidden when answered).
    QMessageBox* Window() const { return window_.get(); }
    bool MessageShown() const;

    // The message listed this many different errors at most; the others are in the log.
    static constexpr size_t ShownErrors = 5;
    // Different errors kept for counting while the message is up.
    static constexpr size_t KeptErrors = 50;

private:
    void Log(const std::string& line, TDateTime time);
    void ShowLater();
    void Show();
    void Answered();

    std::string title_;
    TGuardedApplication* application_;
    std::vector<TReportedError> errors_;
    uint64_t uncounted_ = 0;  // different errors beyond KeptErrors
    std::string logFailure_;
    bool showPending_ = false;
    std::unique_ptr<QObject> context_;  // ends the queued show with the report
    std::unique_ptr<QMessageBox> window_;
};
