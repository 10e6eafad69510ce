/*
 * Edits StudioSettings in one modal dialog. The constructor builds the pages and FullScreenParm
 * then fills them; many options pass through Bindings, where a control is paired with a getter and
 * a setter, and the rest are copied by hand. SaveClick checks the relay sources, lets
 * StoreScreenParm write the controls back, then saves the settings and applies them to the
 * players. Some controls write to StudioSettings as soon as they change, and filling_ holds those
 * writes back during loading. The relay sources share one set of controls, and so do the level
 * meters; switching the tab reloads it.
 */
#include "studio/shell/F_Setting.h"

#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/VersionCaption.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMPassword.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/FAccess.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/F_Colors.h"
#include "studio/shell/F_KeyMan.h"
#include "studio/shell/StudioPanels.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioPresent.h"

namespace {

// Set at the end of the constructor and cleared in the destructor, so SettingsDialogOpen answers
// for the lifetime of the dialog object and not for its visibility.
bool dialogOpen = false;
// The order here is the order in both rate lists. The position is not what gets stored: the
// settings keep the rate itself, so a new rate may be inserted anywhere without changing the
// meaning of saved values.
constexpr std::array<int, 6> Rates{32000, 44100, 48000, 64000, 88200, 96000};

// Ties a folder setting to its texts. The key serves twice: "E" plus the key names the edit field
// ("EBases"), and "Folder." plus the key finds the folder's name in the language file. The caption
// is the fallback for that name and the label on the form.
struct FolderRow {
    std::string TStudioSettings::* field;
    const char* key;
    const char* caption;
};

// The order the folders are checked and created in when the dialog is saved.
const std::array<FolderRow, 14> FolderRows = {{
    {&TStudioSettings::Bases, "Bases", "баз данных"},
    {&TStudioSettings::Music, "Music", "музыкальных файлов"},
    {&TStudioSettings::Jingles, "Jingles", "джинглов"},
    {&TStudioSettings::Advertisting, "AdvRolls", "рекламных роликов"},
    {&TStudioSettings::Effect, "Effects", "эффектов DJ"},
    {&TStudioSettings::Report, "Reports", "отчетов о работе эфира"},
    {&TStudioSettings::Samples, "Samples", "ретрансляционных образцов"},
    {&TStudioSettings::Liner, "Liners", "лайнеров"},
    {&TStudioSettings::Beats, "Beats", "отбивок на начало и конец рекламы"},
    {&TStudioSettings::Blocks, "Blocks", "миниплейлистов"},
    {&TStudioSettings::AdvEmpty, "AdvFree", "пустышек к рекламным блокам"},
    {&TStudioSettings::PlayBack, "Undercoat", "подложек"},
    {&TStudioSettings::TextMsg, "Messages", "объявлений"},
    {&TStudioSettings::VoiceTracks, "Voices", "VoiceTrack-ов"},
}};

// A message of the dialog's own, shown as written (no language file entry).
TModalResult ShowPlainMessage(TMsgDlgType type, const std::string& text, TMsgDlgButtons buttons = mbOKOnly)
{
    MessageDialogRequest request;
    request.type = type;
    request.buttons = buttons;
    request.text = text;
    return Dialogs().MessageDialog(request);
}

// The name is a key of the "Settings" section in the language file. With no language object the
// bare name is shown instead and the arguments are dropped. The answer pointer may be left null by
// callers that have nothing to decide.
void ShowSettingMessage(const char* name, TMsgDlgType type, TMsgDlgButtons buttons, TFormatArgs args,
                        TModalResult* answer = nullptr)
{
    TModalResult result = mrNone;
    if (Lang) {
        TLanguageListVar texts;
        Lang->LoadSection("Settings", texts);
        result = Lang->MessageDlgFmt(name, type, buttons, texts.get(), args);
    } else {
        result = ShowPlainMessage(type, name, buttons);
    }
    if (answer)
        *answer = result;
}

// The relay-source and meter tabs are drawn by the dialog in the theme's colours: the chosen
// tab on the information-panel colour, the others on the background, the caption centred in
// the contrasting colour at size 8. The source tabs have bold captions, the chosen one 2
// pixels above the middle and the others 2 pixels below it.
class TThemedTabBar : public QTabBar {
public:
    TThemedTabBar(bool sourceTabs, QWidget* parent) : QTabBar(parent), sourceTabs_(sourceTabs) {}

protected:
    // The base class painting is not called, so the look of the tabs comes from this loop alone.
    // The theme colours are read anew at each paint, which lets a changed theme show at the next
    // repaint.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont captionFont = font();
        captionFont.setPointSize(8);
        captionFont.setBold(sourceTabs_);
        painter.setFont(captionFont);
        for (int i = 0; i < count(); ++i) {
            const QRect place = tabRect(i);
            const bool chosen = i == currentIndex();
            const auto back = static_cast<TColor>(ThemeColors[chosen ? tcPanHigh : tcBack]);
            painter.fillRect(place, ToQColor(back));
            painter.setPen(ToQColor(ContrastTextColor(back)));
            const int shift = sourceTabs_ ? (chosen ? -2 : 2) : 0;
            painter.drawText(place.translated(0, shift), Qt::AlignCenter, tabText(i));
        }
    }

private:
    bool sourceTabs_;
};

// Builds a list that can also be typed into, so a stored device that is no longer present can
// still be shown and saved. Without an on-air player the list holds just the two test names, which
// are added unless a device already has that name.
QComboBox* DeviceList(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    TZMPlayer* air = StudioPlayers[AirPlayer].get();
    if (air) {
        air->RefreshDevices();
        for (int i = 0; i < air->DeviceCount(); ++i)
            box->addItem(QString::fromStdString(Trim(air->DeviceName(i))));
    }
    for (const char* test : {"null", "memory"})
        if (box->findText(test) < 0)
            box->addItem(test);
    return box;
}

// The rate travels as the entry's data: FullScreenParm looks it up with findData and
// StoreScreenParm reads it back with currentData, so the caption is never parsed.
QComboBox* RateList(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (int rate : Rates)
        box->addItem(QString::number(rate), rate);
    return box;
}


// The value a bound control shows: ticked, position, chosen entry, or the chosen radio button.
int ControlValue(QWidget* control)
{
    // The kind of control is found by trying the casts in turn. A QDoubleSpinBox matches none of
    // them and would fall through to the radio buttons and give 0, so a fractional setting cannot
    // go through Bindings; the hour mixing time is handled by name for that reason.
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? 1 : 0;
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return slider->value();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return spin->value();
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentIndex();
    // The radio buttons are numbered in the order they were created, which is the order of the
    // captions given to RadioGroup. With none chosen the value is 0.
    const auto radios = control->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            return i;
    return 0;
}

// The reverse of ControlValue, and it must try the same kinds of control. A list or radio value
// out of range falls back to the first entry: 5 in a group of three chooses entry 0. Sliders and
// spin boxes limit the value to their own range.
void SetControlValue(QWidget* control, int value)
{
    if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setChecked(value != 0);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        slider->setValue(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(value);
    else if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(value >= 0 && value < list->count() ? value : 0);
    else {
        const auto radios = control->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        if (!radios.isEmpty())
            radios[value >= 0 && value < radios.size() ? value : 0]->setChecked(true);
    }
}

// The position of a caption is the number saved in the settings, so reordering the items changes
// what stored values mean. The buttons must stay direct children of the group box, because
// ControlValue and SetControlValue search no deeper.
QGroupBox* RadioGroup(QWidget* parent, const char* caption, std::initializer_list<const char*> items)
{
    auto* group = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    for (const char* item : items) {
        auto* radio = new QRadioButton(item, group);
        buttons->addButton(radio);
        layout->addWidget(radio);
    }
    return group;
}

// A stored value outside the range is shown as the nearest end, and saving the dialog then writes
// that end back. Narrowing a range therefore changes such settings at the next save.
QSpinBox* Spin(QWidget* parent, int low, int high)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    return spin;
}

QSlider* Slider(QWidget* parent, int low, int high)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(low, high);
    return slider;
}

// Chooses the stored name, or the first entry when the list does not hold it.
void ChooseName(QComboBox* list, const std::string& name)
{
    const int index = list->findText(QString::fromStdString(name));
    list->setCurrentIndex(index >= 0 ? index : (list->count() > 0 ? 0 : -1));
}

// The name source may be an unset function; the list then stays empty, apart from the blank entry
// when emptyFirst asks for it. For the relay source types that blank entry at position 0 stands
// for a source that is switched off.
QComboBox* NameList(QWidget* parent, const std::function<std::vector<std::string>()>& names, bool emptyFirst)
{
    auto* list = new QComboBox(parent);
    if (emptyFirst)
        list->addItem("");
    if (names)
        for (const std::string& name : names())
            list->addItem(QString::fromStdString(name));
    return list;
}

std::string AmplifierText(double db)
{
    return (db > 0 ? "+" : "") + Format("%3.1f", {db}) + " Db";
}

// Level 3 is looked up as "Level.3". A number outside 1 to 4 gives "Error" without asking the
// language file.
std::string RecognizeText(int level)
{
    const std::string key = "Level." + std::to_string(level);
    if (level < 1 || level > 4)
        return "Error";
    // The language file names the levels; without it the number speaks for itself.
    const std::string fallback = "Уровень " + std::to_string(level);
    return Lang ? Lang->GetConst(key, fallback) : fallback;
}

