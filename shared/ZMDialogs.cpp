/*
 * Shows a message box that answers with a default result once its time has run out.
 * ZMMessageDlgTimed fills in the fields of a local form, starts the timer, lets Init build icon,
 * title, size and buttons from those fields, and runs the form modally. A button press, the last
 * timer tick and a rejected window all end in done(), which stops the timer before the dialog
 * closes.
 */
#include "shared/ZMDialogs.h"

#include "shared/ZMLanguage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <bit>

namespace {

constexpr int TextLeft = 48;
constexpr int TextTop = 16;
constexpr int BarHeight = 16;
constexpr int ButtonPanelHeight = 41;
constexpr int ButtonWidth = 64;
constexpr int ButtonHeight = 26;
constexpr int ButtonGap = 6;
// The distance between the left edges of neighbouring buttons, which must stay ButtonWidth +
// ButtonGap: 64 + 6 = 70.
constexpr int ButtonPitch = 70;

// Ties a button's bit in the requested set to the result it closes the dialog with and to the key
// of its caption in the language's "Button" section.
struct ButtonSpec {
    TMsgDlgBtn bit;
    TModalResult result;
    const char* key;
};

// The order the buttons are laid out in; there is no Help button.
constexpr ButtonSpec ButtonOrder[] = {
    {mbYes, mrYes, "Yes"},         {mbNo, mrNo, "No"},           {mbOK, mrOk, "Ok"},
    {mbCancel, mrCancel, "Cancel"}, {mbAbort, mrAbort, "Abort"}, {mbRetry, mrRetry, "Retry"},
    {mbIgnore, mrIgnore, "Ignore"}, {mbAll, mrAll, "All"},       {mbNoToAll, mrNoToAll, "NoToAll"},
    {mbYesToAll, mrYesToAll, "YesToAll"},
};

constexpr char ResultProperty[] = "modalResult";

} // namespace

