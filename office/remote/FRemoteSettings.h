#pragma once

// The remote link's two small dialogs: the connection dialog (settings, or the credentials
// before a login) and the user dialog with which an administrator edits one server user.

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TF_RemoteSettings : public QDialog {
public:
    // connectMode: the credentials for the coming login only, nothing is written.
    TF_RemoteSettings(bool connectMode, QWidget* parent = nullptr);

    QLineEdit* EIP = nullptr;
    QSpinBox* EPort = nullptr;
    QLineEdit* EUser = nullptr;
    QLineEdit* EPass = nullptr;
    QLabel* LConfirm = nullptr;
    QLineEdit* EConfirm = nullptr;
    QCheckBox* CBShow = nullptr;
    QCheckBox* CBAuto = nullptr;
    QPushButton* SBSave = nullptr;

    void CheckButton();
    void SBSaveClick();

private:
    bool connectMode_;
};

struct TRemoteUserCard {
    std::string Name;
    std::string Password;
    uint8_t Rights = 0;
};

class TF_RemoteAdminUser : public QDialog {
public:
    explicit TF_RemoteAdminUser(QWidget* parent = nullptr);
    void Fill(const TRemoteUserCard& card);
    TRemoteUserCard Card() const;

    QLineEdit* EUser = nullptr;
    QLineEdit* EPass = nullptr;
    QCheckBox* CBShow = nullptr;
    QCheckBox* CBAdmin = nullptr;
    QCheckBox* CBEditor = nullptr;
    QCheckBox* CBDelete = nullptr;
    QCheckBox* CBCountdown = nullptr;
    QPushButton* SBSave = nullptr;

    void CheckSaveEnable();
    void SBSaveClick();

private:
    TRemoteUserCard opened_;
};

bool ShowRemoteSettings();
bool AskRemoteConnection(bool force);
// Edits the card; true, with the card written back, only when it was saved with a change.
bool EditRemoteUser(TRemoteUserCard& card);
