#pragma once

// What each of the studio's 22 hot keys does and which controls carry its hint. The panel
// that owns an action binds it for as long as it lives (the binding goes with its owner); the
// main window runs the action of a pressed key and writes the hints onto the controls.

#include <functional>
#include <vector>

class QWidget;

class THotKeyBindings {
public:
    THotKeyBindings() = default;
    // Whatever this owner bound is unbound (a later owner's binding of the same key stays).
    ~THotKeyBindings();
    THotKeyBindings(const THotKeyBindings&) = delete;
    THotKeyBindings& operator=(const THotKeyBindings&) = delete;

    // The action of hot key `id` (1000 + command index) and the controls whose hints name it;
    // it replaces an earlier action of that key. Ids outside the table are refused.
    bool Bind(int id, std::function<void()> action, std::vector<QWidget*> hintControls = {});
    // One more control whose hint names the key, without an action of its own.
    void Hint(int id, QWidget* control);
};

// Runs the action bound to hot key `id`; false when none is bound.
bool RunHotKeyAction(int id);
// The live controls that carry the hint of hot key `id`, in the order they were named.
std::vector<QWidget*> HotKeyHintControls(int id);
