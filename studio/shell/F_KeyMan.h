#pragma once

// The hot-key manager (the 22 commands with the combination in force and the default one,
// assign and reset) and the key-capture window it opens.

#include <cstdint>

#include <QDialog>

#include "shared/ZMLanguage.h"
#include "studio/shell/HotKeys.h"

class QLabel;
class QTableWidget;

// What the capture window does with a pressed key: close cancelled (Esc), close with the
// key (codes from 31 up), or wait for another one (the control keys and the modifiers alone).
enum class TOneKeyDecision { Cancel, Accept, Wait };
TOneKeyDecision OneKeyDecision(uint16_t code);
// "CTRL+", "ALT+", "Shift+" for the modifiers held.
std::string HeldModifiersText(bool ctrl, bool alt, bool shift);

class TFOneKey : public QDialog {
    Q_OBJECT
public:
    explicit TFOneKey(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    THotKey Captured;

    // One key press of the window: code and modifiers as the system gives them.
    void KeyDown(uint16_t code, bool ctrl, bool alt, bool shift);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// Shows the capture window; true with the combination when one was taken.
bool CaptureKeyCombination(const TLanguageList* texts, THotKey& captured);

class TFKeyMan : public QDialog {
    Q_OBJECT
public:
    explicit TFKeyMan(QWidget* parent = nullptr);

    QTableWidget* Grid;
    int Selected = 0;

    void FillGrid();
    void AssignClick();
    void ResetClick();
    void SaveClick();

private:
    TLanguageListVar texts_;
};

void ShowHotKeyManager();
