#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QString;

// Modal results as the original numbered them; forms close with these codes
// (QDialog::done(mrOk)), so a form's QDialog result is its modal result.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Bit numbers of a button set.
enum TMsgDlgBtn : uint8_t {
    mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp
};
inline constexpr int MsgDlgBtnCount = 11;

// One bit per button, bit n for the button numbered n above.
using TMsgDlgButtons = uint16_t;
inline constexpr TMsgDlgButtons ButtonBit(TMsgDlgBtn button)
{
    return static_cast<TMsgDlgButtons>(1u << button);
}
inline constexpr TMsgDlgButtons mbYesNo = ButtonBit(mbYes) | ButtonBit(mbNo);
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYesNo | ButtonBit(mbCancel);
inline constexpr TMsgDlgButtons mbOKCancel = ButtonBit(mbOK) | ButtonBit(mbCancel);
inline constexpr TMsgDlgButtons mbOKOnly = ButtonBit(mbOK);
inline constexpr TMsgDlgButtons mbAbortRetryIgnore =
    ButtonBit(mbAbort) | ButtonBit(mbRetry) | ButtonBit(mbIgnore);

// The modal result a button answers with (the help button answers nothing: mrNone).
TModalResult ButtonModalResult(TMsgDlgBtn button);
// The platform's own caption of a button ("OK", "Yes", "No to All"...).
const char* StandardButtonCaption(TMsgDlgBtn button);
// The caption a button gets where a request names none: the program's language gives it
// once it is loaded (an empty answer, or no language, gives the standard caption).
void SetButtonCaptionSource(std::function<std::string(TMsgDlgBtn)> source);
std::string DefaultButtonCaption(TMsgDlgBtn button);
// The title a message dialog gets where its request names none ("Ошибка" for an error): the
// program's language gives it once it is loaded; without one it stays empty (the window then
// shows the program's name).
void SetDialogTitleSource(std::function<std::string(TMsgDlgType)> source);
std::string DefaultDialogTitle(TMsgDlgType type);

// A message text for display: the original broke lines with a carriage return alone, Qt
// breaks them with a line feed.
QString MessageDisplayText(std::string_view text);

// Where a message dialog appears.
enum class DialogPlacement : uint8_t { MainForm, Screen };

struct MessageDialogRequest {
    std::string title;  // empty: the default title of its type (DefaultDialogTitle)
    std::string text;
    TMsgDlgType type = mtInformation;
    TMsgDlgButtons buttons = mbOKOnly;
    // The caption of each button of the set, indexed by TMsgDlgBtn; shown as given, and an
    // empty one as the default caption (DefaultButtonCaption).
    std::array<std::string, MsgDlgBtnCount> captions{};
    DialogPlacement placement = DialogPlacement::MainForm;
};

// Every message dialog and every modal form goes through the installed service: the
// programs show real Qt dialogs, tests answer from a script and see what was asked.
class DialogService {
public:
    virtual ~DialogService() = default;
    // Shows the dialog modally; the result is the modal result of the pressed button.
    virtual TModalResult MessageDialog(const MessageDialogRequest& request) = 0;
    // Runs a prepared form modally; the result is its modal result.
    virtual TModalResult RunModal(QDialog& form) = 0;
};

// The installed service; the Qt one unless another was installed. Never null.
DialogService& Dialogs();
// Installs a service (not owned); nullptr puts the Qt service back.
void SetDialogService(DialogService* service);

class ScopedDialogService {
public:
    explicit ScopedDialogService(DialogService& service);
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;

private:
    DialogService* previous_;
};

// Real dialogs: QMessageBox for messages, QDialog::exec for forms.
class QtDialogService : public DialogService {
public:
    TModalResult MessageDialog(const MessageDialogRequest& request) override;
    TModalResult RunModal(QDialog& form) override;
};

// Answers dialogs from a script given in advance, in order, and records each dialog asked.
// A dialog with no answer left gets its safe answer (Cancel, else No, else the first
// button of the set; mrCancel for a form) and is recorded as unanswered.
class ScriptedDialogService : public DialogService {
public:
    enum class Kind : uint8_t { Message, Form };

    struct Asked {
        Kind kind = Kind::Message;
        MessageDialogRequest message;  // for a message dialog
        std::string formName;          // for a form: its object name
        std::string formCaption;       //              and its window title
        TModalResult answer = mrNone;
        bool scripted = false;
    };

    using FormScript = std::function<TModalResult(QDialog& form)>;

    // The next dialog, message or form, answers with this result.
    void Answer(TModalResult result);
    // The same, after running `meanwhile` while the dialog is up: what happens elsewhere
    // (another workplace's save) before the user answers.
    void Answer(TModalResult result, std::function<void()> meanwhile);
    // The next dialog must be a form: the script acts on it (clicks, typing, timer ticks)
    // and returns the form's modal result.
    void AnswerForm(FormScript script);

    const std::vector<Asked>& asked() const { return asked_; }
    size_t pendingAnswers() const { return script_.size(); }
    size_t unansweredCount() const;
    void clear();

    TModalResult MessageDialog(const MessageDialogRequest& request) override;
    TModalResult RunModal(QDialog& form) override;

private:
    struct Step {
        TModalResult result = mrNone;
        FormScript form;
        std::function<void()> meanwhile;
    };

    std::deque<Step> script_;
    std::vector<Asked> asked_;
};
