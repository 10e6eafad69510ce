/*
 * Builds the report window, a dialog with four report pages, and keeps at most one opened through
 * ShowReportWindow. A page is prepared by its frame's Init each time it becomes current, through
 * PC0Change. Closing the window deletes it, and the destructor then clears the shared pointer and
 * releases the report texts loaded by the constructor.
 */
#include "office/reports/ZMReport.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "office/reports/F_Report_Adv.h"
#include "office/reports/F_Report_All.h"
#include "office/reports/F_Report_Beats.h"
#include "office/reports/F_Report_Music.h"
#include "office/reports/ReportTexts.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Selradio.h"
#include "platform/ui/WindowPlace.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"

namespace {
// Set by ShowReportWindow and cleared by the destructor. Qt defers the deletion after close(), so
// the pointer stays set until the event loop has run it.
TRepForm* OpenWindow = nullptr;
}  // namespace

TRepForm::TRepForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("RepForm");
    setWindowTitle(QString::fromUtf8("Процессор отчетов"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(440, 420);
    PC0 = new QTabWidget(this);
    PC0->setObjectName("PC0");
    Fr_Report_Music = new TFr_Report_Music(PC0);
    Fr_Report_Adv = new TFr_Report_Adv(PC0);
    Fr_Report_All = new TFr_Report_All(PC0);
    Fr_Report_Beats = new TFr_Report_Beats(PC0);
    PC0->addTab(Fr_Report_Music, QString::fromUtf8("Отчет по музыке"));
    PC0->addTab(Fr_Report_Adv, QString::fromUtf8("Рекламные выходы"));
    PC0->addTab(Fr_Report_All, QString::fromUtf8("Общий"));
    PC0->addTab(Fr_Report_Beats, QString::fromUtf8("По отбивке"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PC0);
    resize(560, 600);

    if (Lang) {
        Lang->Translate(*this);
        Lang->LoadSection("Report", ReportTexts);
    }
    // Comes after Translate, so the station's name is added to the translated title.
    if (SeveralStations)
        setWindowTitle(windowTitle() + " " + QString::fromStdString(ZMIni.StationName));
    // The advertising page first; its frame prepares itself now.
    PC0->setCurrentWidget(Fr_Report_Adv);
    // Called by hand because the signal is connected one line later; connecting earlier would run
    // Init twice for the first page.
    PC0Change(PC0->currentIndex());
    connect(PC0, &QTabWidget::currentChanged, this, &TRepForm::PC0Change);
    CentreOnScreen(*this);
}

TRepForm::~TRepForm()
{
    // A window created without ShowReportWindow must not clear the pointer to another one.
    if (OpenWindow == this)
        OpenWindow = nullptr;
    if (Lang)
        Lang->FreeSection(ReportTexts);
    ReportTexts.reset();
}

void TRepForm::PC0Change(int index)
{
    // widget() gives nullptr for an index of -1, which matches no frame, so nothing is prepared.
    QWidget* page = PC0->widget(index);
    if (page == Fr_Report_Music)
        Fr_Report_Music->Init();
    else if (page == Fr_Report_Adv)
        Fr_Report_Adv->Init();
    else if (page == Fr_Report_All)
        Fr_Report_All->Init();
    else if (page == Fr_Report_Beats)
        Fr_Report_Beats->Init();
}

TRepForm* ReportWindow()
{
    return OpenWindow;
}

void ShowReportWindow()
{
    if (!OpenWindow)
        OpenWindow = new TRepForm;
    OpenWindow->show();
    OpenWindow->raise();
    OpenWindow->activateWindow();
}

void CloseReportWindow()
{
    if (OpenWindow)
        OpenWindow->close();
}
