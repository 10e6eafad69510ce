#pragma once

// The password prompt: one small modal window asks for the start password or the settings
// password and tells its caller whether the typed text matched the stored one.

#include <string>

#include <QDialog>

#include "shared/ZMLanguage.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFormAccess : public QDialog {
    Q_OBJECT
public:
    explicit TFormAccess(QWidget* parent = nullptr);
    ~TFormAccess() override;

    QLabel* LabRun;
    QLineEdit* EPass;
    QPushButton* BunOk;
    QPushButton* ButCancel;

    // The stored form of the expected password (a hash, or the older scrambled form).
    std::string Expected;
    // Filled when the typed password matched an older stored form: the hash to store instead.
    std::string Replacement;

    void SetCaption(const std::string& purpose);
    void BunOkClick();
    void ButCancelClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();

    TLanguageListVar list_;
};

// Shows the prompt for the purpose ("запуска программы", "изменений настроек"); true when the
// user typed the password and confirmed. When the stored value was of the older scrambled
// form, `replacement` (when given) receives the hash that must be stored in its place.
bool AskPassword(const std::string& expected, const std::string& purpose, std::string* replacement = nullptr);
