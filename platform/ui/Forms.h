#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QPointer>
#include <QWidget>

class QObject;

// A frame: a reusable group of controls placed on forms. Its controls belong to it, not to
// the form it sits on, so a form's walk over its components stops at a frame.
class TFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFrame(QWidget* parent = nullptr);
};

bool IsFrame(const QObject& object);

// The original class name a control plays ("TLabel", "TStringGrid"...), which decides how
// a window translation treats it.
// - A control may name its class itself with SetComponentClass (a dynamic property); that
//   wins. Controls the Qt classes cannot tell apart (TStaticText, TCheckListBox, TPanel,
//   TBitBtn, TToolButton...) are named this way.
// - Otherwise the exact Qt class decides: QLabel TLabel, QPushButton TButton, QToolButton
//   TSpeedButton, QGroupBox TGroupBox, QCheckBox TCheckBox, QRadioButton TRadioButton,
//   QLineEdit TEdit, QStatusBar TStatusBar, QTabWidget TPageControl, QTabBar TTabControl,
//   QComboBox TComboBox, QListWidget TListBox, QAction and QMenu TMenuItem, QTreeWidget
//   TTreeView, a plain QWidget that is a page of a QTabWidget TTabSheet; the stand-ins of
//   this folder (TStringGrid, TLabeledEdit, TRadioGroup, TImage) answer their own name.
// - A subclass declares Q_OBJECT and so has a class name of its own: it is not taken for
//   its base, as derived classes were not in the original.
// An empty text means a class with no original counterpart.
std::string ComponentClassName(const QObject& component);
void SetComponentClass(QObject& component, std::string_view className);

// Processes all pending events of the application (input, timers, painting), as the
// original's message pump did in long loops. Nothing without an application object.
void ProcessMessages();

// Shows the one window of its kind that a button opens: the open one, held in `open`, is
// brought forward; otherwise `make` makes a new one, and `open` takes it only once it is whole,
// so that a window whose making failed (a table it could not read) leaves nothing behind and
// the next request tries again. A window that frees itself when it closes empties `open`.
template <class Window, class Make>
Window& ShowSingleWindow(QPointer<Window>& open, Make&& make)
{
    if (!open) {
        std::unique_ptr<Window> made = make();
        open = made.release();
    }
    open->show();
    open->raise();
    open->activateWindow();
    return *open;
}
