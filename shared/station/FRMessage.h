#pragma once

// The office program's one progress window: a text line, a main gauge and a small second
// gauge, shown by long operations on the user-interface thread. Created by the first call
// that shows something, reused by every later one, closed by an empty text with a negative
// percentage; it frees itself when it closes.

#include <string>

#include <QDialog>

class QLabel;
class QProgressBar;

class TF_Message : public QDialog {
    Q_OBJECT
public:
    explicit TF_Message(QWidget* parent = nullptr);

    QLabel* LabMess;
    QProgressBar* MsgProcent;
    QProgressBar* SubPercent;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
};

// The window while it is open, else nullptr (the open flag).
extern TF_Message* F_Message;

// Empty text and percent below 0: closes the window when open. Otherwise opens it when
// closed, shows a non-empty text (an empty one keeps the line), shows the main gauge at the
// truncated percent or hides it for a negative one, and lets the interface breathe once.
void ShowProgress(const std::string& text, float percent);
// Only while open: the main gauge's value, no idle step.
void SetProgress(float percent);
// Only while open: the second gauge shown at the percent, hidden for a negative one.
void SetSubProgress(double percent);
