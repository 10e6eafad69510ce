/*
 * Checks the key capture from the plain decision function up to real Qt events, then the manager
 * around it. The capture window is driven by sent key events; in the manager test a scripted
 * dialog service calls KeyDown in the user's place. The test station supplies the settings file in
 * which the saved combination is looked up.
 */
#include "studio/shell/F_KeyMan.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "platform/ui/Dialogs.h"
#include "studio/shell/StudioTestStation.h"

namespace {

// sendEvent delivers at once and does not take ownership, so the event can live on the stack and
// the window's state can be checked on the next line.
void Press(QWidget& window, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&window, &event);
}

} // namespace

TEST(KeyCapture, EscCancelsControlKeysWaitAndOtherKeysAreTaken)
{
    // The values sit on the edges: 26 and 28 around Esc, 30 and 31 around the first accepted code.
    const std::vector<std::pair<uint16_t, TOneKeyDecision>> cases = {
        {27, TOneKeyDecision::Cancel}, {13, TOneKeyDecision::Wait},   {8, TOneKeyDecision::Wait},
        {16, TOneKeyDecision::Wait},   {26, TOneKeyDecision::Wait},   {28, TOneKeyDecision::Wait},
        {30, TOneKeyDecision::Wait},   {31, TOneKeyDecision::Accept}, {116, TOneKeyDecision::Accept}};
    for (const auto& [code, decision] : cases)
        EXPECT_EQ(OneKeyDecision(code), decision) << code;
    EXPECT_EQ(HeldModifiersText(true, true, true), "CTRL+ALT+Shift+");
}

TEST(KeyCapture, QtKeysBecomeTheirVirtualKeyCodes)
{
    // The flag is the keypad modifier. Key_5 appears with both settings, giving 101 and '5', while
    // Return and the keypad's Enter share 13.
    const std::vector<std::tuple<int, bool, uint16_t>> cases = {
        {Qt::Key_F5, false, 116}, {Qt::Key_A, false, 'A'}, {Qt::Key_Return, false, 13}, {Qt::Key_Enter, true, 13},
        {Qt::Key_Plus, true, 107}, {Qt::Key_5, true, 101}, {Qt::Key_5, false, '5'}, {Qt::Key_Equal, false, 187},
        {Qt::Key_Shift, false, 16}, {Qt::Key_Escape, false, 27}, {Qt::Key_Minus, false, 189}};
    for (const auto& [qtKey, keypad, code] : cases)
        EXPECT_EQ(QtKeyToVirtualKey(qtKey, keypad), code) << qtKey;
}

TEST(KeyCapture, TheWindowWaitsOnEnterAndTakesShiftF5)
{
    TFOneKey window;
    window.show();
    // Enter maps to 13, below 31, so the window must stay open.
    Press(window, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(window.isVisible());
    // Qt reports the modifier of a modifier key itself as held, as the system does when it goes down.
    Press(window, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(window.Label2->text(), "Shift+");
    // F5 maps to 116 and is accepted; done hides the window, so its visibility shows that it
    // closed.
    Press(window, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), mrOk);
    EXPECT_TRUE(window.Captured.Shift);
    EXPECT_EQ(window.Captured.Key, 116);

    TFOneKey cancelled;
    cancelled.show();
    Press(cancelled, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(cancelled.result(), mrCancel);
}

TEST(KeyManager, AssignResetAndSave)
{
    StudioTestStation station;
    // The manager fills its grid from the global table in its constructor, so the table is set up
    // first.
    InitHotKeys();
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TFKeyMan manager;
    EXPECT_EQ(manager.Grid->item(13, 2)->text(), "F12");
    // Moving the current cell sets Selected to 13 through the grid's signal; Assign and Reset
    // below act on that row.
    manager.Grid->setCurrentCell(13, 0);
    // The script takes the place of the modal loop. KeyDown ends the window through done, and
    // handing back the form's result passes on that mrOk.
    dialogs.AnswerForm([](QDialog& form) {
        static_cast<TFOneKey&>(form).KeyDown('K', true, false, false);
        return static_cast<TModalResult>(form.result());
    });
    manager.AssignClick();
    EXPECT_EQ(manager.Grid->item(13, 1)->text(), "CTRL+'K'");
    EXPECT_EQ(manager.Grid->item(13, 2)->text(), "F12");
    manager.SaveClick();
    // The stored number is 8192 for Ctrl plus the key code 75, that is 8267.
    EXPECT_EQ(TIniFile(station.stationIni()).ReadInteger("HotKeys", "OpenSett", 0), 8192 + 'K');

    manager.ResetClick();
    EXPECT_EQ(manager.Grid->item(13, 1)->text(), "F12");
    // Closing without saving keeps the stored key; the change stays for this run only.
    EXPECT_EQ(TIniFile(station.stationIni()).ReadInteger("HotKeys", "OpenSett", 0), 8192 + 'K');
    // The table itself is back on the default although the file still holds 8267.
    EXPECT_EQ(HotKeyText(13, true), "F12");
}