// One slider step is ten seconds: position 7 is 70 seconds and reads "(1:10)", position 1 reads
// "(0:10)". The seconds are padded to two digits.
std::string RunStrText(int position)
{
    const int seconds = position * 10;
    const std::string caption = Lang ? Lang->GetConst("LabRun", "Бегущая строка") : "Бегущая строка";
    return caption + " (" + Format("%d:%2.2d", {seconds / 60, seconds % 60}) + ")";
}

// The element of the five volume arrays that the dialog edits: the chosen station's.
size_t VolumeIndex()
{
    const int index = StudioSettings.StationIndex;
    return index >= 0 && index < 5 ? static_cast<size_t>(index) : 0;
}

} // namespace

// These four hooks are filled in from outside. The three that supply names are called while the
// dialog is being constructed, so they have to be set before that; setting them later changes
// nothing in a dialog already built. An unset one leaves its list without names.
std::function<std::vector<std::string>()> RelaySourceTypes;
std::function<void()> ShowArtistExclusion;
std::function<std::vector<std::string>()> OutputGroupNames;
std::function<std::vector<std::string>()> MicrophoneGroupNames;

// Brings a meter setting into a form that can be shown. Meters from index 2 on lose the vertical
// flag, and a vertical meter that is not smooth keeps just the first four ranges. A mask left
// empty is replaced by the previous one: with 0x02 stored, unticking that last range gives 0 and
// 0x02 comes back. The vertical flag must be settled first, since the cut of the ranges depends on
// it.
TIndicatorSetting ApplyMeterRules(int meter, TIndicatorSetting setting, uint8_t previousMask)
{
    constexpr uint8_t vertical = 16;
    constexpr uint8_t smooth = 32;
    if (meter >= 2)
        setting.LedMode = static_cast<uint8_t>(setting.LedMode & ~vertical);
    if ((setting.LedMode & vertical) && !(setting.LedMode & smooth))
        setting.MaskShow &= 0x0F;
    if (setting.MaskShow == 0)
        setting.MaskShow = previousMask;
    return setting;
}

// Returns the first problem found as a message name with its numbers; an empty name means the
// sources may be saved. Sources are counted from 1 in defaultSource and in the returned numbers,
// but from 0 in the array and in SilenceSrc. With the relay off nothing is examined, so unfinished
// sources do not stand in the way of saving.
TSourceCheck CheckRelaySources(const std::array<TRelaySourceSettings, 4>& sources, int defaultSource, bool relayOn)
{
    if (!relayOn)
        return {};
    if (defaultSource < 1)
        return {"ErrDefaultSource", {}};
    if (defaultSource <= 4 && sources[static_cast<size_t>(defaultSource - 1)].SrcMode.empty())
        return {"NoDefaultSource", {}};
    // Compares each pair once. Two sources clash when both have a type and the type and PID agree:
    // sources 2 and 4 with the same pair give "EqualSources" with 2 and 4. Sources without a type
    // are left out, otherwise two unused ones would clash.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            const auto& sa = sources[static_cast<size_t>(a)];
            const auto& sb = sources[static_cast<size_t>(b)];
            if (!sa.SrcMode.empty() && !sb.SrcMode.empty() && sa.SrcMode == sb.SrcMode && sa.PID == sb.PID)
                return {"EqualSources", {a + 1, b + 1}};
        }
    // Follows what happens on silence from each source in use. Mode 0 falls back to the duty
    // playlist and needs no target, so it is skipped here.
    for (int s = 1; s <= 4; ++s) {
        const auto& source = sources[static_cast<size_t>(s - 1)];
        if (source.SrcMode.empty() || source.SilenceMode == 0)
            continue;
        if (source.SilenceMode == 2 && source.SilenceSrc + 1 == s)
            return {"SourceSelf", {s}};
        int current = s;
        // Walks from source to target while the target itself is in mode 1; a target in mode 0 or
        // 2 ends the walk. Four sources allow at most three links without a repeat, so reaching
        // five proves a circle. If 1 leads to 2 and 2 back to 1, the targets run 2, 1, 2, 1, 2 and
        // the fifth link reports "SourceCycled" with 2.
        for (int links = 1;; ++links) {
            const int target = sources[static_cast<size_t>(current - 1)].SilenceSrc + 1;
            if (target < 1 || target > 4)
                return {"SourceError", {target}};
            const auto& next = sources[static_cast<size_t>(target - 1)];
            // The two numbers are the switched-off target and the source that points to it, in
            // that order.
            if (next.SrcMode.empty())
                return {"SourceOff", {target, current}};
            if (next.SilenceMode != 1)
                break;
            if (links >= 5)
                return {"SourceCycled", {target}};
            current = target;
        }
    }
    return {};
}

