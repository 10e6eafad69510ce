#pragma once

// The page "Общий" of the report window: the general air report's dates, day window and
// kind groups; "Выполнить" runs the report as a page or a workbook by the output setting.

#include <QFrame>

#include "office/reports/GeneralAirReport.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTimeEdit;

class TFr_Report_All : public QFrame {
    Q_OBJECT
public:
    explicit TFr_Report_All(QWidget* parent = nullptr);

    QDateEdit* DES3;
    QDateEdit* DEE3;
    QCheckBox* UseTimeInterval;
    QTimeEdit* RxTimeStart;
    QTimeEdit* RxTimeEnd;
    QLabel* LabTime;
    QListWidget* CBType;
    QPushButton* Execute;

    // Dates back to the last seven days; captions read again.
    void Init();
    // The controls into the report's range and groups.
    void SetWhere();
    void ExecuteClick();

    const TGeneralAirReport& Report() const { return report_; }

private:
    void UseTimeIntervalClick();

    TGeneralAirReport report_;
};
