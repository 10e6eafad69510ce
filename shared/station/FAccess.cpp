/*
 * Shows a modal password prompt and reports whether the typed text matched the stored form.
 * AskPassword builds the window, sets Expected and the caption, and runs it; BunOkClick closes it
 * with mrOk only on a match. Texts come from the language section in list_ when Lang is set, else
 * from built-in strings.
 */
#include "shared/station/FAccess.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/ZMPassword.h"
#include "shared/station/DataBase.h"

namespace {

// The edit field accepts no more than this, so a longer password could not be entered here.
constexpr int PasswordChars = 16;

} // namespace

TFormAccess::TFormAccess(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormAccess");
    setWindowTitle(QString::fromUtf8("Введите пароль"));
    resize(250, 105);
    LabRun = new QLabel(this);
    LabRun->setObjectName("LabRun");
    EPass = new QLineEdit(this);
    EPass->setObjectName("EPass");
    EPass->setMaxLength(PasswordChars);
    EPass->setEchoMode(QLineEdit::Password);
    BunOk = new QPushButton(QString::fromUtf8("ОК"), this);
    BunOk->setObjectName("BunOk");
    BunOk->setDefault(true);
    ButCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    ButCancel->setObjectName("ButCancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BunOk);
    buttons->addWidget(ButCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabRun);
    layout->addWidget(EPass);
    layout->addLayout(buttons);

    connect(BunOk, &QPushButton::clicked, this, &TFormAccess::BunOkClick);
    connect(ButCancel, &QPushButton::clicked, this, &TFormAccess::ButCancelClick);
    FormCreate();
}

TFormAccess::~TFormAccess()
{
    // Mirrors FormCreate: without Lang no section was loaded, so there is nothing to free.
    if (Lang)
        Lang->FreeSection(list_);
}

void TFormAccess::FormCreate()
{
    if (Lang)
        Lang->LoadSection("Password", list_);
}

void TFormAccess::SetCaption(const std::string& purpose)
{
    // Without a language object the label shows the bare purpose and the title set by the
    // constructor stays.
    if (!Lang) {
        LabRun->setText(QString::fromStdString(purpose));
        return;
    }
    setWindowTitle(QString::fromStdString(Lang->GetValue("Caption", list_.get(), "Введите пароль")));
    std::string text = Lang->GetMsg("Pass", list_.get(), {purpose});
    // A language file without the entry still says what the password is for.
    if (text.empty())
        text = "Пароль " + purpose + ":";
    LabRun->setText(QString::fromStdString(text));
}

void TFormAccess::BunOkClick()
{
    const TPasswordCheck check = CheckPassword(EPass->text().toStdString(), Expected);
    if (!check.matches) {
        // The language file's message is used only if it has one; otherwise the built-in text is
        // shown, so the user never gets an empty box.
        if (Lang && !Lang->GetDialogText("Invalid", list_.get()).empty())
            Lang->ShowMessageDlg("Invalid", mtError, mbOKOnly, list_.get());
        else
            DataBaseMessage("Неверный пароль!", mtError, mbOKOnly);
        // The window stays open with an empty, focused field for another try.
        EPass->clear();
        EPass->setFocus();
        return;
    }
    // Replacement stays empty unless the match was against an older stored form.
    if (check.needsRehash)
        Replacement = HashPassword(EPass->text().toStdString());
    done(mrOk);
}

void TFormAccess::ButCancelClick()
{
    done(mrCancel);
}

void TFormAccess::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape are handled fully here and not passed on, so QDialog does not act on the
    // same key again.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        BunOkClick();
        return;
    case Qt::Key_Escape:
        ButCancelClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool AskPassword(const std::string& expected, const std::string& purpose, std::string* replacement)
{
    TFormAccess form;
    form.EPass->clear();
    form.Expected = expected;
    form.SetCaption(purpose);
    const bool ok = Dialogs().RunModal(form) == mrOk;
    // May copy an empty string, which means that the stored value needs no change. After a cancel
    // the caller's string is left untouched.
    if (ok && replacement)
        *replacement = form.Replacement;
    return ok;
}