// Builds the widgets and their connections without loading the settings; FullScreenParm has to run
// before the dialog is shown. The order in which pages are added is the order of the list on the
// left.
TF_Setting::TF_Setting(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_Setting");
    setWindowTitle(QString::fromStdString("Настройки Студии. " +
                                          VersionCaption(StudioVersion.Major, StudioVersion.Minor,
                                                         StudioVersion.Release, StudioVersion.Build,
                                                         StudioVersion.Suffix)));
    resize(900, 640);
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    // A list on the left chooses the page; the pages' own tabs stay hidden.
    auto* body = new QHBoxLayout;
    auto* pageList = new QListWidget(this);
    pageList->setObjectName("PageTree");
    pageList->setMaximumWidth(210);
    body->addWidget(pageList);
    body->addWidget(Pages, 1);
    layout->addLayout(body, 1);
    Pages->tabBar()->hide();

    auto* folders = new QWidget;
    auto* folderForm = new QFormLayout(folders);
    for (const FolderRow& row : FolderRows) {
        auto* edit = new QLineEdit(folders);
        edit->setObjectName(QString("E") + row.key);
        FolderEdits.emplace_back(row.field, edit);
        folderForm->addRow(QString("Папка ") + row.caption, edit);
    }
    auto* emergency = new QLineEdit(folders);
    // Has to remain the last entry of FolderEdits: StoreScreenParm takes it with back(). It has no
    // row in FolderRows because it is treated differently on saving.
    FolderEdits.emplace_back(&TStudioSettings::Emergency, emergency);
    folderForm->addRow("Папка роликов ЧП", emergency);
    auto* scroll = new QScrollArea;
    scroll->setWidget(folders);
    scroll->setWidgetResizable(true);
    Pages->addTab(scroll, "Пути к папкам");

    auto* sound = new QWidget;
    auto* soundForm = new QFormLayout(sound);
    CBAirCard = DeviceList(sound);
    CBAirRate = RateList(sound);
    CBUseListen = new QCheckBox("Отдельная карта прослушки", sound);
    CBListenCard = DeviceList(sound);
    CBListenRate = RateList(sound);
    TBBuffer = new QSlider(Qt::Horizontal, sound);
    // A position counts half units: 1 to 12 reads as 0.5 to 6.0, and 5 shows "2.5". The settings
    // store the position and not the half.
    TBBuffer->setRange(1, 12);
    LabBuffer = new QLabel(sound);
    soundForm->addRow("Эфирная звуковая карта", CBAirCard);
    soundForm->addRow("Частота", CBAirRate);
    soundForm->addRow(CBUseListen);
    soundForm->addRow("Звуковая карта прослушки", CBListenCard);
    soundForm->addRow("Частота прослушки", CBListenRate);
    soundForm->addRow(LabBuffer, TBBuffer);
    connect(TBBuffer, &QSlider::valueChanged, this, [this](int value) {
        LabBuffer->setText(QString::fromStdString(Format("Буфер плеера (%2.1f)", {value / 2.0})));
    });
    soundForm->addRow(BuildOnAirPage());
    auto* soundScroll = new QScrollArea;
    soundScroll->setWidget(sound);
    soundScroll->setWidgetResizable(true);
    Pages->addTab(soundScroll, "Вещание");
    Pages->addTab(BuildRelayPage(), "Ретрансляция");

    auto* admin = new QWidget;
    auto* adminForm = new QFormLayout(admin);
    EPassword = new QLineEdit(admin);
    EPassword->setObjectName("EPassword");
    EPassword->setEchoMode(QLineEdit::Password);
    EPassword->setMaxLength(16);
    EPassword->setPlaceholderText("не меняется, пока поле пусто");
    CBShowPassword = new QCheckBox("Показать пароль", admin);
    CBNoPassword = new QCheckBox("Без пароля", admin);
    CBLogFile = new QCheckBox("Записывать события в файл", admin);
    CBAutorun = new QCheckBox("Запускать программу вместе с Windows", admin);
    CBDisableHotKeys = new QCheckBox("Выключить менеджер горячих клавиш", admin);
    CBDisableEffectKeys = new QCheckBox("Выключить горячие клавиши эффектов", admin);
    SEDelaySelect = new QSpinBox(admin);
    SEDelaySelect->setRange(0, 30);
    adminForm->addRow("Пароль входа в настройки:", EPassword);
    adminForm->addRow(CBShowPassword);
    adminForm->addRow(CBNoPassword);
    adminForm->addRow(CBLogFile);
    adminForm->addRow(CBAutorun);
    adminForm->addRow(CBDisableHotKeys);
    adminForm->addRow(CBDisableEffectKeys);
    adminForm->addRow("Время задержки выбора станции (c)", SEDelaySelect);
    connect(CBShowPassword, &QCheckBox::toggled, this, [this](bool on) {
        EPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    // Listens to clicked and not to toggled, so filling the dialog with setChecked does not touch
    // the autorun entry. The change is made at once, without waiting for a save, and the box is
    // then set from IsAutorun, so it shows the state really reached if the change did not take.
    connect(CBAutorun, &QCheckBox::clicked, this, [this](bool on) {
        SetAutorun(on);
        CBAutorun->setChecked(IsAutorun());
    });
    TEHoldAdv = new QTimeEdit(admin);
    TEHoldInfo = new QTimeEdit(admin);
    // Hours are not displayed, so the limit of 59:59 keeps the value within what the user can see.
    // It matches the cap of 3599 seconds in FullScreenParm.
    for (QTimeEdit* edit : {TEHoldAdv, TEHoldInfo}) {
        edit->setDisplayFormat("mm:ss");
        edit->setMaximumTime(QTime(0, 59, 59));
        PrepareTypedEdit(*edit);
    }
    adminForm->addRow("Разрешить задерживать рекламу (мм:сс)", TEHoldAdv);
    adminForm->addRow("Разрешить задерживать минилисты (мм:сс)", TEHoldInfo);
    for (const auto& [caption, field] : std::initializer_list<std::pair<const char*, bool TStudioSettings::*>>{
             {"Блокировать управление плеером на время рекламы", &TStudioSettings::LockAdvPlayer},
             {"Блокировать управление позиционера плеера", &TStudioSettings::LockPosition},
             {"Блокировать плеер (кроме подложки)", &TStudioSettings::LockPlayer},
             {"Разрешить удалять блоки рекламы", &TStudioSettings::EnableDeleteAdvBlock},
             {"Разрешить удалять запланированные минилисты", &TStudioSettings::EnableDeleteInfoBlock},
             {"Выпускать оповещения (ЧП) только при своём вещании", &TStudioSettings::PlayBrd_Emergency},
             {"Выпускать эффекты только при своем вещании", &TStudioSettings::PlayBrd_Effect}})
        adminForm->addRow(BoolBox(admin, caption, field));
    QGroupBox* effectVolume = RadioGroup(admin, "Приглушать эфир при выпуске эффекта",
                                         {"Как указано в эффектах", "Полностью заглушить", "Оставлять как есть"});
    // The three choices are stored as 0, 1 and 2 in the order of the captions above.
    Bindings.push_back({effectVolume, [](const TStudioSettings& s) { return int(s.SetEffectVolume); },
                        [](TStudioSettings& s, int v) { s.SetEffectVolume = static_cast<uint8_t>(v); }});
    adminForm->addRow(effectVolume);
    auto* keyManager = new QPushButton("Менеджер горячих клавиш", admin);
    keyManager->setObjectName("BKeyManager");
    adminForm->addRow(keyManager);
    connect(keyManager, &QPushButton::clicked, this, [] { ShowHotKeyManager(); });
    // Both key switches act at once; the manager is offered only while the studio keys are on.
    connect(CBDisableHotKeys, &QCheckBox::toggled, this, [this, keyManager](bool on) {
        keyManager->setEnabled(!on);
        if (!filling_)
            StudioSettings.DisableHotKeys = on;
    });
    connect(CBDisableEffectKeys, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            StudioSettings.DisableEffectKeys = on;
    });
    auto* adminScroll = new QScrollArea;
    adminScroll->setWidget(admin);
    adminScroll->setWidgetResizable(true);
    Pages->addTab(adminScroll, "Администрирование");
    Pages->addTab(BuildPluginPage(), "PlugIns");
    Pages->addTab(BuildBlocksPage(), "Блоки, режимы, добивки");
    Pages->addTab(BuildMorePage(), "Дополнительно");

    auto* display = new QWidget;
    auto* displayLayout = new QVBoxLayout(display);
    auto* modes = new QGroupBox(" Вид Studio ", display);
    auto* modesLayout = new QVBoxLayout(modes);
    const char* modeNames[] = {"Обычный вид", "На весь экран", "Без иконок"};
    for (size_t i = 0; i < RBScreenMode.size(); ++i) {
        RBScreenMode[i] = new QRadioButton(modeNames[i], modes);
        modesLayout->addWidget(RBScreenMode[i]);
    }
    auto* themes = new QGroupBox(" Цветовая схема ", display);
    auto* themesLayout = new QHBoxLayout(themes);
    CBTheme = new QComboBox(themes);
    themesLayout->addWidget(CBTheme, 1);
    auto* editTheme = new QPushButton("Редактировать", themes);
    editTheme->setObjectName("BEditTheme");
    themesLayout->addWidget(editTheme);
    // A false answer from the editor leaves the list as it was. Otherwise the list is rebuilt, as
    // the set of themes may have changed, and the earlier choice is found again by name. If that
    // theme is gone nothing is selected, and StoreScreenParm then stores "Default".
    connect(editTheme, &QPushButton::clicked, this, [this] {
        const QString chosen = CBTheme->currentText();
        if (!EditColorTheme(chosen.toStdString()))
            return;
        CBTheme->clear();
        for (const std::string& name : ListColorThemes())
            CBTheme->addItem(QString::fromStdString(name));
        CBTheme->setCurrentIndex(CBTheme->findText(chosen));
    });
    // A change of choice fires toggled twice, for the button switched off and for the one switched
    // on. Testing for "on" lets just the new choice through.
    for (size_t i = 0; i < RBScreenMode.size(); ++i)
        connect(RBScreenMode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !filling_)
                StudioSettings.ScreenMode = static_cast<int32_t>(i);
        });
    displayLayout->addWidget(BoolBox(display, "Отображать названия закладок текстом", &TStudioSettings::PagesText));
    displayLayout->addWidget(
        BoolBox(display, "Панель отсчета времени элемента слева", &TStudioSettings::PanCDownOnLeft));
    displayLayout->addWidget(modes);
    displayLayout->addWidget(BuildMeterGroup(display));
    displayLayout->addWidget(themes);
    displayLayout->addStretch();
    auto* displayScroll = new QScrollArea;
    displayScroll->setWidget(display);
    displayScroll->setWidgetResizable(true);
    Pages->addTab(displayScroll, "Отображение");

    for (int i = 0; i < Pages->count(); ++i)
        pageList->addItem(Pages->tabText(i));
    // The page list and the hidden tabs drive each other. This does not run in a loop, because
    // setting an index that is already current sends no signal.
    connect(pageList, &QListWidget::currentRowChanged, Pages, &QTabWidget::setCurrentIndex);
    connect(Pages, &QTabWidget::currentChanged, pageList, [pageList](int index) { pageList->setCurrentRow(index); });
    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton("Сохранить настройки", QDialogButtonBox::AcceptRole);
    buttons->addButton("Закрыть", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(save, &QPushButton::clicked, this, &TF_Setting::SaveClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Runs after the pages are built, so that their captions exist when the translation goes
    // through the dialog.
    if (Lang)
        Lang->TranslateAs(*this, "Settings");
    dialogOpen = true;
}

// Makes a check box for a yes/no setting and records its Binding. FullScreenParm then loads it and
// StoreScreenParm stores it with no further code. A setting that has to act before the save needs
// its own connection as well.
QCheckBox* TF_Setting::BoolBox(QWidget* parent, const char* caption, bool TStudioSettings::*field)
{
    auto* box = new QCheckBox(caption, parent);
    Bindings.push_back({box, [field](const TStudioSettings& s) { return s.*field ? 1 : 0; },
                        [field](TStudioSettings& s, int v) { s.*field = v != 0; }});
    return box;
}

// Returns a plain page without scrolling of its own; the constructor puts it at the end of the
// sound form, which scrolls as a whole.
QWidget* TF_Setting::BuildOnAirPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    QGroupBox* placing = RadioGroup(page, "Постановка в плейлист рекламного блока или минилиста",
                                    {"Удалить джингл и поставить блок вместо него", "Поставить блок перед джинглом",
                                     "Поставить блок после джингла"});
    Bindings.push_back({placing, [](const TStudioSettings& s) { return s.Delete_Jingle; },
                        [](TStudioSettings& s, int v) { s.Delete_Jingle = v; }});
    form->addRow(placing);
    form->addRow(BoolBox(page, "Перемешивать песни из дежурного плейлиста", &TStudioSettings::ResortDuty));
    form->addRow(BoolBox(page, "Соблюдать категории", &TStudioSettings::ResortDutyCat));
    form->addRow(BoolBox(page, "Быстрое открытие файлов для воспроизведения", &TStudioSettings::QuickOpen));
    // The mute depth and speed act while the sliders move.
    QSlider* mute = Slider(page, 0, 100);
    QSlider* speed = Slider(page, 0, 20);
    Bindings.push_back({mute, [](const TStudioSettings& s) { return s.MuteOn; },
                        [](TStudioSettings& s, int v) { s.MuteOn = v; }});
    Bindings.push_back({speed, [](const TStudioSettings& s) { return s.MuteSpeed; },
                        [](TStudioSettings& s, int v) { s.MuteSpeed = v; }});
    connect(mute, &QSlider::valueChanged, this, [this](int v) {
        if (!filling_)
            StudioSettings.MuteOn = v;
    });
    connect(speed, &QSlider::valueChanged, this, [this](int v) {
        if (!filling_)
            StudioSettings.MuteSpeed = v;
    });
    form->addRow("Приглушать на", mute);
    form->addRow("Скорость", speed);
    // The slider moves in half decibels: -72 to 48 stands for -36 to +24 dB, and position 3 is 1.5
    // dB.
    TBAmplifier = Slider(page, -72, 48);
    LabAmplifier = new QLabel(page);
    // The label is written even during loading. Past the filling_ test the gain goes into the
    // settings and straight to the on-air player, so the change is heard while the slider moves.
    // The player may not exist yet, hence the test.
    connect(TBAmplifier, &QSlider::valueChanged, this, [this](int halfDb) {
        const double db = halfDb / 2.0;
        LabAmplifier->setText(QString::fromStdString(AmplifierText(db)));
        if (filling_)
            return;
        StudioSettings.A_Amlifier = db;
        if (TZMPlayer* air = StudioPlayers[AirPlayer].get())
            air->Output().SetGainDb(db);
    });
    form->addRow("Громкость", TBAmplifier);
    form->addRow(LabAmplifier);
    form->addRow(BoolBox(page, "Выключить автомикс и убрать кнопку переключения", &TStudioSettings::HideAutoMix));
    QSlider* autoMix = Slider(page, -36, -12);
    autoMix->setObjectName("TBAutoMix");
    auto* autoMixLabel = new QLabel(page);
    connect(autoMix, &QSlider::valueChanged, this,
            [autoMixLabel](int v) { autoMixLabel->setText(QString::number(v) + " Db"); });
    Bindings.push_back({autoMix, [](const TStudioSettings& s) { return s.AutoMix_Level; },
                        [](TStudioSettings& s, int v) { s.AutoMix_Level = v; }});
    form->addRow("Уровень автомикса", autoMix);
    form->addRow(autoMixLabel);
    auto* receivers = new QGroupBox("Получатели", page);
    auto* receiverForm = new QFormLayout(receivers);
    // Left out of Bindings, because a binding of a list would store the position. The group is
    // stored by name, which FullScreenParm and StoreScreenParm handle themselves.
    CBDSTMode = NameList(receivers, OutputGroupNames, false);
    // The upper limit is the largest value that fits the 16-bit setting, so the cast in the setter
    // loses nothing.
    QSpinBox* dstPid = Spin(receivers, 1, 32767);
    Bindings.push_back({dstPid, [](const TStudioSettings& s) { return int(s.DSTPID); },
                        [](TStudioSettings& s, int v) { s.DSTPID = static_cast<int16_t>(v); }});
    receiverForm->addRow(CBDSTMode);
    receiverForm->addRow("PID", dstPid);
    CBMicMode = NameList(receivers, MicrophoneGroupNames, false);
    QSpinBox* micPid = Spin(receivers, 1, 32767);
    Bindings.push_back({micPid, [](const TStudioSettings& s) { return int(s.MicPID); },
                        [](TStudioSettings& s, int v) { s.MicPID = static_cast<int16_t>(v); }});
    receiverForm->addRow("Микрофон", CBMicMode);
    receiverForm->addRow("PID", micPid);
    form->addRow(receivers);
    return page;
}

