/*
 * Keeps one global table of hot-key slots, each with an action, its owner and the controls that
 * show the key's hint. Panels fill it through a THotKeyBindings, whose destruction takes their
 * entries out again, and RunHotKeyAction runs whatever is bound at that moment. TKeypadHotKeys
 * watches the application's key presses and passes matching ids to its callback.
 */
#include "studio/shell/HotKeyActions.h"

#include <array>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// A slot has one owner for its action, but its hints may come from several, so each hint records
// its own.
struct TBoundKey {
    const THotKeyBindings* Owner = nullptr;
    std::function<void()> Action;
    // Controls that the window frees go from the list by themselves.
    std::vector<std::pair<const THotKeyBindings*, QPointer<QWidget>>> Hints;
};

std::array<TBoundKey, HotKeyCount> BoundKeys;

// Turns an id into its slot: HotKeyFirstId is slot 0, and HotKeyFirstId + HotKeyCount is already
// outside and gives null.
TBoundKey* KeyOf(int id)
{
    const int index = id - HotKeyFirstId;
    return index >= 0 && index < HotKeyCount ? &BoundKeys[size_t(index)] : nullptr;
}

}  // namespace

THotKeyBindings::~THotKeyBindings()
{
    for (TBoundKey& key : BoundKeys) {
        // Another object may have bound the key since; its action must survive the end of the
        // earlier owner.
        if (key.Owner == this) {
            key.Owner = nullptr;
            key.Action = nullptr;
        }
        std::erase_if(key.Hints, [this](const auto& hint) { return hint.first == this; });
    }
}

// The latest binding wins and takes over the ownership. An unknown id returns false and stores
// nothing.
bool THotKeyBindings::Bind(int id, std::function<void()> action, std::vector<QWidget*> hintControls)
{
    TBoundKey* key = KeyOf(id);
    if (!key)
        return false;
    key->Owner = this;
    key->Action = std::move(action);
    for (QWidget* control : hintControls)
        Hint(id, control);
    return true;
}

void THotKeyBindings::Hint(int id, QWidget* control)
{
    if (TBoundKey* key = KeyOf(id); key && control)
        key->Hints.emplace_back(this, control);
}

bool RunHotKeyAction(int id)
{
    const TBoundKey* key = KeyOf(id);
    if (!key || !key->Action)
        return false;
    // The action may rebind its own key (a panel built anew): it runs from a copy.
    const std::function<void()> action = key->Action;
    action();
    return true;
}

std::vector<QWidget*> HotKeyHintControls(int id)
{
    // A control already freed leaves a null pointer in the list and is skipped.
    std::vector<QWidget*> controls;
    if (const TBoundKey* key = KeyOf(id))
        for (const auto& [owner, control] : key->Hints)
            if (control)
                controls.push_back(control.data());
    return controls;
}

TKeypadHotKeys::TKeypadHotKeys(std::vector<std::pair<THotKey, int>> keys, TPress press)
    : keys_(std::move(keys)), press_(std::move(press))
{
    // Installed on the application, the filter sees keys whichever widget has the focus.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

TKeypadHotKeys::~TKeypadHotKeys()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool TKeypadHotKeys::eventFilter(QObject* watched, QEvent* event)
{
    // As with the shortcuts, a modal dialog keeps the keys to itself.
    if (event->type() != QEvent::KeyPress || QApplication::activeModalWidget())
        return QObject::eventFilter(watched, event);
    const auto* press = static_cast<const QKeyEvent*>(event);
    for (const auto& [key, id] : keys_)
        if (PressedByKey(key, press->key(), int(press->modifiers()))) {
            // The first match wins, and returning true consumes the press, so it is not seen again
            // on its way up the parent widgets.
            press_(id);
            return true;
        }
    return false;
}
