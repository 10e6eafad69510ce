/*
 * Lets the user edit the fade and cue values of one item in a modal dialog that works on its own
 * copy. The constructor repairs that copy, builds the edits and fills them before their signals
 * are connected; from then on each change reads the edits back into the copy. The copied block
 * reaches the caller's item only when the dialog ends with mrOk. The free functions at the end
 * choose between this dialog and the waveform editor, and between stored values and signed
 * differences.
 */
#include "office/mixing/SetMix.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/library/FR_Pocket.h"
#include "office/library/F_SmallPlayer.h"
#include "office/mixing/DefaultMix.h"
#include "office/mixing/FSetMixWave.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StoredValue.h"
#include "shared/ZMLanguage.h"
#include "shared/station/DataBase.h"

namespace {

// The longest time a value edit takes; stored values past it are shown cut to it.
constexpr double MaxTime = 3600;

// The range ends at MaxTime on both sides for differences and starts at 0 otherwise. The spin box
// clamps what is set beyond it, so -3 becomes 0 for a stored time but stays -3 in shift mode.
QDoubleSpinBox* MakeTimeEdit(QWidget* parent, const char* name, bool shift)
{
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setDecimals(3);
    edit->setSingleStep(0.1);
    edit->setRange(shift ? -MaxTime : 0, MaxTime);
    return edit;
}

QSpinBox* MakeVolumeEdit(QWidget* parent, const char* name, bool shift)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(shift ? -100 : 0, 100);
    edit->setSingleStep(5);
    return edit;
}

}  // namespace

// Lang may be null, so every text needs a usable fallback in the code.
std::string SetMixText(const char* key, const char* fallback)
{
    return Lang ? Lang->GetSectionText("SetMix", key, fallback) : std::string(fallback);
}

std::string MissingFileText(const std::string& path)
{
    const std::string text = SetMixText("NoExists", "Файл не найден: %s");
    try {
        return Format(text, {path});
    } catch (const std::exception&) {
        // A language file's text without a fitting directive still names the file.
        return text + " " + path;
    }
}

bool MixTypeHasVocals(uint16_t type)
{
    return type == etMusic;
}

// The vocal edits sit inside the group this answer shows or hides. A type that MixTypeHasVocals
// accepts must therefore be accepted here too, or its edits would stay out of sight.
bool MixTypeHasMoreValues(uint16_t type)
{
    return type == etMusic || type == etAddition || type == etAddSong;
}

// Changes the block in place. With a mix-out of 4 and a fade-out of 6 the fade-out becomes 4; an
// intro of 0.005 and an outro of 1200 both become 0, while an outro of 0.5 stays. The abort fade
// is cleared by type, not by value, so a type without the further values loses whatever was stored
// there.
void RepairMixForEditing(TMixParams& mix, uint16_t type)
{
    LimitFadeOut(mix);
    mix.MixIn = std::max(mix.MixIn, 0.0f);
    if (mix.Intro < 0.01f)
        mix.Intro = 0;
    if (mix.Outro < 0.01f || mix.Outro > 1000)
        mix.Outro = 0;
    if (!MixTypeHasMoreValues(type))
        mix.Abort = 0;
}

