#pragma once

// The page "Рекламные выходы" of the report window: the dates, the report choice, the roll
// details switch, the act's row order, the choice list of blocks, rolls, orders or clients
// aired in the range with a search editor under each column, and "Выполнить".

#include <QFrame>

#include "office/reports/AdvReports.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TFr_Report_Adv : public QFrame {
    Q_OBJECT
public:
    explicit TFr_Report_Adv(QWidget* parent = nullptr);

    QDateEdit* DES2;
    QDateEdit* DEE2;
    QButtonGroup* RGType;
    QCheckBox* CBFull;
    QComboBox* CBCollation;
    QPushButton* Execute;
    QTableWidget* SG;
    QLineEdit* EFND2;
    QLineEdit* EFnd3;

    // Dates back to the last seven days; the choice list rebuilt.
    void Init();
    // The dates into the range of the page's reports.
    TRepRange SetWhere() const;
    // A report choice or a date changed: the controls the choice uses, the choice list.
    void RGTypeClick();
    void SGShow();
    void ExecuteClick();

    const std::vector<TAdvChoiceEntry>& Entries() const { return entries_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FrameResize();

    std::vector<TAdvChoiceEntry> entries_;
};