// The upper part holds settings of the relay as a whole, mostly through Bindings. Below the source
// tabs stands one set of controls for four sources; Full_TabSources loads the chosen source into
// it and Save_TabSources takes it back.
QWidget* TF_Setting::BuildRelayPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    CBUseRetrans = BoolBox(page, "Ретрансляция включена", &TStudioSettings::Use_Retrans);
    form->addRow(CBUseRetrans);
    TBRecognize = Slider(page, 1, 4);
    LabRecognize = new QLabel(page);
    Bindings.push_back({TBRecognize, [](const TStudioSettings& s) { return std::clamp(s.LevelRecognize, 1, 4); },
                        [](TStudioSettings& s, int v) { s.LevelRecognize = v; }});
    form->addRow("Качество распознавания", TBRecognize);
    form->addRow(LabRecognize);
    CBBigBlock = BoolBox(page, "Большие блоки", &TStudioSettings::BigBlock);
    form->addRow(CBBigBlock);
    const auto showRecognize = [this] {
        LabRecognize->setText(QString::fromStdString(RecognizeText(TBRecognize->value())));
    };
    connect(TBRecognize, &QSlider::valueChanged, this, showRecognize);
    connect(CBBigBlock, &QCheckBox::toggled, this, showRecognize);
    for (const auto& [caption, field] : std::initializer_list<std::pair<const char*, bool TStudioSettings::*>>{
             {"Убирать свой влет при определении начала рекламы", &TStudioSettings::Must_Ignore_Vlet},
             {"При определении вылета завершить рекламный блок немедленно ", &TStudioSettings::BreakAdvBlock},
             {"Производить врезку в ретрансляцию только по определению образцов", &TStudioSettings::CheckAudioOnly},
             {"При восстановлении ретрансляции песню прерывать", &TStudioSettings::UseAbortSong}})
        form->addRow(BoolBox(page, caption, field));
    QGroupBox* metadata = RadioGroup(page, "Метаданные", {"Только приём", "Прием и отправка"});
    Bindings.push_back({metadata, [](const TStudioSettings& s) { return s.Rec_MetaData ? 1 : 0; },
                        [](TStudioSettings& s, int v) { s.Rec_MetaData = v != 0; }});
    form->addRow(metadata);
    auto* format = new QComboBox(page);
    format->addItems({"Port: Artist - Title", "Port: Title - Artist", "Cast: Artist - Title", "Cast: Title - Artist"});
    Bindings.push_back({format, [](const TStudioSettings& s) { return int(s.Rec_MetaFormat); },
                        [](TStudioSettings& s, int v) { s.Rec_MetaFormat = static_cast<uint8_t>(v); }});
    form->addRow("Формат", format);
    // People count the sources from 1 and the setting counts from 0: a stored 2 is shown as 3.
    // SaveClick finds this box by its object name to check the number before it is stored, so the
    // name must not change.
    QSpinBox* start = Spin(page, 1, 4);
    start->setObjectName("SEDefaultSource");
    Bindings.push_back({start, [](const TStudioSettings& s) { return s.DefaultSource + 1; },
                        [](TStudioSettings& s, int v) { s.DefaultSource = v - 1; }});
    form->addRow("При запуске программы запустить источник", start);
    QCheckBox* debugMode =
        BoolBox(page, "Enable \"Debug mode\" for DSF files", &TStudioSettings::DebugMode);
    debugMode->setObjectName("CBDebugMode");
    form->addRow(debugMode);

    SourceTabs = new TThemedTabBar(true, page);
    for (int i = 1; i <= 4; ++i)
        SourceTabs->addTab(QString("%1 источник").arg(i));
    form->addRow(SourceTabs);
    CBSrcMode = NameList(page, RelaySourceTypes, true);
    form->addRow("Тип источника", CBSrcMode);
    SEPID = Spin(page, 1, 32767);
    SEWaitSrc = Spin(page, 1, 300);
    form->addRow("PID", SEPID);
    form->addRow("Ожидание (с)", SEWaitSrc);
    auto* actions = new QGroupBox(" Действия при тишине или аварии ", page);
    auto* actionLayout = new QFormLayout(actions);
    auto* actionGroup = new QButtonGroup(actions);
    const char* actionNames[] = {"Запустить дежурный плейлист", "Запустить источник", "Перейти на источник"};
    SESilenceSrc = Spin(actions, 1, 32767);
    for (size_t i = 0; i < RBSilenceMode.size(); ++i) {
        RBSilenceMode[i] = new QRadioButton(actionNames[i], actions);
        actionGroup->addButton(RBSilenceMode[i]);
        actionLayout->addRow(RBSilenceMode[i]);
        connect(RBSilenceMode[i], &QRadioButton::toggled, this, [this] { ShowSourceControls(); });
    }
    actionLayout->addRow("Источник", SESilenceSrc);
    form->addRow(actions);
    SESilenceTime = Spin(page, 0, 300);
    SEnSilenceTime = Spin(page, 1, 300);
    SESilenceLev = Spin(page, -42, -6);
    form->addRow("Тишина (с)", SESilenceTime);
    form->addRow("Не тишина (с)", SEnSilenceTime);
    form->addRow("Уровень (Db)", SESilenceLev);
    connect(CBSrcMode, &QComboBox::currentIndexChanged, this, [this] { ShowSourceControls(); });
    // The order matters: the controls still hold the old source, so they are saved while
    // ShownSource points to it, and only then is the new one loaded. The filling_ test keeps
    // FullScreenParm's return to the first tab from saving stale controls over a source.
    connect(SourceTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (filling_ || index == ShownSource)
            return;
        Save_TabSources();
        ShownSource = index;
        Full_TabSources();
    });
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    return scroll;
}

