#pragma once

// The window of the advertising day text export over the open media plan.

#include "office/mediaplan/AdvExpTxtPG.h"
#include "office/minilists/ExpTxtPGForm.h"

class TFAdvExpTxtPGForm : public TExpTxtPGForm {
    Q_OBJECT
public:
    explicit TFAdvExpTxtPGForm(const TAdvMediaPlan& plan, QWidget* parent = nullptr);

    TAdvTextExport Export;

protected:
    bool SetPeriod(TDateTime dateStart, TDateTime dateEnd) override;
    bool Execute(const TExpTxtPGSettings& settings, const TExpTxtPGPrompts& prompts) override;
};

// Opens the export over the plan's loaded period; a plan without blocks has nothing to write.
void ShowAdvTextExport(const TAdvMediaPlan& plan);