// SText is built on PanC and Pic on PanL, so the fields have to be declared in this order. Qt's
// parent links delete them all with the dialog.
TF_ZMMessageDLG::TF_ZMMessageDLG(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      PanC(new QWidget(this)), SText(new QLabel(PanC)), PanL(new QWidget(PanC)), Pic(new QLabel(PanL)),
      PanBtn(new QWidget(this)), PBar(new QProgressBar(this)), Timer1(new QTimer(this))
{
    setObjectName("F_ZMMessageDLG");
    PanC->setObjectName("PanC");
    SText->setObjectName("SText");
    PanL->setObjectName("PanL");
    Pic->setObjectName("Pic");
    PanBtn->setObjectName("PanBtn");
    PBar->setObjectName("PBar");
    Timer1->setObjectName("Timer1");
    resize(372, 164);
    SText->setAlignment(Qt::AlignCenter);
    SText->move(TextLeft, TextTop);
    Pic->setGeometry(4, TextTop, 32, 32);
    PBar->setTextVisible(false);
    Timer1->setInterval(TimerInterval);
    connect(Timer1, &QTimer::timeout, this, &TF_ZMMessageDLG::Timer1Timer);
}

void TF_ZMMessageDLG::Init()
{
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                   QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
    static const char* const captions[] = {"Warning", "Error", "Information", "Confirm"};
    // A type above 3 has no entry in the two tables, so it gets no icon and leaves the title
    // alone.
    if (DlgType <= 3) {
        Pic->setPixmap(style()->standardIcon(icons[DlgType]).pixmap(32, 32));
        // The title speaks the program's language, as the buttons do.
        const char* key = captions[DlgType];
        setWindowTitle(
            QString::fromStdString(Lang ? Lang->GetSectionText("Dialog", key, key) : key));
    }

    // The label must take the size of its text first, as the dialog is measured from it. A text 60
    // pixels high gives 16 + 60 + 16 + 41 + 8 = 141; one of 30 gives 111 and is raised to 120.
    SText->adjustSize();
    // The text's top margin is counted too, so that a long text never runs under the bar.
    const int height = std::max(120, TextTop + SText->height() + BarHeight + ButtonPanelHeight + 8);
    int width = std::max(200, TextLeft + SText->width() + 24);
    const int n = std::popcount(static_cast<unsigned>(Buttons & 0x7FF));
    width = std::max(width, n * ButtonPitch + 20);
    setFixedSize(width, height);
    PanBtn->setGeometry(0, height - ButtonPanelHeight, width, ButtonPanelHeight);
    PBar->setGeometry(0, height - ButtonPanelHeight - BarHeight, width, BarHeight);
    PanC->setGeometry(0, 0, width, height - ButtonPanelHeight - BarHeight);
    PanL->setGeometry(0, 0, 40, PanC->height());

    // Each button's place in the fixed order; the default button is made first so that it
    // comes first in the tab order (and has the focus), the others follow.
    struct Placed {
        const ButtonSpec* spec;
        int x;
    };
    std::vector<Placed> placed;
    // Centres the row by whole pitches: one button in a width of 200 starts at (200 - 70) / 2 =
    // 65.
    int x = (width - n * ButtonPitch) / 2;
    for (const ButtonSpec& spec : ButtonOrder) {
        if (!(Buttons & ButtonBit(spec.bit)))
            continue;
        placed.push_back({&spec, x});
        x += ButtonWidth + ButtonGap;
    }
    // The positions are already fixed, so this changes only the order of creation. With Yes and No
    // and mrNo as the default, No is made first but still stands on the right. If no button has
    // the default result, the order stays as it was.
    std::stable_partition(placed.begin(), placed.end(),
                          [this](const Placed& p) { return p.spec->result == DefaultResult; });
    for (const Placed& p : placed) {
        const std::string caption = Lang ? Lang->GetSectionText("Button", p.spec->key, StandardButtonCaption(p.spec->bit))
                                         : std::string(StandardButtonCaption(p.spec->bit));
        // CreateButton moves the position it is given, so it gets a copy and the stored one is
        // left alone.
        int at = p.x;
        QPushButton* button = CreateButton(QString::fromStdString(caption), p.spec->result, at);
        if (p.spec->result == DefaultResult) {
            button->setDefault(true);
            button->setFocus();
        }
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QPushButton* TF_ZMMessageDLG::CreateButton(const QString& caption, TModalResult result, int& x)
{
    auto* button = new QPushButton(caption, PanBtn);
    button->setGeometry(x, 8, ButtonWidth, ButtonHeight);
    button->setProperty(ResultProperty, result);
    // An auto-default button would take over the Enter key when it gets the focus; without it
    // Enter stays with the button marked as default.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &TF_ZMMessageDLG::ButtonClick);
    x += ButtonWidth + ButtonGap;
    return button;
}

void TF_ZMMessageDLG::ButtonClick()
{
    if (const QObject* button = sender())
        done(button->property(ResultProperty).toInt());
}

void TF_ZMMessageDLG::Timer1Timer()
{
    ++TickCount;
    // The tick that reaches the maximum closes the dialog instead of moving the bar. With a
    // maximum of 0 the very first tick does so.
    if (TickCount >= PBar->maximum()) {
        done(DefaultResult);
        return;
    }
    PBar->setValue(TickCount);
}

void TF_ZMMessageDLG::reject()
{
    done(DefaultResult);
}

void TF_ZMMessageDLG::done(int result)
{
    // Stopped before closing, so that no later tick can call done() again with the default result.
    FormClose();
    QDialog::done(result);
}

void TF_ZMMessageDLG::FormClose()
{
    Timer1->stop();
}

TModalResult ZMMessageDlgTimed(std::string_view text, uint8_t type, TMsgDlgButtons buttons,
                               TModalResult defaultResult, int seconds)
{
    // Owned here for the one call: the dialog is gone when the answer is returned.
    TF_ZMMessageDLG form;
    form.PBar->setMinimum(0);
    form.PBar->setValue(0);
    // The maximum is the number of ticks: 10 seconds give 10 * 1000 / 100 = 100. Negative seconds
    // count as 0.
    form.PBar->setMaximum(std::max(0, seconds) * 1000 / TF_ZMMessageDLG::TimerInterval);
    form.TickCount = 0;
    form.Timer1->start();
    form.DlgType = type;
    form.DefaultResult = defaultResult;
    form.Buttons = buttons;
    form.SText->setText(MessageDisplayText(text));
    form.Init();
    return Dialogs().RunModal(form);
}
