/*
 * Joins the shared export form to the minilist export: the dates picked in the form go to Export,
 * which judges them and later writes the files.
 */
#include "office/minilists/FInfoExpTxtPGWindow.h"

#include "platform/ui/Dialogs.h"

TFInfoExpTxtPGForm::TFInfoExpTxtPGForm(const TMediaPlan& plan, TDateTime first, QWidget* parent)
    : TExpTxtPGForm(kMinilistExpTxtPG, "FInfoExpTxtPGForm", parent), Export(plan, first)
{
    // Export's constructor has already set both dates, so the form opens on them.
    Start(Export.DateStart, Export.DateEnd);
}

bool TFInfoExpTxtPGForm::SetPeriod(TDateTime dateStart, TDateTime dateEnd)
{
    Export.DateStart = dateStart;
    Export.DateEnd = dateEnd;
    return Export.CanExecute();
}

bool TFInfoExpTxtPGForm::Execute(const TExpTxtPGSettings& settings,
                                 const TExpTxtPGPrompts& prompts)
{
    return Export.Execute(settings, prompts);
}

void ShowMinilistTextExport(const TMediaPlan& plan, TDateTime first)
{
    TFInfoExpTxtPGForm window(plan, first);
    Dialogs().RunModal(window);
}
