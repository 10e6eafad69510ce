#include "office/mediaplan/FAdvMediaSet.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shared/station/DataBase.h"

TAdvMediaSet::TAdvMediaSet(QWidget* parent) : QWidget(parent)
{
    setObjectName("AdvMediaSet");
    ECurrency = new QLineEdit(this);
    ECurrency->setMaxLength(6);
    ERate = new QDoubleSpinBox(this);
    ERate->setRange(0, 100000);
    ERate->setDecimals(2);
    ERate->setToolTip(QString::fromUtf8("Курс у.е. на текущий день"));
    CBUseRate = new QCheckBox(QString::fromUtf8("Расценки рекламы по курсу у.е."), this);
    UseTAC = new QCheckBox(QString::fromUtf8("НДС (%)"), this);
    ETAC = new QDoubleSpinBox(this);
    ETAC->setRange(1, 99);
    UseTAA = new QCheckBox(QString::fromUtf8("НнР (%)"), this);
    ETAA = new QDoubleSpinBox(this);
    ETAA->setRange(0.001, 99);
    ETAA->setDecimals(3);
    ETAA->setSingleStep(0.1);
    CBWithNDS = new QCheckBox(QString::fromUtf8("Расценки указаны с НДС и ННР"), this);
    SBStore = new QPushButton(QString::fromUtf8("Сохранить значения"), this);
    SBStore->setToolTip(QString::fromUtf8("Записать новые параметры"));

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Денежная единица страны"), ECurrency);
    form->addRow(QString::fromUtf8("Курс 1 у.е. ="), ERate);
    form->addRow(CBUseRate);
    form->addRow(UseTAC, ETAC);
    form->addRow(UseTAA, ETAA);
    form->addRow(CBWithNDS);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(SBStore, 0, Qt::AlignLeft);
    layout->addStretch();

    connect(UseTAC, &QCheckBox::toggled, ETAC, &QWidget::setVisible);
    connect(UseTAA, &QCheckBox::toggled, ETAA, &QWidget::setVisible);
    connect(SBStore, &QPushButton::clicked, this, [this] { SBStoreClick(); });
    ShowSettings(CurrentMoneySettings());
}

void TAdvMediaSet::ShowSettings(const TMoneySettings& settings)
{
    ECurrency->setText(QString::fromStdString(settings.Currency));
    ERate->setValue(settings.Rate);
    CBUseRate->setChecked(settings.UseRate);
    UseTAC->setChecked(settings.TAC != 0);
    ETAC->setValue(settings.TAC);
    ETAC->setVisible(settings.TAC != 0);
    UseTAA->setChecked(settings.TAA != 0);
    ETAA->setValue(settings.TAA);
    ETAA->setVisible(settings.TAA != 0);
    CBWithNDS->setChecked(settings.WithNDS);
}

TMoneySettings TAdvMediaSet::Edited() const
{
    // An unchecked tax box stores a rate of 0: no such tax.
    return {ECurrency->text().toStdString(),
            ERate->value(),
            CBUseRate->isChecked(),
            UseTAC->isChecked() ? ETAC->value() : 0,
            UseTAA->isChecked() ? ETAA->value() : 0,
            CBWithNDS->isChecked()};
}

void TAdvMediaSet::SBStoreClick()
{
    const TMoneyStoreResult result = StoreMoneySettings(Edited());
    if (!result.Problem.empty()) {
        DataBaseMessage(result.Problem, mtError, mbOKOnly);
        return;
    }
    if (!result.Note.empty())
        DataBaseMessage(result.Note, mtInformation, mbOKOnly);
    ShowSettings(CurrentMoneySettings());
}
