/*
 * Maps live Qt objects to class names, tells frames from other objects, and pumps pending events.
 * A name lookup tries the one stored on the object first, then the table by exact Qt class name,
 * then the tab page test, and ends with an empty text.
 */
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

#include <cstring>

namespace {

constexpr const char* ClassProperty = "zmClass";

struct QtClassName {
    const char* qt;
    const char* original;
};

// Two Qt classes may share one result, as QAction and QMenu do, so the table cannot be read
// backwards.
constexpr QtClassName QtClasses[] = {
    {"QLabel", "TLabel"},
    {"QPushButton", "TButton"},
    {"QToolButton", "TSpeedButton"},
    {"QGroupBox", "TGroupBox"},
    {"QCheckBox", "TCheckBox"},
    {"QRadioButton", "TRadioButton"},
    {"QLineEdit", "TEdit"},
    {"QStatusBar", "TStatusBar"},
    {"QTabWidget", "TPageControl"},
    {"QTabBar", "TTabControl"},
    {"QComboBox", "TComboBox"},
    {"QListWidget", "TListBox"},
    {"QAction", "TMenuItem"},
    {"QMenu", "TMenuItem"},
    {"QTreeWidget", "TTreeView"},
    {"TStringGrid", "TStringGrid"},
    {"TLabeledEdit", "TLabeledEdit"},
    {"TRadioGroup", "TRadioGroup"},
    {"TImage", "TImage"},
};

// QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
// grandparent. A missing parent makes the casts yield null and the answer false.
bool IsTabPage(const QObject& object)
{
    const auto* widget = qobject_cast<const QWidget*>(&object);
    if (!widget)
        return false;
    const auto* stack = qobject_cast<const QStackedWidget*>(widget->parentWidget());
    if (!stack)
        return false;
    const auto* tabs = qobject_cast<const QTabWidget*>(stack->parentWidget());
    return tabs && tabs->indexOf(const_cast<QWidget*>(widget)) >= 0;
}

} // namespace

TFrame::TFrame(QWidget* parent) : QWidget(parent) {}

bool IsFrame(const QObject& object)
{
    // Goes by the meta-object chain, so classes derived from TFrame count too, unlike the exact
    // match in ComponentClassName.
    return object.inherits("TFrame");
}

std::string ComponentClassName(const QObject& component)
{
    const QVariant named = component.property(ClassProperty);
    if (named.isValid())
        return named.toString().toStdString();
    const char* qtName = component.metaObject()->className();
    for (const QtClassName& entry : QtClasses)
        if (std::strcmp(entry.qt, qtName) == 0)
            return entry.original;
    if (std::strcmp(qtName, "QWidget") == 0 && IsTabPage(component))
        return "TTabSheet";
    return {};
}

void SetComponentClass(QObject& component, std::string_view className)
{
    component.setProperty(ClassProperty,
                          QString::fromUtf8(className.data(), static_cast<qsizetype>(className.size())));
}

void ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
