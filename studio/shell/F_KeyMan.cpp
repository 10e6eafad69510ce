/*
 * Lets the user see and change the program's hot keys. The manager lists the global HotKeys table;
 * Assign opens a small capture window whose key presses run through KeyDown and OneKeyDecision
 * until one is accepted or cancelled. The result goes straight into the table, so a change holds
 * for the current run at once, while SaveClick is what stores it. After a change the grid is
 * filled again from the table.
 */
#include "studio/shell/F_KeyMan.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "shared/Engine.h"
#include "studio/shell/ColorThemes.h"

TOneKeyDecision OneKeyDecision(uint16_t code)
{
    // Esc needs its own test before the comparison, since 27 is below 31 and would otherwise just
    // wait. Enter (13) and Shift (16) wait, F5 (116) is accepted.
    if (code == 27)
        return TOneKeyDecision::Cancel;
    return code >= 31 ? TOneKeyDecision::Accept : TOneKeyDecision::Wait;
}

// The order is fixed whatever order the keys went down in, and the trailing plus leaves room for
// the key still to come. With nothing held the text is empty.
std::string HeldModifiersText(bool ctrl, bool alt, bool shift)
{
    return std::string(ctrl ? "CTRL+" : "") + (alt ? "ALT+" : "") + (shift ? "Shift+" : "");
}

TFOneKey::TFOneKey(QWidget* parent) : QDialog(parent)
{
    setObjectName("FOneKey");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(260, 90);
    // The theme's background is read once, at construction, and the text colour is derived from it
    // to stay readable.
    const uint32_t back = ThemeColors[tcBack];
    const TColor text = ContrastTextColor(static_cast<TColor>(back));
    setStyleSheet(QString("QDialog { background: %1; } QLabel { color: %2; }")
                      .arg(ToQColor(static_cast<TColor>(back)).name(), ToQColor(text).name()));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel("Нажмите новую\r\n комбинацию клавиш", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
}

void TFOneKey::KeyDown(uint16_t code, bool ctrl, bool alt, bool shift)
{
    // Overwritten on each press, including Esc and modifiers alone, so Captured is meaningful only
    // after the window has closed with mrOk.
    Captured = {ctrl, alt, shift, code, code != 0};
    Label2->setText(QString::fromStdString(HeldModifiersText(ctrl, alt, shift)));
    switch (OneKeyDecision(code)) {
    case TOneKeyDecision::Cancel:
        done(mrCancel);
        break;
    case TOneKeyDecision::Accept:
        done(mrOk);
        break;
    case TOneKeyDecision::Wait:
        break;
    }
}

// The keypad flag goes along because Qt uses one key number for both places: 5 on the keypad
// becomes 101, 5 in the top row 53. The base handler is not called, as QDialog would treat Esc in
// its own way.
void TFOneKey::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    KeyDown(QtKeyToVirtualKey(event->key(), modifiers.testFlag(Qt::KeypadModifier)),
            modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::AltModifier),
            modifiers.testFlag(Qt::ShiftModifier));
}

// Letting go of a modifier refreshes the hint and leaves Captured alone.
void TFOneKey::keyReleaseEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    Label2->setText(QString::fromStdString(HeldModifiersText(modifiers.testFlag(Qt::ControlModifier),
                                                             modifiers.testFlag(Qt::AltModifier),
                                                             modifiers.testFlag(Qt::ShiftModifier))));
}

bool CaptureKeyCombination(const TLanguageList* texts, THotKey& captured)
{
    TFOneKey window;
    if (Lang && texts) {
        const std::string caption = Lang->GetMsg("PressKey", texts);
        // An empty text or the key name itself counts as no translation, and the built-in prompt
        // stays.
        if (!caption.empty() && caption != "PressKey")
            window.Label1->setText(QString::fromStdString(caption));
    }
    // On cancel the caller's captured is left untouched.
    if (Dialogs().RunModal(window) != mrOk)
        return false;
    captured = window.Captured;
    captured.Assigned = true;
    return true;
}

TFKeyMan::TFKeyMan(QWidget* parent) : QDialog(parent)
{
    setObjectName("KeysManager");
    resize(640, 560);
    std::string caption = "Менеджер горячих клавиш";
    if (Lang) {
        // Also fills texts_, which AssignClick later hands to the capture window for its prompt.
        Lang->TranslateFormAs(*this, "KeysManager", texts_);
        caption = Lang->GetConst("KeysManager.Caption", caption);
    }
    setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(this);
    Grid = new QTableWidget(HotKeyCount, 3, this);
    Grid->setObjectName("Grid");
    // The header texts are the language file's; these are the built-in ones.
    Grid->setHorizontalHeaderLabels({"Команда", "Назначено", "По умолчанию"});
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    layout->addWidget(Grid);
    auto* buttons = new QHBoxLayout;
    auto* assign = new QPushButton("Назначить новую комбинацию", this);
    auto* reset = new QPushButton("Сброс", this);
    auto* save = new QPushButton("Сохранить", this);
    auto* close = new QPushButton("Закрыть", this);
    assign->setObjectName("BAssign");
    reset->setObjectName("BReset");
    save->setObjectName("BSave");
    close->setObjectName("BClose");
    for (QPushButton* button : {assign, reset, save, close})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(assign, &QPushButton::clicked, this, &TFKeyMan::AssignClick);
    connect(reset, &QPushButton::clicked, this, &TFKeyMan::ResetClick);
    connect(save, &QPushButton::clicked, this, &TFKeyMan::SaveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Selected indexes HotKeys directly, so the row -1 that Qt reports for no current cell is
    // turned into 0. Connected before selectRow below, so the first selection is followed too.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row) { Selected = std::max(0, row); });
    FillGrid();
    Grid->selectRow(0);
}

// Column 1 shows the combination in force, column 2 the default. setItem deletes the item it
// replaces, and the rows themselves stay, so the current row survives a refill.
void TFKeyMan::FillGrid()
{
    for (int i = 0; i < HotKeyCount; ++i) {
        const std::string texts[3] = {HotKeys[static_cast<size_t>(i)].Caption, HotKeyText(i, true),
                                      HotKeyText(i, false)};
        for (int col = 0; col < 3; ++col)
            Grid->setItem(i, col, new QTableWidgetItem(QString::fromStdString(texts[col])));
    }
}

void TFKeyMan::AssignClick()
{
    THotKey captured;
    if (!CaptureKeyCombination(texts_.get(), captured))
        return;
    HotKeys[static_cast<size_t>(Selected)].User = captured;
    FillGrid();
}

// Clearing the flag is enough: the old key stays in User but no longer counts, and HotKeyText
// falls back to the default.
void TFKeyMan::ResetClick()
{
    HotKeys[static_cast<size_t>(Selected)].User.Assigned = false;
    FillGrid();
}

// Writes the hot keys out and closes; the Close button skips the writing but does not take back
// changes made to the table.
void TFKeyMan::SaveClick()
{
    SaveHotKeys();
    done(mrOk);
}

void ShowHotKeyManager()
{
    try {
        TFKeyMan window;
        Dialogs().RunModal(window);
    } catch (const std::exception&) {
        // Creating the window may fail (the language file); the manager then simply stays shut.
    }
}
