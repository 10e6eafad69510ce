/*
 * Lets the user choose how a media plan is written out and hands the choice back as
 * TMediaPlanOutOptions. The constructor presets the controls from the stored settings, BtnOkClick
 * stores them again, and ShowMediaPlanView reads Options() once the dialog has closed with mrOk.
 * The radio groups work by button id, so the order of the captions fixes the numbers that are both
 * stored and returned.
 */
#include "office/mediaplan/FMediaVid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"

namespace {

// An id with no button, such as 4 in a group of four numbered 0 to 3, changes nothing. With no
// button checked, checkedId() gives -1.
void Select(QButtonGroup& group, int id)
{
    if (QAbstractButton* button = group.button(id))
        button->setChecked(true);
}

}  // namespace

TFr_MediaVid::TFr_MediaVid(bool offerCosts, QWidget* parent)
    : QDialog(parent), offerCosts_(offerCosts)
{
    setObjectName("Fr_MediaVid");
    setWindowTitle(QString::fromUtf8("Вид медиаплана"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group("Вид выводимого медиаплана", RgMode,
                            {"Полный медиаплан", "Убирать пустые дни", "Убирать пустые времена",
                             "Убирать и дни и времена"}));
    layout->addWidget(Group("Формат времени роликов в медиаплане", RGFTime,
                            {"Часы:Минуты:Секунды", "Минуты:Секунды", "Секунды"}));
    layout->addWidget(
        Group("Вывод медиаплана", RGTypeOf, {"Как медиаплан", "Как эфирная справка"}));
    CBCalcSize = new QCheckBox(QString::fromUtf8("Расчётное время роликов"), this);
    CBCash = new QCheckBox(QString::fromUtf8("Включить стоимость выходов роликов"), this);
    CBCash->setVisible(offerCosts);
    layout->addWidget(CBCalcSize);
    layout->addWidget(CBCash);
    BtnOk = new QPushButton(QString::fromUtf8("Выполнить"), this);
    BtnOk->setObjectName("BtnOk");
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    BtnCancel->setObjectName("BtnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    const TMediaPlanOutSettings s = ReadMediaPlanOutSettings();
    Select(*RgMode, s.ModeOutPlan);
    Select(*RGFTime, s.FormatOut);
    // The kind of output is not among the stored settings, so it starts from mkMediaPlan each time
    // the window opens.
    Select(*RGTypeOf, mkMediaPlan);
    CBCalcSize->setChecked(s.CalcSize);
    CBCash->setChecked(s.ShowCash);

    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Builds a titled box of radio buttons and returns it for the layout, while the new button group
// comes back through the buttons reference. The box owns both, so they live as long as the dialog.
QGroupBox* TFr_MediaVid::Group(const char* caption, QButtonGroup*& buttons,
                               std::initializer_list<const char*> items)
{
    auto* box = new QGroupBox(QString::fromUtf8(caption), this);
    auto* layout = new QVBoxLayout(box);
    buttons = new QButtonGroup(box);
    int id = 0;
    for (const char* item : items) {
        auto* radio = new QRadioButton(QString::fromUtf8(item), box);
        // Ids count from 0 in caption order: "Секунды", third in its group, is 2. Reordering
        // captions would change the meaning of settings already stored.
        buttons->addButton(radio, id++);
        layout->addWidget(radio);
    }
    return box;
}

TMediaPlanOutOptions TFr_MediaVid::Options() const
{
    TMediaPlanOutOptions o;
    o.Empty = RgMode->checkedId();
    o.TimeFormat = RGFTime->checkedId();
    o.Kind = RGTypeOf->checkedId();
    o.CalcSize = CBCalcSize->isChecked();
    // Tests offerCosts_ rather than the box's visibility, because this is also called after the
    // window has closed, when its controls are no longer visible.
    o.WithCosts = offerCosts_ && CBCash->isChecked();
    return o;
}

void TFr_MediaVid::BtnOkClick()
{
    // The cost box is stored even while it is hidden, so the choice survives a view without costs.
    WriteMediaPlanOutSettings(
        {RgMode->checkedId(), RGFTime->checkedId(), CBCalcSize->isChecked(), CBCash->isChecked()});
    done(mrOk);
}

bool ShowMediaPlanView(bool offerCosts, TMediaPlanOutOptions& options)
{
    TFr_MediaVid form(offerCosts);
    // On any result but mrOk the caller's options stay untouched.
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    options = form.Options();
    return true;
}