// Loads the source named by ShownSource into the shared controls. An index outside the four tabs
// is ignored.
void TF_Setting::Full_TabSources()
{
    if (ShownSource < 0 || ShownSource > 3)
        return;
    const TRelaySourceSettings& source = StudioSettings.Sources[static_cast<size_t>(ShownSource)];
    // The earlier value is put back at the end instead of a plain false: FullScreenParm calls this
    // while its own loading is still going on, and clearing the flag would let the remaining
    // changes through to the settings.
    const bool filling = filling_;
    filling_ = true;
    // A stored type that is missing from the list is added to it. Without that the blank entry
    // would be chosen, and the next save would switch the source off.
    const int type = CBSrcMode->findText(QString::fromStdString(source.SrcMode));
    if (type < 0 && !source.SrcMode.empty())
        CBSrcMode->addItem(QString::fromStdString(source.SrcMode));
    CBSrcMode->setCurrentIndex(std::max(0, CBSrcMode->findText(QString::fromStdString(source.SrcMode))));
    SEPID->setValue(source.PID);
    SEWaitSrc->setValue(source.WaitSrc);
    RBSilenceMode[static_cast<size_t>(std::clamp(source.SilenceMode, 0, 2))]->setChecked(true);
    SESilenceSrc->setValue(source.SilenceSrc + 1);
    SESilenceTime->setValue(source.SilenceTime);
    SEnSilenceTime->setValue(source.nSilenceTime);
    SESilenceLev->setValue(source.SilenceLev);
    filling_ = filling;
    ShowSourceControls();
}

// The counterpart of Full_TabSources; it writes straight into StudioSettings. It runs on a tab
// change and again on saving, since the source on view has not been taken back until then.
void TF_Setting::Save_TabSources()
{
    if (ShownSource < 0 || ShownSource > 3)
        return;
    TRelaySourceSettings& source = StudioSettings.Sources[static_cast<size_t>(ShownSource)];
    source.SrcMode = CBSrcMode->currentText().toStdString();
    source.PID = static_cast<int16_t>(SEPID->value());
    source.WaitSrc = SEWaitSrc->value();
    for (size_t i = 0; i < RBSilenceMode.size(); ++i)
        if (RBSilenceMode[i]->isChecked())
            source.SilenceMode = static_cast<int32_t>(i);
    // The box counts sources from 1, the setting from 0.
    source.SilenceSrc = SESilenceSrc->value() - 1;
    source.SilenceTime = SESilenceTime->value();
    source.nSilenceTime = SEnSilenceTime->value();
    source.SilenceLev = SESilenceLev->value();
}

// Position 0 in the type list is the blank entry, a source not in use, whose PID, waiting time and
// silence action are greyed out. The target source is also greyed out for the first action, the
// duty playlist, which needs none.
void TF_Setting::ShowSourceControls()
{
    const bool typed = CBSrcMode->currentIndex() > 0;
    SEPID->setEnabled(typed);
    SEWaitSrc->setEnabled(typed);
    for (QRadioButton* radio : RBSilenceMode)
        radio->setEnabled(typed);
    SESilenceSrc->setEnabled(typed && !RBSilenceMode[0]->isChecked());
}

// Builds the folder field, the found plug-ins on the left and the active ones on the right.
// Changes to the active list go to the on-air player directly and do not wait for the save button.
QWidget* TF_Setting::BuildPluginPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* folderRow = new QFormLayout;
    EPlugins = new QLineEdit(page);
    EPlugins->setObjectName("EPlugins");
    folderRow->addRow("Путь к плагинам", EPlugins);
    layout->addLayout(folderRow);
    auto* lists = new QHBoxLayout;
    LBFound = new QListWidget(page);
    LBActive = new QListWidget(page);
    auto* activeColumn = new QVBoxLayout;
    activeColumn->addWidget(new QLabel("Активные плагины", page));
    activeColumn->addWidget(LBActive);
    lists->addWidget(LBFound);
    lists->addLayout(activeColumn);
    layout->addLayout(lists, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("Добавить", page);
    auto* remove = new QPushButton("Убрать", page);
    auto* up = new QPushButton("Раньше", page);
    auto* down = new QPushButton("Позже", page);
    auto* properties = new QPushButton("Свойства", page);
    properties->setObjectName("SBPluginProperties");
    for (QPushButton* button : {add, remove, up, down, properties})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TF_Setting::AddPlugin);
    connect(LBFound, &QListWidget::itemDoubleClicked, this, &TF_Setting::AddPlugin);
    connect(remove, &QPushButton::clicked, this, &TF_Setting::RemovePlugin);
    connect(up, &QPushButton::clicked, this, [this] { MovePlugin(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MovePlugin(1); });
    connect(properties, &QPushButton::clicked, this, &TF_Setting::PluginProperties);
    connect(LBActive, &QListWidget::itemDoubleClicked, this, &TF_Setting::PluginProperties);
    // Keeps the buttons in step with the selection. Moving later needs a row below: of three
    // plug-ins, row 1 can move and row 2 cannot, as 2 + 1 is not less than 3.
    const auto enable = [this, add, remove, up, down, properties] {
        const int row = LBActive->currentRow();
        add->setEnabled(LBFound->currentRow() >= 0);
        remove->setEnabled(row >= 0);
        properties->setEnabled(row >= 0);
        up->setEnabled(row > 0);
        down->setEnabled(row >= 0 && row + 1 < LBActive->count());
    };
    connect(LBFound, &QListWidget::currentRowChanged, this, enable);
    connect(LBActive, &QListWidget::currentRowChanged, this, enable);
    // No selection signal has come yet, so the buttons get their first state here.
    enable();
    // The folder is stored on every change and its plug-ins are listed again.
    connect(EPlugins, &QLineEdit::textChanged, this, [this] {
        if (!filling_)
            ApplyPluginFolder();
    });
    // Return in the folder field lists the folder again (its files may have changed) instead of
    // reaching the dialog, where it would press "Сохранить настройки".
    EPlugins->installEventFilter(this);
    return page;
}

// The lists are refreshed last, because ViewPlugIns copies DspFileList, which has to match the new
// folder by then.
void TF_Setting::ApplyPluginFolder()
{
    StudioSettings.Plugins = Trim(EPlugins->text().toStdString());
    ListDspPlugins(StudioSettings.Plugins);
    ViewPlugIns();
}

