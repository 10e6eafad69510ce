#pragma once

// The page "По отбивке" of the report window: the element kind, the list of the kind's
// elements played in the range with their plays (sorted by a click on a column's header),
// and "Выполнить" for the report of the chosen element.

#include <QFrame>

#include "office/reports/ElementReports.h"

class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TFr_Report_Beats : public QFrame {
    Q_OBJECT
public:
    explicit TFr_Report_Beats(QWidget* parent = nullptr);

    QDateEdit* DES4;
    QDateEdit* DEE4;
    QButtonGroup* RGBeats;
    QTableWidget* SGBeats;
    QLineEdit* EFND;
    QPushButton* Execute;

    // Once per window: the sort back to names, the last fourteen days.
    void Init();
    void SGBeatsShow();
    void HeaderClick(int column);
    void ExecuteClick();

    const std::vector<TElementEntry>& List() const { return list_; }

private:
    void ShowList();
    TRepRange Range() const;

    bool prepared_ = false;
    int sortColumn_ = 0;
    bool descending_ = false;
    std::vector<TElementEntry> list_;
};
