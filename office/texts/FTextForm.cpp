#include "office/texts/FTextForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "office/texts/FTextEditor.h"
#include "office/texts/FTextRestore.h"

TTextForm* TextForm = nullptr;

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
    layout->addWidget(PC1);
    // The schedule's own page brings the set-aside texts back; until it is there the
    // manager offers the restore itself.
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    auto* restore = new QPushButton(QString::fromUtf8("Восстановить удаленные"), this);
    bar->addWidget(restore);
    layout->addLayout(bar);
    connect(restore, &QPushButton::clicked, this, [this] {
        ShowTextRestore();
        Editor->ShowFiles();
    });
    resize(1100, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TextForm = this;
    if (CheckCreateFolder("текстовых объявлений", OfficeSettings.TextMsg))
        Editor->Init();
}

TTextForm::~TTextForm()
{
    if (TextForm == this)
        TextForm = nullptr;
}

void TTextForm::closeEvent(QCloseEvent* event)
{
    if (!Editor->CheckChange()) {
        event->ignore();
        return;
    }
    Editor->Bye();
    event->accept();
}

void ShowTextManager()
{
    if (!TextForm)
        (new TTextForm)->show();
    TextForm->raise();
    TextForm->activateWindow();
}