bool TF_Setting::eventFilter(QObject* watched, QEvent* event)
{
    // Key_Return is the main key and Key_Enter the one on the number pad, so both are tested.
    // Returning true ends the handling of the key; other keys and other objects go on to the base
    // class.
    if (watched == EPlugins && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplyPluginFolder();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Row n of the active list is entry n of PluginList; removing, moving and showing properties pass
// the row number on that footing. Rebuilding loses the selection, so callers that need it choose
// the row again afterwards.
void TF_Setting::ViewPlugIns()
{
    LBFound->clear();
    for (const std::string& name : DspFileList)
        LBFound->addItem(QString::fromStdString(name));
    LBActive->clear();
    for (const std::string& name : StudioSettings.PluginList)
        LBActive->addItem(QString::fromStdString(name));
}

void TF_Setting::AddPlugin()
{
    // Only a plug-in listed from the user's own folder can be added, and only when the on-air
    // player took it into its chain. Its check runs while the air goes on: the answer comes
    // later.
    QListWidgetItem* item = LBFound->currentItem();
    if (!item)
        return;
    const std::string name = item->text().toStdString();
    // The answer may arrive after the dialog has been closed and destroyed. The QPointer is null
    // by then, so the lists are left alone, while a failure is still reported because its message
    // does not need the window. The name is captured by value for the same reason.
    AddAirPlugin(name, [window = QPointer<TF_Setting>(this), name](const std::string& failure) {
        if (!failure.empty()) {
            ShowPlainMessage(mtError, "DSP-плагин «" + name + "» не подключён: " + failure);
            return;
        }
        if (!window)
            return;
        window->ViewPlugIns();
        window->LBActive->setCurrentRow(window->LBActive->count() - 1);
    });
}

void TF_Setting::RemovePlugin()
{
    const int row = LBActive->currentRow();
    if (row < 0)
        return;
    RemoveAirPlugin(row);
    ViewPlugIns();
}

// A step of -1 moves the plug-in earlier, 1 later. The test for a negative row is needed on its
// own: with nothing selected, row -1 and step 1 give position 0, which looks valid. The selection
// then follows the moved plug-in, so the button can be pressed repeatedly.
void TF_Setting::MovePlugin(int step)
{
    const int row = LBActive->currentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= LBActive->count())
        return;
    MoveAirPlugin(row, step);
    ViewPlugIns();
    LBActive->setCurrentRow(other);
}

void TF_Setting::PluginProperties()
{
    const int row = LBActive->currentRow();
    if (row < 0 || row >= static_cast<int>(StudioSettings.PluginList.size()))
        return;
    ShowPlainMessage(mtInformation, AirPluginProperties(row));
}

QWidget* TF_Setting::BuildBlocksPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (const auto& [caption, field] : std::initializer_list<std::pair<const char*, bool TStudioSettings::*>>{
             {"Выпускать рекламные блоки только по позициям в часе", &TStudioSettings::AdvPositionOnly},
             {"Выпускать минилисты только по позициям в часе", &TStudioSettings::InfoPositionOnly},
             {"Не загружать принятый плейлист обычного режима", &TStudioSettings::Excl_Drop},
             {"Загружать дежурный плейлист обычного режима", &TStudioSettings::Excl_Duty},
             {"Удалять добивку из рекламного блока при собственном вещании", &TStudioSettings::Delete_Adv_Add},
             {"Добивки перекрывают только окно блока (команды порта)", &TStudioSettings::UseShortAlgo},
             {"Убрать добивки, если блок запущен по прерыванию времени", &TStudioSettings::AddOnBreakTime}}) {
        QCheckBox* box = BoolBox(page, caption, field);
        layout->addWidget(box);
        // This one switch takes effect at once, besides the ordinary binding that the others on
        // the page rely on.
        if (field == &TStudioSettings::Delete_Adv_Add)
            connect(box, &QCheckBox::toggled, this, [this](bool on) {
                if (!filling_)
                    StudioSettings.Delete_Adv_Add = on;
            });
    }
    auto* cuts = new QGroupBox("Подрез добивок до точного времени", page);
    auto* cutsLayout = new QVBoxLayout(cuts);
    const char* cutNames[] = {"В рекламных блоках", "В минилистах", "В добивках часов"};
    // The position of a box selects its bit in AddCutBits, both on loading and on saving, so the
    // captions must keep the order of those bits.
    for (size_t i = 0; i < CBAddCuts.size(); ++i) {
        CBAddCuts[i] = new QCheckBox(cutNames[i], cuts);
        cutsLayout->addWidget(CBAddCuts[i]);
    }
    layout->addWidget(cuts);
    auto* exclusions = new QPushButton("Список исполнителей-исключений", page);
    exclusions->setObjectName("SBArtistExclusion");
    // With no hook set when the page is built the button stays grey; the click tests the hook
    // again before calling it.
    exclusions->setEnabled(static_cast<bool>(ShowArtistExclusion));
    connect(exclusions, &QPushButton::clicked, this, [] {
        if (ShowArtistExclusion)
            ShowArtistExclusion();
    });
    layout->addWidget(exclusions, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

QWidget* TF_Setting::BuildMorePage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    CBLanguage = new QComboBox(page);
    form->addRow("Language", CBLanguage);
    // Takes effect at once: the language is loaded, its file name is remembered and the open
    // dialog is translated anew. Refilling the list makes it send index changes of its own, -1
    // when cleared and 0 with the first entry, and these must not load a language; filling_ and
    // the test for a negative index stop them.
    connect(CBLanguage, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || !Lang || index < 0)
            return;
        Lang->LoadByIndex(index);
        StudioLanguage = Lang->FileNameByIndex(index);
        TLanguageListVar texts;
        Lang->TranslateFormAs(*this, "Settings", texts);
    });
    TBRunStr = Slider(page, 1, 180);
    LabRunStr = new QLabel(page);
    connect(TBRunStr, &QSlider::valueChanged, this,
            [this](int v) { LabRunStr->setText(QString::fromStdString(RunStrText(v))); });
    form->addRow(LabRunStr, TBRunStr);
    auto* bites = new QGroupBox(" Синхроны ", page);
    auto* bitesForm = new QFormLayout(bites);
    QGroupBox* card = RadioGroup(bites, " Вывод на ", {"Эфирную карту", "Карту прослушки"});
    Bindings.push_back({card, [](const TStudioSettings& s) { return int(s.Synhron_Card); },
                        [](TStudioSettings& s, int v) { s.Synhron_Card = static_cast<uint8_t>(v); }});
    bitesForm->addRow(card);
    QSlider* biteMute = Slider(bites, 0, 100);
    QSlider* biteSpeed = Slider(bites, 0, 20);
    auto* biteMuteLabel = new QLabel(bites);
    auto* biteSpeedLabel = new QLabel(bites);
    connect(biteMute, &QSlider::valueChanged, this,
            [biteMuteLabel](int v) { biteMuteLabel->setText(QString::fromStdString(Format("%3d", {v}) + "%")); });
    // The position counts tenths: 15 reads "1.5", so the range runs from 0.0 to 2.0. The setting
    // holds the position itself.
    connect(biteSpeed, &QSlider::valueChanged, this,
            [biteSpeedLabel](int v) { biteSpeedLabel->setText(QString::fromStdString(Format("%2.1f", {v / 10.0}))); });
    Bindings.push_back({biteMute, [](const TStudioSettings& s) { return int(s.Synhron_Mute); },
                        [](TStudioSettings& s, int v) { s.Synhron_Mute = static_cast<uint8_t>(v); }});
    Bindings.push_back({biteSpeed, [](const TStudioSettings& s) { return int(s.Synhron_Speed); },
                        [](TStudioSettings& s, int v) { s.Synhron_Speed = static_cast<uint8_t>(v); }});
    bitesForm->addRow(" Приглушать эфир (больше-тише) ", biteMute);
    bitesForm->addRow(biteMuteLabel);
    bitesForm->addRow("Скорость", biteSpeed);
    bitesForm->addRow(biteSpeedLabel);
    form->addRow(bites);
    auto* volumes = new QGroupBox(" Громкости ", page);
    auto* volumesForm = new QFormLayout(volumes);
    using Volumes = std::array<int32_t, 5> TStudioSettings::*;
    for (const auto& [caption, field] : std::initializer_list<std::pair<const char*, Volumes>>{
             {"Музыка", &TStudioSettings::Volume_Music}, {"Реклама", &TStudioSettings::Volume_Adv},
             {"Минилисты", &TStudioSettings::Volume_Mini}, {"Подложки", &TStudioSettings::Volume_PlayBack},
             {"Эффекты", &TStudioSettings::Volume_Effect}}) {
        QSlider* volume = Slider(volumes, 1, 200);
        auto* label = new QLabel(volumes);
        connect(volume, &QSlider::valueChanged, this, [label](int v) { label->setText(QString::number(v) + "%"); });
        // Init-captures: older compilers cannot capture a structured binding by name.
        Bindings.push_back({volume, [member = field](const TStudioSettings& s) { return (s.*member)[VolumeIndex()]; },
                            [member = field](TStudioSettings& s, int v) { (s.*member)[VolumeIndex()] = v; }});
        volumesForm->addRow(caption, volume);
        volumesForm->addRow(label);
    }
    form->addRow(volumes);
    // Fractional, therefore not in Bindings. FullScreenParm and StoreScreenParm look it up by
    // object name and use the result without a test, so renaming it would break both.
    auto* mixHour = new QDoubleSpinBox(page);
    mixHour->setObjectName("SEMixHour");
    mixHour->setRange(0.1, 10.0);
    mixHour->setSingleStep(0.1);
    mixHour->setDecimals(1);
    form->addRow("Время микширования песен при переходе часа", mixHour);
    connect(mixHour, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!filling_)
            StudioSettings.MixHour = v;
    });
    auto* guide = new QLineEdit(page);
    guide->setObjectName("EDirGuide");
    form->addRow("Папка проводника", guide);
    // The explorer folder acts at once, without its enclosing double quotes.
    connect(guide, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (filling_)
            return;
        std::string folder = Trim(text.toStdString());
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
            folder = folder.substr(1, folder.size() - 2);
        StudioSettings.DirGuide = folder;
    });
    QCheckBox* video = BoolBox(page, "Включить видео на монитор", &TStudioSettings::EnableVideo);
    // The range follows the screens present when the page is built, and is at least 1 even if none
    // is reported. Monitors are shown from 1 and stored from 0.
    QSpinBox* monitor = Spin(page, 1, std::max(1, static_cast<int>(QGuiApplication::screens().size())));
    monitor->setObjectName("SEVideoMonitor");
    Bindings.push_back({monitor, [](const TStudioSettings& s) { return s.VideoMonitor + 1; },
                        [](TStudioSettings& s, int v) { s.VideoMonitor = static_cast<uint8_t>(v - 1); }});
    QGroupBox* look = RadioGroup(page, " Вид видеоокна ", {"Полный экран", "Без заголовка", "С заголовком"});
    look->setObjectName("RGVideoMode");
    Bindings.push_back({look, [](const TStudioSettings& s) { return int(s.VideoMode); },
                        [](TStudioSettings& s, int v) { s.VideoMode = static_cast<uint8_t>(v); }});
    auto* place = new QGroupBox(" Положение на экране ", page);
    place->setObjectName("GBVideoPlace");
    auto* placeForm = new QFormLayout(place);
    using Place = int32_t TStudioSettings::*;
    // Position may start at 0, but width and height start at 10, so the video window cannot be
    // given a size of nothing.
    for (const auto& [caption, field, low] : std::initializer_list<std::tuple<const char*, Place, int>>{
             {"X", &TStudioSettings::VideoW_X, 0}, {"Y", &TStudioSettings::VideoW_Y, 0},
             {"W", &TStudioSettings::VideoW_W, 10}, {"H", &TStudioSettings::VideoW_H, 10}}) {
        QSpinBox* spin = Spin(place, low, 3072);
        Bindings.push_back({spin, [member = field](const TStudioSettings& s) { return s.*member; },
                            [member = field](TStudioSettings& s, int v) { s.*member = v; }});
        placeForm->addRow(caption, spin);
    }
    form->addRow(video);
    form->addRow("Монитор", monitor);
    form->addRow(look);
    form->addRow(place);
    // The monitor and the look only while video is on; the place only for a window without title.
    const auto showVideo = [video, monitor, look, place, form] {
        const bool on = video->isChecked();
        monitor->setVisible(on);
        // The label belongs to the form and not to the spin box, so it is hidden separately.
        if (QWidget* label = form->labelForField(monitor))
            label->setVisible(on);
        look->setVisible(on);
        place->setVisible(on && ControlValue(look) == 1);
    };
    connect(video, &QCheckBox::toggled, this, showVideo);
    // The group box has no signal for a changed choice, so each of its buttons is connected. A
    // change calls the lambda twice, which does no harm because it works from the current state.
    for (QRadioButton* radio : look->findChildren<QRadioButton*>())
        connect(radio, &QRadioButton::toggled, this, showVideo);
    // If video is off in the settings, loading does not toggle the box and no signal comes. The
    // hidden state is therefore set here.
    showVideo();
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    return scroll;
}

