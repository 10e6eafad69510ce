#pragma once

// The report window ("Процессор отчетов"): a page per group of reports, each page a frame
// that prepares itself whenever it is shown. Opened from the launcher's report button, not
// modal; a second request brings the open window forward.

#include <QDialog>

class QTabWidget;
class TFr_Report_Adv;
class TFr_Report_All;
class TFr_Report_Beats;
class TFr_Report_Music;

class TRepForm : public QDialog {
    Q_OBJECT
public:
    explicit TRepForm(QWidget* parent = nullptr);
    ~TRepForm() override;

    QTabWidget* PC0;
    TFr_Report_Music* Fr_Report_Music;
    TFr_Report_Adv* Fr_Report_Adv;
    TFr_Report_All* Fr_Report_All;
    TFr_Report_Beats* Fr_Report_Beats;

    // A page became active: its frame prepares itself.
    void PC0Change(int index);
};

// The open window, or nullptr.
TRepForm* ReportWindow();
void ShowReportWindow();
void CloseReportWindow();
