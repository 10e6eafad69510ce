#pragma once

// The small modal dialog that asks for one text (a name) or one duration of up to an hour.
// The studio links it too, so it uses no office window.

#include <string>

#include <QDialog>

#include "platform/rtl/DateTime.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TAPHeadLabel;

class TFDialog : public QDialog {
    Q_OBJECT
public:
    // The prompt and the edited text travel in and out through the unit's two texts.
    explicit TFDialog(QWidget* parent = nullptr);

    QWidget* PanBtn;
    TAPHeadLabel* HeadLabel;
    QPushButton* BtnCancel;
    QPushButton* BtnSave;
    QWidget* PanC;
    QLabel* MyLabel;
    QLineEdit* MyEdit;
    QTimeEdit* RxTime;

    // The duration held by RxTime as a date-time value.
    TDateTime TimeValue() const;
    void SetTimeValue(TDateTime value);

    void MyEditChange();
    void RxTimeChange();
    void BtnSaveClick();
    void BtnCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The header's caption as designed (or translated), shown again once the text is no blank.
    QString headCaption_;
};

// The edited text on OK, an empty text otherwise; maxLength 0 means no limit.
std::string InputTextDialog(const std::string& text, const std::string& prompt, int maxLength);
// The duration on OK (at most one hour), 0 otherwise.
TDateTime InputTimeDialog(const std::string& prompt, TDateTime value);