// Edits go into Meters, a copy that FullScreenParm takes and StoreScreenParm returns to the
// settings. Closing the dialog without saving therefore drops them, unlike the controls that act
// at once.
QWidget* TF_Setting::BuildMeterGroup(QWidget* parent)
{
    auto* group = new QGroupBox("Индикаторы", parent);
    auto* layout = new QVBoxLayout(group);
    MeterTabs = new TThemedTabBar(false, group);
    for (const char* name : {"Вещание", "Ретрансляция", "Прослушка", "Синхроны", "Микширование"})
        MeterTabs->addTab(name);
    layout->addWidget(MeterTabs);
    auto* boxes = new QHBoxLayout;
    auto* flags = new QVBoxLayout;
    const char* flagNames[] = {"Grayscale", "Vertical", "Smooth", "Hide marks", "Mono"};
    const char* flagObjects[] = {"CBGrayscale", "CBVertical", "CBSmooth", "CBHideMarks", "CBMono"};
    for (size_t i = 0; i < CBMeterFlags.size(); ++i) {
        CBMeterFlags[i] = new QCheckBox(flagNames[i], group);
        CBMeterFlags[i]->setObjectName(flagObjects[i]);
        flags->addWidget(CBMeterFlags[i]);
    }
    auto* ranges = new QGridLayout;
    const char* rangeNames[] = {"-12", "-24", "-36", "-42", "-48", "-60", "-78", "-90"};
    for (size_t i = 0; i < CBMeterRanges.size(); ++i) {
        CBMeterRanges[i] = new QCheckBox(rangeNames[i], group);
        // Fills two columns of four from the top down: entry 5, "-60", goes to row 1 of column 1.
        // The second column holds the ranges that ShowMeter may grey out.
        ranges->addWidget(CBMeterRanges[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
    }
    boxes->addLayout(flags);
    boxes->addLayout(ranges);
    layout->addLayout(boxes);
    for (QCheckBox* box : CBMeterFlags)
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!filling_)
                StoreMeter();
        });
    for (QCheckBox* box : CBMeterRanges)
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!filling_)
                StoreMeter();
        });
    // Nothing has to be saved on leaving a meter, since each tick has already gone through
    // StoreMeter.
    connect(MeterTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!filling_)
            ShowMeter(index);
    });
    return group;
}

// Gathers the ticks of the shown meter, passes them through ApplyMeterRules and shows the outcome
// again, because the rules may have altered what was just ticked.
void TF_Setting::StoreMeter()
{
    if (ShownMeter < 0 || ShownMeter > 4)
        return;
    TIndicatorSetting& meter = Meters[static_cast<size_t>(ShownMeter)];
    // Taken before the mask is rebuilt, as ApplyMeterRules falls back to it when no range is left.
    const uint8_t previousMask = meter.MaskShow;
    TIndicatorSetting typed = meter;
    // The low three bits of LedMode have no box here and are carried over unchanged.
    typed.LedMode = static_cast<uint8_t>(meter.LedMode & 7);
    // The boxes fill bits 3 to 7 in their order: Vertical is 8 << 1 = 16 and Smooth 8 << 2 = 32,
    // so the two together add 48. ApplyMeterRules and ShowMeter test these bits by number, so the
    // order of the boxes is fixed.
    for (size_t i = 0; i < CBMeterFlags.size(); ++i)
        if (CBMeterFlags[i]->isChecked())
            typed.LedMode = static_cast<uint8_t>(typed.LedMode | (8 << i));
    typed.MaskShow = 0;
    for (size_t i = 0; i < CBMeterRanges.size(); ++i)
        if (CBMeterRanges[i]->isChecked())
            typed.MaskShow = static_cast<uint8_t>(typed.MaskShow | (1 << i));
    meter = ApplyMeterRules(ShownMeter, typed, previousMask);
    ShowMeter(ShownMeter);
}

void TF_Setting::ShowMeter(int index)
{
    if (index < 0 || index > 4)
        return;
    ShownMeter = index;
    const TIndicatorSetting meter = Meters[static_cast<size_t>(index)];
    // Setting the boxes sends toggled; without the flag that would run StoreMeter on a half-loaded
    // meter. The earlier value is restored because FullScreenParm calls this in the middle of its
    // own loading.
    const bool filling = filling_;
    filling_ = true;
    for (size_t i = 0; i < CBMeterFlags.size(); ++i)
        CBMeterFlags[i]->setChecked((meter.LedMode >> (3 + i)) & 1);
    // Only the first two meters can be vertical; ApplyMeterRules takes the flag away from the
    // others.
    CBMeterFlags[1]->setEnabled(index < 2);
    // The ranges from "-48" down are open to a horizontal meter or a smooth one. A vertical meter
    // without Smooth may use the first four, in line with the 0x0F mask in ApplyMeterRules.
    const bool deepRanges = !(meter.LedMode & 16) || (meter.LedMode & 32);
    for (size_t i = 0; i < CBMeterRanges.size(); ++i) {
        CBMeterRanges[i]->setChecked((meter.MaskShow >> i) & 1);
        CBMeterRanges[i]->setEnabled(i < 4 || deepRanges);
    }
    filling_ = filling;
}

TF_Setting::~TF_Setting()
{
    dialogOpen = false;
}

// Loads the settings into the controls and ends with the first page, meter and source on view. The
// flag set first stays up until the last line, so that the change signals sent on the way do not
// write half-loaded values back into the settings.
void TF_Setting::FullScreenParm()
{
    filling_ = true;
    const TStudioSettings& s = StudioSettings;
    for (auto& [field, edit] : FolderEdits)
        edit->setText(QString::fromStdString(s.*field));
    CBAirCard->setCurrentText(QString::fromStdString(s.Air_Device));
    CBListenCard->setCurrentText(QString::fromStdString(s.Listen_Device));
    CBUseListen->setChecked(s.Use_Listen);
    // A rate that is not in the list gives -1, which is raised to the first entry, 32000. Saving
    // then stores that rate.
    CBAirRate->setCurrentIndex(std::max(0, CBAirRate->findData(s.A_Bitrate)));
    CBListenRate->setCurrentIndex(std::max(0, CBListenRate->findData(s.L_Bitrate)));
    TBBuffer->setValue(s.Buffer);
    LabBuffer->setText(QString::fromStdString(Format("Буфер плеера (%2.1f)", {s.Buffer / 2.0})));
    // The stored password is never shown: the field is for a new one.
    EPassword->clear();
    CBNoPassword->setChecked(false);
    // Removing the password can be chosen only while one is set.
    CBNoPassword->setEnabled(PasswordIsSet(s.Access));
    CBLogFile->setChecked(s.LogFile);
    CBAutorun->setChecked(IsAutorun());
    CBDisableHotKeys->setChecked(s.DisableHotKeys);
    CBDisableEffectKeys->setChecked(s.DisableEffectKeys);
    // A negative delay greys the box out and shows 10 as a mere placeholder. StoreScreenParm skips
    // a disabled box, so the negative value survives a save.
    SEDelaySelect->setEnabled(s.DelaySelect >= 0);
    SEDelaySelect->setValue(s.DelaySelect >= 0 ? s.DelaySelect : 10);
    RBScreenMode[static_cast<size_t>(std::clamp(s.ScreenMode, 0, 2))]->setChecked(true);
    CBTheme->clear();
    for (const std::string& name : ListColorThemes())
        CBTheme->addItem(QString::fromStdString(name));
    CBTheme->setCurrentIndex(CBTheme->findText(QString::fromStdString(s.ColorTheme)));
    // Loads the bound controls in one pass. The signal is sent by hand because Qt stays silent
    // when the value is unchanged, and the text beside the slider would remain empty. The handlers
    // run with filling_ set, so they write their labels and leave the settings alone.
    for (const Binding& binding : Bindings) {
        SetControlValue(binding.control, binding.get(s));
        // A slider left at its value says nothing: its label is written all the same.
        if (auto* slider = qobject_cast<QSlider*>(binding.control))
            Q_EMIT slider->valueChanged(slider->value());
    }
    // SetControlValue has already chosen the first entry for such a value; this makes the setting
    // agree with what is shown.
    if (s.Delete_Jingle < 0 || s.Delete_Jingle > 2)
        StudioSettings.Delete_Jingle = 0;
    // Rounds to the nearest half decibel: 1.5 becomes position 3, while -2.3 gives -4.6, position
    // -5 and so -2.5 dB. The label is made from the slider and shows the value after rounding and
    // limiting.
    TBAmplifier->setValue(static_cast<int>(std::lround(s.A_Amlifier * 2)));
    LabAmplifier->setText(QString::fromStdString(AmplifierText(TBAmplifier->value() / 2.0)));
    LabRecognize->setText(QString::fromStdString(RecognizeText(TBRecognize->value())));
    ChooseName(CBDSTMode, s.DSTMode);
    ChooseName(CBMicMode, s.MicMode);
    // 3599 seconds is 59:59, the largest time the field accepts. Longer delays are cut to it.
    TEHoldAdv->setTime(QTime(0, 0).addSecs(std::min<int>(s.DelayHoldAdv, 3599)));
    TEHoldInfo->setTime(QTime(0, 0).addSecs(std::min<int>(s.DelayHoldInfo, 3599)));
    EPlugins->setText(QString::fromStdString(s.Plugins));
    ViewPlugIns();
    for (size_t i = 0; i < CBAddCuts.size(); ++i)
        CBAddCuts[i]->setChecked(s.AddCuts & AddCutBits[i]);
    CBLanguage->clear();
    if (Lang) {
        std::vector<std::string> names;
        Lang->GetLanguageNames(names);
        for (const std::string& name : names)
            CBLanguage->addItem(QString::fromStdString(name));
        CBLanguage->setCurrentIndex(std::max(0, Lang->IndexOfLanguage(StudioLanguage)));
    }
    // The length in seconds is divided down to ten-second steps and kept within the slider: 95
    // becomes position 9, which a save turns into 90.
    TBRunStr->setValue(std::clamp(Size_RunStr / 10, 1, 180));
    LabRunStr->setText(QString::fromStdString(RunStrText(TBRunStr->value())));
    findChild<QDoubleSpinBox*>("SEMixHour")->setValue(s.MixHour);
    findChild<QLineEdit*>("EDirGuide")->setText(QString::fromStdString(s.DirGuide));
    // The copy must be in place before ShowMeter reads it. The tab handlers do nothing while
    // filling_ is set, so the meter and the source are loaded by direct calls below.
    Meters = s.Indicators;
    MeterTabs->setCurrentIndex(0);
    ShowMeter(0);
    SourceTabs->setCurrentIndex(0);
    ShownSource = 0;
    Full_TabSources();
    Pages->setCurrentIndex(0);
    filling_ = false;
}

