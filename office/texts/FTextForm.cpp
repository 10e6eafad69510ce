/*
 * Joins the text editor and the schedule as two tabs of one window. A switch of tab calls
 * ShowFiles on the editor or Init on the schedule, so the schedule reads its tables when its tab
 * is opened, not with the window. Closing asks the editor first, then lets both pages wind up.
 */
#include "office/texts/FTextForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "office/texts/FTextEditor.h"
#include "office/texts/FTextSet.h"
#include "platform/ui/Forms.h"

QPointer<TTextForm> TextForm;

namespace {
constexpr int LeastWidth = 850;
constexpr int LeastHeight = 500;
}  // namespace

TTextForm::TTextForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("TextForm");
    setWindowTitle(QString::fromUtf8("Менеджер объявлений"));
    setMinimumSize(LeastWidth, LeastHeight);
    auto* layout = new QVBoxLayout(this);
    PC1 = new QTabWidget(this);
    Editor = new TTextEditor(PC1);
    PC1->addTab(Editor, QString::fromUtf8("Редактор объявлений"));
    Schedule = new TTextSet(PC1);
    PC1->addTab(Schedule, QString::fromUtf8("Назначение выпусков объявлений"));
    layout->addWidget(PC1);
    // Connected after both addTab calls: the first of them already changes the current tab, and
    // the handler would then read Schedule before it is set.
    connect(PC1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PC1->widget(index) == Schedule)
            Schedule->Init();
        else if (PC1->widget(index) == Editor)
            Editor->ShowFiles();
    });
    resize(1100, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (CheckCreateFolder("текстовых объявлений", OfficeSettings.TextMsg))
        Editor->Init();
}

void TTextForm::closeEvent(QCloseEvent* event)
{
    // On false the window stays open and neither page's Bye has run.
    if (!Editor->CheckChange()) {
        event->ignore();
        return;
    }
    Editor->Bye();
    Schedule->Bye();
    event->accept();
}

void ShowTextManager()
{
    ShowSingleWindow(TextForm, [] { return std::make_unique<TTextForm>(); });
}
