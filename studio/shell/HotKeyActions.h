#pragma once

// What each of the studio's 22 hot keys does and which controls carry its hint. The panel
// that owns an action binds it for as long as it lives (the binding goes with its owner); the
// main window runs the action of a pressed key and writes the hints onto the controls.

#include <functional>
#include <utility>
#include <vector>

#include <QObject>

#include "studio/shell/HotKeys.h"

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

// Presses the given keys of the numeric pad, which Qt's shortcuts never match, from the key
// presses of the whole application while it lives: the key's action runs and the key press
// goes no further.
class TKeypadHotKeys : public QObject {
public:
    using TPress = std::function<void(int id)>;
    // `keys`: the id each combination presses.
    TKeypadHotKeys(std::vector<std::pair<THotKey, int>> keys, TPress press);
    ~TKeypadHotKeys() override;
    TKeypadHotKeys(const TKeypadHotKeys&) = delete;
    TKeypadHotKeys& operator=(const TKeypadHotKeys&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::pair<THotKey, int>> keys_;
    TPress press_;
};

// Runs the action bound to hot key `id`; false when none is bound.
bool RunHotKeyAction(int id);
// The live controls that carry the hint of hot key `id`, in the order they were named.
std::vector<QWidget*> HotKeyHintControls(int id);