// The item is copied into item_, so cancelling needs no undo. The repair changes this copy before
// anything is shown, which means that saving without touching an edit still gives back the
// repaired values.
TFSetMix::TFSetMix(const TMediaFileRec& item, bool shiftMode, QWidget* parent)
    : QDialog(parent), item_(item), shiftMode_(shiftMode)
{
    setObjectName("FSetMix");
    setWindowTitle(shiftMode ? QString::fromStdString(SetMixText("ShiftFade", "Сдвиг фейдов"))
                             : QString::fromUtf8("Настройка фейдов"));
    // Differences may be negative and are taken as they come; stored values are put right.
    if (!shiftMode_)
        RepairMixForEditing(item_.Mix, item_.Kind);

    GBStart = new QGroupBox(QString::fromUtf8("Начало"), this);
    GBStart->setObjectName("GBStart");
    SEStart = MakeTimeEdit(GBStart, "SEStart", shiftMode);
    SEFadeIn = MakeTimeEdit(GBStart, "SEFadeIn", shiftMode);
    SEStartVol = MakeVolumeEdit(GBStart, "SEStartVol", shiftMode);
    SEMixIn = MakeTimeEdit(GBStart, "SEMixIn", shiftMode);
    auto* startForm = new QFormLayout(GBStart);
    startForm->addRow(QString::fromUtf8("Начало"), SEStart);
    startForm->addRow(QString::fromUtf8("Длина фейда"), SEFadeIn);
    startForm->addRow(QString::fromUtf8("Громкость (%)"), SEStartVol);
    startForm->addRow(QString::fromUtf8("Выступ"), SEMixIn);

    GBMore = new QGroupBox(QString::fromUtf8("Дополнительно"), this);
    GBMore->setObjectName("GBMore");
    SEIntro = MakeTimeEdit(GBMore, "SEIntro", shiftMode);
    SEOutro = MakeTimeEdit(GBMore, "SEOutro", shiftMode);
    SEAbort = MakeTimeEdit(GBMore, "SEAbort", shiftMode);
    SELiner = MakeTimeEdit(GBMore, "SELiner", shiftMode);
    auto* moreForm = new QFormLayout(GBMore);
    moreForm->addRow(QString::fromUtf8("Начало вокала"), SEIntro);
    moreForm->addRow(QString::fromUtf8("Конец вокала"), SEOutro);
    moreForm->addRow(QString::fromUtf8("Фейд события"), SEAbort);
    moreForm->addRow(QString::fromUtf8("Позиция лайнера"), SELiner);
    // The vocal edits are made for every type and only hidden, because ShowValues and EditChanged
    // go through all of them. A value the user cannot see is thus carried along with the others.
    const bool vocals = MixTypeHasVocals(item_.Kind);
    for (QWidget* edit : {static_cast<QWidget*>(SEIntro), static_cast<QWidget*>(SEOutro),
                          static_cast<QWidget*>(SELiner)}) {
        edit->setVisible(vocals);
        // The label is a widget of its own in the form layout, and would stay behind alone if only
        // the edit were hidden.
        moreForm->labelForField(edit)->setVisible(vocals);
    }
    // Hiding the group also takes the abort edit away. For fill-ups and added songs the group
    // stays, with the abort edit as its only row.
    GBMore->setVisible(MixTypeHasMoreValues(item_.Kind));

    GBEnd = new QGroupBox(QString::fromUtf8("Окончание"), this);
    GBEnd->setObjectName("GBEnd");
    SEMixOut = MakeTimeEdit(GBEnd, "SEMixOut", shiftMode);
    SEFadeOut = MakeTimeEdit(GBEnd, "SEFadeOut", shiftMode);
    SEEndVol = MakeVolumeEdit(GBEnd, "SEEndVol", shiftMode);
    auto* endForm = new QFormLayout(GBEnd);
    endForm->addRow(QString::fromUtf8("Позиция микса"), SEMixOut);
    endForm->addRow(QString::fromUtf8("Длина фейда"), SEFadeOut);
    endForm->addRow(QString::fromUtf8("Громкость (%)"), SEEndVol);

    BtnSave = new QPushButton(QString::fromUtf8("Сохранить настройки"), this);
    BtnSave->setObjectName("BtnSave");
    BtnCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    BtnCancel->setObjectName("BtnCancel");

    auto* groups = new QHBoxLayout;
    groups->addWidget(GBStart);
    groups->addWidget(GBMore);
    groups->addWidget(GBEnd);
    LabLength = new QLabel(this);
    LabLength->setObjectName("LabLength");
    LabLength->setWordWrap(true);
    LabLength->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(LabLength);
    layout->addLayout(buttons);

    // Runs once the widgets exist, so that there is something to translate. Without a language
    // file the texts set above remain.
    if (Lang)
        Lang->Translate(*this);
    // Comes before the connections below, so filling the edits does not count as a change by the
    // user.
    ShowValues();

    // One handler serves all edits, since it reads the whole block again whichever of them
    // changed.
    for (QDoubleSpinBox* edit : {SEStart, SEFadeIn, SEMixIn, SEIntro, SEOutro, SEAbort, SELiner, SEMixOut, SEFadeOut})
        connect(edit, &QDoubleSpinBox::valueChanged, this, [this] { EditChanged(); });
    for (QSpinBox* edit : {SEStartVol, SEEndVol})
        connect(edit, &QSpinBox::valueChanged, this, [this] { EditChanged(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TFSetMix::~TFSetMix() = default;

void TFSetMix::ShowValues()
{
    const TMixParams& m = item_.Mix;
    // EditChanged reads every edit. If it ran after the first one was filled, it would overwrite
    // the block, which m refers to, with the old contents of the edits still waiting.
    filling_ = true;
    // A value the edits cannot hold is shown as such and kept unless the user changes it.
    ShowStoredNumber(*SEStart, m.Start);
    ShowStoredNumber(*SEFadeIn, m.FadeIn);
    ShowStoredNumber(*SEStartVol, m.StartVolume);
    ShowStoredNumber(*SEMixIn, m.MixIn);
    ShowStoredNumber(*SEIntro, m.Intro);
    ShowStoredNumber(*SEOutro, m.Outro);
    ShowStoredNumber(*SEAbort, m.Abort);
    ShowStoredNumber(*SELiner, m.LinerTime);
    ShowStoredNumber(*SEMixOut, m.MixOut);
    ShowStoredNumber(*SEFadeOut, m.FadeOut);
    ShowStoredNumber(*SEEndVol, m.EndVolume);
    filling_ = false;
}

TMixParams TFSetMix::Mix() const
{
    return item_.Mix;
}

void TFSetMix::EditChanged()
{
    if (filling_)
        return;
    // All eleven values are taken again after each change. StoredNumber, the counterpart of
    // ShowStoredNumber, is used instead of value() so that an untouched edit gives back the number
    // as stored: 1.23456 does not turn into the 1.235 that three decimals can show.
    TMixParams& m = item_.Mix;
    m.Start = static_cast<float>(StoredNumber(*SEStart));
    m.FadeIn = static_cast<float>(StoredNumber(*SEFadeIn));
    m.StartVolume = StoredNumber(*SEStartVol);
    m.MixIn = static_cast<float>(StoredNumber(*SEMixIn));
    m.Intro = static_cast<float>(StoredNumber(*SEIntro));
    m.Outro = static_cast<float>(StoredNumber(*SEOutro));
    m.Abort = static_cast<float>(StoredNumber(*SEAbort));
    m.LinerTime = static_cast<float>(StoredNumber(*SELiner));
    m.MixOut = static_cast<float>(StoredNumber(*SEMixOut));
    m.FadeOut = static_cast<float>(StoredNumber(*SEFadeOut));
    m.EndVolume = StoredNumber(*SEEndVol);
    // The fade-out begins at the mix-out point, so it cannot outlast it; differences are free.
    if (!shiftMode_ && m.FadeOut > m.MixOut) {
        // Reached by lengthening the fade-out or by lowering the mix-out. With a mix-out of 5, a
        // fade-out of 8 is cut to 5 in the block first and then in the edit, so that both agree.
        LimitFadeOut(m);
        // Without the blocker, setValue would emit valueChanged and enter EditChanged again from
        // within itself. It ends with this block, so later edits are heard as usual.
        const QSignalBlocker quiet(SEFadeOut);
        SEFadeOut->setValue(m.FadeOut);
    }
}

void TFSetMix::BtnSaveClick()
{
    // The fade-out was kept within the mix-out from the opening on (RepairMixForEditing, then
    // every edit), so the block goes back as it stands.
    done(mrOk);
}

namespace {

// The item is written only after mrOk, and only its Mix block. Any other result, such as closing
// the window, leaves it as it was. The label starts hidden, so a message has to show it before the
// dialog runs.
bool RunSetMix(TMediaFileRec& item, bool shiftMode, const std::string& message = {})
{
    TFSetMix form(item, shiftMode, QApplication::activeWindow());
    if (!message.empty()) {
        form.LabLength->setText(QString::fromStdString(message));
        form.LabLength->show();
    }
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    item.Mix = form.Mix();
    return true;
}

}  // namespace

bool EditMixModal(TMediaFileRec& item)
{
    return RunSetMix(item, false);
}

bool EditMixModal(TMediaFileRec& item, bool waveform, bool autoMixPanel, TZMPlayer* player)
{
    // The library hands stored paths; the editor opens the file itself.
    TMediaFileRec file = item;
    // Only the local copy gets the full path. The caller's item keeps its stored one, as nothing
    // but the Mix block is written back.
    if (!file.Path.empty() && !std::filesystem::exists(file.Path.str()))
        file.Path = PocketFullFileName(item);
    // These cases go to the compact dialog without a message. The check also guards the
    // dereference of player below, so it has to stay ahead of it.
    if (!waveform || !player || file.Path.empty())
        return EditMixModal(item);
    // The values stay editable without the waveform; the label says why it is not there.
    if (!std::filesystem::exists(file.Path.str()))
        return RunSetMix(item, false, MissingFileText(item.Path.str()));
    CloseSmallPlayer();
    // The waveform editor gets the copy with the path that can be opened. Its result is read from
    // the model after the modal run, while the form still exists.
    TFSetMixWave form(file, *player, autoMixPanel, QApplication::activeWindow());
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    item.Mix = form.Model.Result().Mix;
    return true;
}

// The block is read as differences from the start: whatever item.Mix holds is shown without
// repair, so a caller should hand in a block of differences, not the stored values of a file.
// Passing the same item again continues from the earlier differences.
bool ShiftFadesModal(TMediaFileRec& item, bool hint)
{
    if (hint)
        DataBaseMessage(SetMixText("DShift", "Укажите на сколько надо сдвинуть параметры."), mtInformation, mbOKOnly);
    return RunSetMix(item, true);
}
