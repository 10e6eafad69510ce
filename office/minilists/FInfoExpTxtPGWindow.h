#pragma once

// The window of the minilist text export over an open air-time plan.

#include "office/minilists/ExpTxtPGForm.h"
#include "office/minilists/FInfoExpTxtPG.h"

class TFInfoExpTxtPGForm : public TExpTxtPGForm {
    Q_OBJECT
public:
    TFInfoExpTxtPGForm(const TMediaPlan& plan, TDateTime first, QWidget* parent = nullptr);

    TMinilistTextExport Export;

protected:
    bool SetPeriod(TDateTime dateStart, TDateTime dateEnd) override;
    bool Execute(const TExpTxtPGSettings& settings, const TExpTxtPGPrompts& prompts) override;
};

// Opens the export over the open plan for the days from `first` on.
void ShowMinilistTextExport(const TMediaPlan& plan, TDateTime first);
