/*
 * Asks for the remote link's connection data and lets an administrator edit one user card, both in
 * modal dialogs. The connection dialog fills its fields from the global RemoteSettings and writes
 * them back on its button, calling SaveRemoteSettings only outside connect mode. The user dialog
 * works on a copy: Fill loads a card and remembers it, Card reads the fields back, and saving
 * counts only if the two differ. Typing in a text field re-evaluates whether the button is
 * enabled. The free functions at the end run the dialogs and turn the modal result into a bool.
 */
#include "office/remote/FRemoteSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/remote/RemoteSettings.h"
#include "office/remote/RemoteViews.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"

namespace {

std::string Text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// Enter in a field moves on to the next one, or presses the button from the last.
void OnEnter(QLineEdit* edit, const std::function<void()>& action)
{
    QObject::connect(edit, &QLineEdit::returnPressed, edit, action);
}

}  // namespace

TF_RemoteSettings::TF_RemoteSettings(bool connectMode, QWidget* parent)
    : QDialog(parent), connectMode_(connectMode)
{
    setObjectName("F_RemoteSettings");
    setWindowTitle("Подключение к Студии");
    auto* form = new QFormLayout(this);
    EIP = new QLineEdit;
    EPort = new QSpinBox;
    // The whole range of a TCP port: a narrower field would cut a stored port above it and
    // save a wrong one.
    EPort->setRange(0, 65535);
    EUser = new QLineEdit;
    EPass = new QLineEdit;
    EPass->setEchoMode(QLineEdit::Password);
    EConfirm = new QLineEdit;
    EConfirm->setEchoMode(QLineEdit::Password);
    LConfirm = new QLabel("Подтвердите пароль");
    CBShow = new QCheckBox("Показать");
    CBAuto = new QCheckBox("Подключаться при запуске модуля");
    SBSave = new QPushButton(connectMode ? "Подключиться" : "Сохранить");
    form->addRow("IP или имя в сети", EIP);
    form->addRow("Порт", EPort);
    form->addRow("Пользователь", EUser);
    form->addRow("Пароль", EPass);
    form->addRow(LConfirm, EConfirm);
    form->addRow(CBShow);
    form->addRow(CBAuto);
    form->addRow(SBSave);

    // The fields are filled before any signal is connected, so filling them triggers no
    // CheckButton. EConfirm stays blank, so a stored password has to be confirmed against an empty
    // field at first.
    LoadRemoteSettings();
    EPass->setText(QString::fromStdString(RemoteSettings.Pass));
    EUser->setText(QString::fromStdString(RemoteSettings.User));
    EPort->setValue(RemoteSettings.Port);
    EIP->setText(QString::fromStdString(RemoteSettings.IP));
    CBAuto->setChecked(RemoteSettings.Auto);
    // Later tests override earlier ones, so the first gap from the top wins: IP, then port, then
    // user, and the password if nothing is missing. The null pointer stands for the port, whose
    // spin box is not a QLineEdit.
    QLineEdit* focus = EPass;
    if (RemoteSettings.User.empty())
        focus = EUser;
    if (RemoteSettings.Port == 0)
        focus = nullptr;
    if (RemoteSettings.IP.empty())
        focus = EIP;
    if (focus)
        focus->setFocus();
    else
        EPort->setFocus();
    // The widgets are hidden, not left out, so the other methods can use their pointers in both
    // modes.
    if (connectMode) {
        CBShow->hide();
        LConfirm->hide();
        EConfirm->hide();
        CBAuto->hide();
    }
    connect(CBShow, &QCheckBox::toggled, this, [this](bool on) {
        EConfirm->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    for (QLineEdit* edit : {EIP, EUser, EPass, EConfirm})
        connect(edit, &QLineEdit::textChanged, this, [this] { CheckButton(); });
    connect(EPort, &QSpinBox::valueChanged, this, [this] { CheckButton(); });
    OnEnter(EIP, [this] { EPort->setFocus(); });
    OnEnter(EUser, [this] { EPass->setFocus(); });
    // Visibility is tested when Enter is pressed: with the confirmation shown the focus goes
    // there, while in connect mode the password is the last field and Enter submits. The isEnabled
    // test is needed because this path calls SBSaveClick directly and not through the button.
    OnEnter(EPass, [this] {
        if (EConfirm->isVisible())
            EConfirm->setFocus();
        else if (SBSave->isEnabled())
            SBSaveClick();
    });
    OnEnter(EConfirm, [this] {
        if (SBSave->isEnabled())
            SBSaveClick();
    });
    connect(SBSave, &QPushButton::clicked, this, [this] { SBSaveClick(); });
    // Sets the button's first state, since the signals connected above have not fired yet.
    CheckButton();
}

// Connect mode judges the four credentials; settings mode judges only the password against its
// confirmation, so an address may be stored incomplete.
void TF_RemoteSettings::CheckButton()
{
    SBSave->setEnabled(connectMode_
                           ? ConnectEnabled(Text(EIP), EPort->value(), Text(EUser), Text(EPass))
                           : SettingsSaveEnabled(Text(EPass), Text(EConfirm)));
}

// Writes to the global RemoteSettings in both modes. In connect mode the values stay in memory for
// the coming login, and Auto keeps its value because its box is hidden there. Only the password is
// trimmed.
void TF_RemoteSettings::SBSaveClick()
{
    RemoteSettings.IP = Text(EIP);
    // The cast loses nothing, as the spin box is limited to 0..65535.
    RemoteSettings.Port = static_cast<uint16_t>(EPort->value());
    RemoteSettings.User = Text(EUser);
    RemoteSettings.Pass = Trim(Text(EPass));
    if (!connectMode_) {
        RemoteSettings.Auto = CBAuto->isChecked();
        SaveRemoteSettings();
    }
    done(mrOk);
}

TF_RemoteAdminUser::TF_RemoteAdminUser(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_RemoteAdminUser");
    setWindowTitle("Управление пользователем");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EUser = new QLineEdit;
    EUser->setToolTip("Имя пользователя  должно содержать только буквы и цифры");
    EPass = new QLineEdit;
    EPass->setEchoMode(QLineEdit::Password);
    EPass->setToolTip("Пароль должен быть не менее 5 символов");
    CBShow = new QCheckBox("Показать");
    form->addRow("Пользователь", EUser);
    form->addRow("Пароль", EPass);
    form->addRow(CBShow);
    column->addLayout(form);
    auto* group = new QGroupBox("Права пользователя");
    auto* boxes = new QVBoxLayout(group);
    CBAdmin = new QCheckBox("Администратор");
    CBEditor = new QCheckBox("Редактор");
    CBDelete = new QCheckBox("Может удалять рекламу и минилисты");
    CBDelete->setToolTip("Может удалять блоки рекламы и минилисты");
    CBCountdown = new QCheckBox("Может снимать прерывания по времени");
    for (QCheckBox* box : {CBAdmin, CBEditor, CBDelete, CBCountdown})
        boxes->addWidget(box);
    column->addWidget(group);
    SBSave = new QPushButton("Сохранить");
    column->addWidget(SBSave);
    connect(CBShow, &QCheckBox::toggled, this,
            [this](bool on) { EPass->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    // Hiding the two boxes does not clear their checks, and Card still passes all four states to
    // RightsFromBoxes.
    connect(CBEditor, &QCheckBox::toggled, this, [this](bool on) {
        CBDelete->setVisible(on);
        CBCountdown->setVisible(on);
    });
    for (QLineEdit* edit : {EUser, EPass})
        connect(edit, &QLineEdit::textChanged, this, [this] { CheckSaveEnable(); });
    connect(SBSave, &QPushButton::clicked, this, [this] { SBSaveClick(); });
}

// Loads the card and keeps it as the baseline for SBSaveClick. An empty name means a new user:
// only then can the name be typed and the password be revealed.
void TF_RemoteAdminUser::Fill(const TRemoteUserCard& card)
{
    opened_ = card;
    EUser->setText(QString::fromStdString(card.Name));
    EUser->setEnabled(card.Name.empty());
    CBShow->setVisible(card.Name.empty());
    EPass->setText(QString::fromStdString(card.Password));
    // Rights is a bit mask: 1 administrator, 2 editor, 4 delete, 8 countdown. The last two count
    // only with the editor bit, so 7 checks the first three boxes, while 5 checks just the
    // administrator.
    const bool editor = (card.Rights & 2) != 0;
    CBEditor->setChecked(editor);
    CBDelete->setChecked(editor && (card.Rights & 4) != 0);
    CBCountdown->setChecked(editor && (card.Rights & 8) != 0);
    CBAdmin->setChecked((card.Rights & 1) != 0);
    // Set explicitly because toggled fires only on a change: a box that is already unchecked would
    // emit nothing and leave these two visible.
    CBDelete->setVisible(editor);
    CBCountdown->setVisible(editor);
    CheckSaveEnable();
}

TRemoteUserCard TF_RemoteAdminUser::Card() const
{
    return {CharLeft(Trim(Text(EUser)), 32), CharLeft(Trim(Text(EPass)), 32),
            RightsFromBoxes(CBAdmin->isChecked(), CBEditor->isChecked(), CBDelete->isChecked(),
                            CBCountdown->isChecked())};
}

void TF_RemoteAdminUser::CheckSaveEnable()
{
    SBSave->setEnabled(UserCardSaveEnabled(Text(EUser), Text(EPass)));
}

// Compares the trimmed and shortened card with the opened one. Without a difference the dialog
// still closes, but with mrNone, which EditRemoteUser treats like a cancel.
void TF_RemoteAdminUser::SBSaveClick()
{
    const TRemoteUserCard card = Card();
    const bool changed = card.Name != opened_.Name || card.Password != opened_.Password ||
                         card.Rights != opened_.Rights;
    done(changed ? mrOk : mrNone);
}

bool ShowRemoteSettings()
{
    TF_RemoteSettings dialog(false);
    return Dialogs().RunModal(dialog) == mrOk;
}

// Without force, credentials already complete in memory are accepted and no dialog appears; one
// empty field or port 0 is enough to ask. A true result means RemoteSettings holds the values to
// use.
bool AskRemoteConnection(bool force)
{
    if (!force && !RemoteSettings.IP.empty() && RemoteSettings.Port != 0 &&
        !RemoteSettings.User.empty() && !RemoteSettings.Pass.empty())
        return true;
    TF_RemoteSettings dialog(true);
    return Dialogs().RunModal(dialog) == mrOk;
}

bool EditRemoteUser(TRemoteUserCard& card)
{
    TF_RemoteAdminUser dialog;
    dialog.Fill(card);
    // On cancel or an unchanged save the caller's card stays untouched.
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    card = dialog.Card();
    return true;
}
