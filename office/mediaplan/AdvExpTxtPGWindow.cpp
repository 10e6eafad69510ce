/*
 * Joins the shared text export window to the advertising export: the overrides hand the chosen
 * period and the typed settings to one TAdvTextExport, built from the open plan and owned by the
 * window.
 */
#include "office/mediaplan/AdvExpTxtPGWindow.h"

#include "platform/ui/Dialogs.h"
#include "shared/station/DataBase.h"

TFAdvExpTxtPGForm::TFAdvExpTxtPGForm(const TAdvMediaPlan& plan, QWidget* parent)
    : TExpTxtPGForm(kAdvertExpTxtPG, "FAdvExpTxtPGForm", parent), Export(plan)
{
    // Export already has the plan's dates here, so the window opens on them.
    Start(Export.DateStart, Export.DateEnd);
}

bool TFAdvExpTxtPGForm::SetPeriod(TDateTime dateStart, TDateTime dateEnd)
{
    Export.DateStart = dateStart;
    Export.DateEnd = dateEnd;
    return Export.CanExecute();
}

bool TFAdvExpTxtPGForm::Execute(const TExpTxtPGSettings& settings, const TExpTxtPGPrompts& prompts)
{
    return Export.Execute(settings, prompts);
}

void ShowAdvTextExport(const TAdvMediaPlan& plan)
{
    if (plan.Plan.Rows.empty()) {
        DataBaseMessage("Медиаплан не загружен: экспортировать нечего.", mtInformation, mbOKOnly);
        return;
    }
    TFAdvExpTxtPGForm window(plan);
    Dialogs().RunModal(window);
}