// Copies the controls into StudioSettings in memory; saving is left to SaveClick. Folders and
// sound cards are checked first, and a false return stops the save with the dialog still open.
bool TF_Setting::StoreScreenParm()
{
    TStudioSettings& s = StudioSettings;
    for (const FolderRow& row : FolderRows) {
        QLineEdit* edit = nullptr;
        // The field is found by the setting it belongs to and not by position. The constructor
        // makes one for each row of FolderRows, so the search succeeds and edit is not null below.
        for (auto& [field, folderEdit] : FolderEdits)
            if (field == row.field)
                edit = folderEdit;
        const std::string folder = ExcludeBackslash(Trim(edit->text().toStdString()));
        const std::string name = Lang ? Lang->GetConst(std::string("Folder.") + row.key, row.caption) : row.caption;
        if (!EnsureFolder(name, folder))
            return false;
        s.*row.field = folder;
    }
    // Unlike the folders above, this one may stay empty, and the result of providing it does not
    // hold up the save.
    s.Emergency = Trim(FolderEdits.back().second->text().toStdString());
    if (!s.Emergency.empty())
        EnsureFolder("Роликов ЧП", s.Emergency);

    const std::string air = Trim(CBAirCard->currentText().toStdString());
    if (air.empty()) {
        ShowSettingMessage("AirCard", mtError, mbOKOnly, {});
        return false;
    }
    s.Air_Device = air;
    s.Use_Listen = CBUseListen->isChecked();
    std::string listen = Trim(CBListenCard->currentText().toStdString());
    // A separate listening card without a name is put to the user as a question. Yes switches the
    // separate card off and goes on; No returns to the dialog.
    if (s.Use_Listen && listen.empty()) {
        TModalResult answer = mrNo;
        ShowSettingMessage("ListCard", mtConfirmation, mbYesNo, {}, &answer);
        if (answer != mrYes)
            return false;
        s.Use_Listen = false;
    }
    // Without a separate card listening goes to the on-air device, whatever the listening list
    // shows.
    s.Listen_Device = s.Use_Listen ? listen : air;
    s.A_Bitrate = CBAirRate->currentData().toInt();
    s.L_Bitrate = CBListenRate->currentData().toInt();
    s.Buffer = static_cast<uint8_t>(TBBuffer->value());
    s.LogFile = CBLogFile->isChecked();
    s.DisableHotKeys = CBDisableHotKeys->isChecked();
    s.DisableEffectKeys = CBDisableEffectKeys->isChecked();
    for (size_t i = 0; i < RBScreenMode.size(); ++i)
        if (RBScreenMode[i]->isChecked())
            s.ScreenMode = static_cast<int32_t>(i);
    // Has to be read before the loop, which overwrites Use_Retrans along with the other bound
    // settings.
    const bool relayWas = s.Use_Retrans;
    for (const Binding& binding : Bindings)
        binding.set(s, ControlValue(binding.control));
    // The relay frame stops, or starts again, when the relay was switched.
    if (s.Use_Retrans != relayWas && RelayLink.ChangeRetrans)
        RelayLink.ChangeRetrans();
    s.DSTMode = CBDSTMode->currentText().toStdString();
    s.MicMode = CBMicMode->currentText().toStdString();
    Save_TabSources();
    // Rebuilt from zero, so an unticked box clears its bit.
    s.AddCuts = 0;
    for (size_t i = 0; i < CBAddCuts.size(); ++i)
        if (CBAddCuts[i]->isChecked())
            s.AddCuts |= AddCutBits[i];
    s.A_Amlifier = TBAmplifier->value() / 2.0;
    // The seconds since midnight equal the minutes and seconds entered: 02:30 gives 150. The limit
    // of 59:59 keeps the result well inside 16 bits.
    s.DelayHoldAdv = static_cast<uint16_t>(QTime(0, 0).secsTo(TEHoldAdv->time()));
    s.DelayHoldInfo = static_cast<uint16_t>(QTime(0, 0).secsTo(TEHoldInfo->time()));
    s.MixHour = findChild<QDoubleSpinBox*>("SEMixHour")->value();
    Size_RunStr = TBRunStr->value() * 10;
    // No selected theme, for instance after it vanished from the list, is stored as "Default".
    s.ColorTheme = CBTheme->currentIndex() < 0 ? "Default" : CBTheme->currentText().toStdString();
    // The tick for no password wins over typed text. An empty field without the tick leaves the
    // present password as it is, in keeping with the hint shown in the field.
    if (CBNoPassword->isChecked())
        SetSettingsPassword("");
    else if (!EPassword->text().isEmpty())
        SetSettingsPassword(EPassword->text().toStdString());
    // The delay has its own saving call, made only when the number has changed.
    if (SEDelaySelect->isEnabled() && SEDelaySelect->value() != s.DelaySelect) {
        s.DelaySelect = static_cast<int16_t>(SEDelaySelect->value());
        SaveDelaySelect();
    }
    s.Indicators = Meters;
    return true;
}

// Runs in a fixed order: take back the source on view, check the sources, store the controls,
// save, apply to the players, close. A failure on the way returns early and leaves the dialog open
// for correction.
void TF_Setting::SaveClick()
{
    Save_TabSources();
    // The source in use and the relay switch are read from the controls, because the bindings are
    // not stored until StoreScreenParm; the four sources are already in the settings by now.
    const TSourceCheck check = CheckRelaySources(StudioSettings.Sources,
                                                 findChild<QSpinBox*>("SEDefaultSource")->value(),
                                                 CBUseRetrans->isChecked());
    if (!check.name.empty()) {
        if (check.args.size() == 2)
            ShowSettingMessage(check.name.c_str(), mtError, mbOKOnly, {check.args[0], check.args[1]});
        else if (check.args.size() == 1)
            ShowSettingMessage(check.name.c_str(), mtError, mbOKOnly, {check.args[0]});
        else
            ShowSettingMessage(check.name.c_str(), mtError, mbOKOnly, {});
        return;
    }
    if (!StoreScreenParm())
        return;
    // The players are given the new settings only after both saves went through without an
    // exception.
    try {
        SaveLanguageSetting();
        SaveStudioSettings();
        ApplyPlayerSettings();
    } catch (const std::exception& failure) {
        MessageDialogRequest request;
        request.type = mtError;
        request.text = "Настройки не сохранены: " + FailureText(failure);
        Dialogs().MessageDialog(request);
        return;
    }
    done(mrOk);
}

// Asks for the password when one is set, makes sure the players exist and runs the dialog to its
// end. A wrong or cancelled entry returns before the dialog is built.
void ShowStudioSettings()
{
    Delay(100);
    if (PasswordIsSet(StudioSettings.Access)) {
        std::string replacement;
        if (!AskPassword(StudioSettings.Access, "изменений настроек", &replacement))
            return;
        // The password question can also hand back a new value for the stored one; it is kept and
        // saved right away, whether or not the dialog is saved later.
        if (!replacement.empty()) {
            StudioSettings.Access = replacement;
            SaveStudioSettings();
        }
    }
    ProcessMessages();
    // The device lists come from the players: opened during start-up, before the players
    // exist, the dialog makes them.
    if (!StudioPlayers[AirPlayer] || !StudioPlayers[ListenPlayer])
        CreateStudioPlayers();
    // Lives on the stack for the modal run, so leaving the function destroys it and
    // SettingsDialogOpen turns false again. FullScreenParm must come between construction and
    // showing.
    TF_Setting dialog;
    dialog.FullScreenParm();
    Dialogs().RunModal(dialog);
}

bool SettingsDialogOpen()
{
    return dialogOpen;
}
