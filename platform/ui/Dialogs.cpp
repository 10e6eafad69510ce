/*
 * Routes message boxes and modal forms through one replaceable service, held in a file-level
 * pointer; while that is null, a Qt implementation serves. The Qt service builds a box from the
 * request's button bits, runs it and maps the clicked button to a modal result. The scripted
 * service takes the next queued step instead, or a fallback answer when none is left, and records
 * what was asked. Captions and titles a request leaves empty come from two replaceable functions
 * shared by the whole program.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <stdexcept>

namespace {

DialogService* installed = nullptr;

QtDialogService& TheQtService()
{
    static QtDialogService service;
    return service;
}

// The role steers where the box places a button and which one Qt picks for Escape when none is
// set; the answer itself does not depend on it. With Abort, Retry and Ignore, Abort is the only
// reject button, so Escape presses it.
QMessageBox::ButtonRole QtRole(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: case mbAll: case mbYesToAll: return QMessageBox::YesRole;
    case mbNo: case mbNoToAll: return QMessageBox::NoRole;
    case mbOK: case mbRetry: case mbIgnore: return QMessageBox::AcceptRole;
    case mbCancel: case mbAbort: return QMessageBox::RejectRole;
    case mbHelp: return QMessageBox::HelpRole;
    }
    return QMessageBox::ActionRole;
}

QMessageBox::Icon QtIcon(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The answer a dialog gets when nobody scripted one: the least harmful button.
TModalResult SafeAnswer(TMsgDlgButtons buttons)
{
    if (buttons & ButtonBit(mbCancel))
        return mrCancel;
    if (buttons & ButtonBit(mbNo))
        return mrNo;
    // The remaining buttons are tried in bit order: Abort, Retry and Ignore give mrAbort, as bit 4
    // is the lowest one set. An empty set gives mrNone.
    for (int b = 0; b < MsgDlgBtnCount; ++b)
        if (buttons & ButtonBit(static_cast<TMsgDlgBtn>(b)))
            return ButtonModalResult(static_cast<TMsgDlgBtn>(b));
    return mrNone;
}

} // namespace

QString MessageDisplayText(std::string_view text)
{
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Pairs go before single returns: in "a\r\nb", replacing the lone return first would leave two
    // line feeds and so a blank line.
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    display.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    display.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return display;
}

TModalResult ButtonModalResult(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    }
    return mrNone;
}

const char* StandardButtonCaption(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return "Yes";
    case mbNo: return "No";
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "Abort";
    case mbRetry: return "Retry";
    case mbIgnore: return "Ignore";
    case mbAll: return "All";
    case mbNoToAll: return "No to All";
    case mbYesToAll: return "Yes to All";
    case mbHelp: return "Help";
    }
    return "";
}

namespace {

// Kept inside a function so that it exists at the first call, whatever the order of static
// initialisation. It starts empty, which tests as false.
std::function<std::string(TMsgDlgBtn)>& CaptionSource()
{
    static std::function<std::string(TMsgDlgBtn)> source;
    return source;
}

std::function<std::string(TMsgDlgType)>& TitleSource()
{
    static std::function<std::string(TMsgDlgType)> source;
    return source;
}

}  // namespace

void SetButtonCaptionSource(std::function<std::string(TMsgDlgBtn)> source)
{
    CaptionSource() = std::move(source);
}

std::string DefaultButtonCaption(TMsgDlgBtn button)
{
    if (CaptionSource())
        if (std::string caption = CaptionSource()(button); !caption.empty())
            return caption;
    return StandardButtonCaption(button);
}

void SetDialogTitleSource(std::function<std::string(TMsgDlgType)> source)
{
    TitleSource() = std::move(source);
}

std::string DefaultDialogTitle(TMsgDlgType type)
{
    return TitleSource() ? TitleSource()(type) : std::string();
}

DialogService& Dialogs()
{
    return installed ? *installed : TheQtService();
}

void SetDialogService(DialogService* service)
{
    installed = service;
}

// Saves the earlier pointer, null included, before overwriting it. Nested scopes must therefore
// end in reverse order, and the service must outlive its scope.
ScopedDialogService::ScopedDialogService(DialogService& service) : previous_(installed)
{
    installed = &service;
}

ScopedDialogService::~ScopedDialogService()
{
    installed = previous_;
}

TModalResult QtDialogService::MessageDialog(const MessageDialogRequest& request)
{
    // The box is no child of the window it is shown over: that window's style sheet (a
    // splash's white labels, a themed panel's colours) would reach it and could leave its
    // text unreadable. It keeps the system's colours; the window manager still keeps it
    // above the window it belongs to.
    QWidget* over = QApplication::activeWindow();
    // A box without a title of its own would show the program's name beside the others'
    // "Ошибка" and "Информация".
    const std::string title =
        request.title.empty() ? DefaultDialogTitle(request.type) : request.title;
    QMessageBox box(QtIcon(request.type), FromUtf8(title), MessageDisplayText(request.text),
                    QMessageBox::NoButton);
    box.setWindowModality(Qt::ApplicationModal);
    if (over) {
        // Asking for the id forces the native window into being; until then windowHandle() is null
        // and no transient parent could be set.
        box.winId();
        if (box.windowHandle() && over->windowHandle())
            box.windowHandle()->setTransientParent(over->windowHandle());
    }
    // From here on `over` serves only for centring. Clearing it after the transient parent is set
    // keeps a Screen box tied to its window though it is placed mid-screen.
    if (request.placement != DialogPlacement::MainForm)
        over = nullptr;
    std::array<QAbstractButton*, MsgDlgBtnCount> shown{};
    for (int b = 0; b < MsgDlgBtnCount; ++b) {
        const auto button = static_cast<TMsgDlgBtn>(b);
        if (!(request.buttons & ButtonBit(button)))
            continue;
        // A request that names no caption gets the language's, or the standard one: a button
        // without a caption cannot be told from the others.
        const std::string& given = request.captions[static_cast<size_t>(b)];
        const QString caption = FromUtf8(given.empty() ? DefaultButtonCaption(button) : given);
        shown[static_cast<size_t>(b)] = box.addButton(caption, QtRole(button));
    }
    // Escape answers Cancel, else No, as the original's dialogs did.
    if (shown[mbCancel])
        box.setEscapeButton(shown[mbCancel]);
    else if (shown[mbNo])
        box.setEscapeButton(shown[mbNo]);
    // The size must be settled before centring. A 300 by 200 box has its centre at (149, 99), so
    // over a window centred at (500, 400) it moves to (351, 301).
    box.adjustSize();
    if (over) {
        box.move(over->frameGeometry().center() - box.rect().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        box.move(screen->availableGeometry().center() - box.rect().center());
    }
    box.exec();
    // With custom buttons the value of exec() does not tell which one was pressed, so the clicked
    // button is found by comparing pointers.
    for (int b = 0; b < MsgDlgBtnCount; ++b)
        if (shown[static_cast<size_t>(b)] && box.clickedButton() == shown[static_cast<size_t>(b)])
            return ButtonModalResult(static_cast<TMsgDlgBtn>(b));
    // Closed through the window frame without an escape button.
    return mrNone;
}

TModalResult QtDialogService::RunModal(QDialog& form)
{
    return form.exec();
}

void ScriptedDialogService::Answer(TModalResult result)
{
    script_.push_back(Step{result, {}, {}});
}

void ScriptedDialogService::Answer(TModalResult result, std::function<void()> meanwhile)
{
    script_.push_back(Step{result, {}, std::move(meanwhile)});
}

// The mrNone is not read as long as the script is callable; an empty function would turn this into
// a plain mrNone answer.
void ScriptedDialogService::AnswerForm(FormScript script)
{
    script_.push_back(Step{mrNone, std::move(script)});
}

size_t ScriptedDialogService::unansweredCount() const
{
    size_t count = 0;
    for (const Asked& a : asked_)
        if (!a.scripted)
            ++count;
    return count;
}

void ScriptedDialogService::clear()
{
    script_.clear();
    asked_.clear();
}

TModalResult ScriptedDialogService::MessageDialog(const MessageDialogRequest& request)
{
    Asked asked;
    asked.kind = Kind::Message;
    asked.message = request;
    if (script_.empty()) {
        asked.answer = SafeAnswer(request.buttons);
    } else {
        // The step leaves the queue before anything runs, so `meanwhile` may itself open dialogs.
        // Those take the steps that follow and are recorded ahead of this one, which is added at
        // the end.
        Step step = std::move(script_.front());
        script_.pop_front();
        // Thrown after the step is removed and before the record is made: a mismatch uses up the
        // form script and leaves no entry in asked().
        if (step.form)
            throw std::logic_error("a form script was queued but a message dialog was asked: " + request.text);
        if (step.meanwhile)
            step.meanwhile();
        asked.answer = step.result;
        asked.scripted = true;
    }
    asked_.push_back(asked);
    return asked.answer;
}

TModalResult ScriptedDialogService::RunModal(QDialog& form)
{
    Asked asked;
    asked.kind = Kind::Form;
    // Name and title are read before a script can change them. The form is not run with exec()
    // here; a form script gets it as it stands.
    asked.formName = form.objectName().toStdString();
    asked.formCaption = form.windowTitle().toStdString();
    if (script_.empty()) {
        asked.answer = mrCancel;
    } else {
        Step step = std::move(script_.front());
        script_.pop_front();
        if (step.meanwhile)
            step.meanwhile();
        asked.answer = step.form ? step.form(form) : step.result;
        asked.scripted = true;
    }
    asked_.push_back(asked);
    return asked.answer;
}
