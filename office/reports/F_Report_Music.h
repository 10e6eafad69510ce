#pragma once

// The page "Отчет по музыке" of the report window: the date range and day window, the
// report kind (one song, one artist, by parameter, grouped, the catalogue lists, the
// authors' rights reports) with what each kind needs, and "Выполнить".

#include <QFrame>

#include "office/reports/MusicReports.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;

class TFr_Report_Music : public QFrame {
    Q_OBJECT
public:
    explicit TFr_Report_Music(QWidget* parent = nullptr);

    QDateEdit* DES;
    QDateEdit* DEE;
    QCheckBox* UseTimeInterval;
    QTimeEdit* RxTimeStart;
    QTimeEdit* RxTimeEnd;
    QLabel* LabTime;
    QGroupBox* GBMode;
    QButtonGroup* RGMode;
    QGroupBox* GBType;
    QButtonGroup* RGType;
    QGroupBox* GBSongs;
    QButtonGroup* RGSongs;
    QGroupBox* GBRAO;
    QButtonGroup* RGRAO;
    QTableWidget* SG;
    QLineEdit* EFND;
    QLineEdit* EFndEx;
    QPushButton* Execute;

    void Init();
    // The controls into the range of every report of the page.
    TRepRange SetWhere() const;
    void RGModeClick();
    void ExecuteClick();

private:
    void SGShow(int mode);
    void UseTimeIntervalClick();
};
