#include <string>
#include <vector>

#include "office/advertising/AdvMain.h"
#include "office/advertising/FChkForm.h"
#include "office/advertising/F_Exclusion.h"
#include "office/advertising/Fr_AdvAddShape.h"
#include "office/archive/FArhiv.h"
#include "office/archive/Fr_Change.h"
#include "office/assembly/Fr_EditDay.h"
#include "office/dayedit/Fr_Plist.h"
#include "office/library/FOrgPlist.h"
#include "office/library/FormQuery.h"
#include "office/library/FrOrgCommands.h"
#include "office/library/Fr_UpdateBase.h"
#include "office/library/SongAttributes.h"
#include "office/library/SongDefaultMix.h"
#include "office/mediaplan/FAdvMediaSet.h"
#include "office/mediaplan/Fr_AMediaPlan.h"
#include "office/mediaplan/MoneySettings.h"
#include "office/minilists/FJingle.h"
#include "office/minilists/InfoBlocksWindow.h"
#include "office/mixing/DefaultMix.h"
#include "office/mixing/FSetAutoGlean.h"
#include "office/mixing/GroupSetMix.h"
#include "office/mixing/SetMix.h"
#include "office/reports/ZMReport.h"
#include "office/rotation/F_DayPartWindow.h"
#include "office/rotation/F_EditRotateWindow.h"
#include "office/rotation/Fr_History.h"
#include "office/rotation/UseNetBroad.h"
#include "office/shell/AddShapeEditing.h"
#include "office/shell/FPresent.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/Zelmora.h"
#include "office/shell/ZelmoraStart.h"
#include "office/texts/FTextForm.h"
#include "platform/rtl/LongRunHeap.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/WindowPlace.h"
#include "shared/ErrorReport.h"
#include "shared/ProgramKind.h"
#include "shared/TakenBackSaves.h"

int main(int argc, char** argv)
{
    // An office is left open for weeks, generating and accepting a day each day.
    PrepareHeapForLongRun();
    SetProgramKind(TProgramKind::Office);
    TGuardedApplication app(argc, argv);
    // An error that leaves a button, menu, timer or dialog is reported and the office goes
    // on: what was typed in its windows stays.
    TErrorReport errorReport("ZMOffice", &app);
    // A save cut off part-way (a killed office or workplace) is taken back when a table of it
    // is next opened, by the start check at the latest; the report says so.
    const TTakenBackSavesReport takenBackSaves;
    TWindowPlaces windowPlaces;
    SetVersionInfo({ZM_VERSION_MAJOR, ZM_VERSION_MINOR, ZM_VERSION_RELEASE, ZM_VERSION_BUILD});
    ApplicationTitle = "Zelmora Office";
    SetDefaultMixEditor(ShowDefaultMixSettings);
    SetDefaultMixSource(StoredDefaultMix);
    SetWorkbenchPanel(
        {[](QWidget* parent) -> QWidget* {
             return AddAssemblyDayPage(CreateWorkbenchPanel(parent));
         },
         [](QWidget* panel) { return CloseWorkbenchPanel(*static_cast<TPListFrame*>(panel)); },
         [](QWidget* panel, std::function<void(bool)> setFullView) {
             static_cast<TPListFrame*>(panel)->SetFullViewMode = [setFullView](int mode) {
                 setFullView(mode == 1);
             };
         }});
    SetLibraryPage(lpERotate, {"Редактор ротации", [](QWidget* parent) -> QWidget* { return new TFr_EditRotate(parent); },
                               [](QWidget* frame) { static_cast<TFr_EditRotate*>(frame)->Init(); }});
    SetDayPartEditor(ShowDayPartEditor);
    AddShapeEditor = ShowAddShapeEditor;
    SetSongHistoryViewer(ShowSongHistory);
    SetLibraryMixTools({[](int kind) { return ShowGroupSetMix(kind); },
                        [](TMediaFileRec& item) {
                            const TGroupMixChange change = ApplyGroupMixToFile(item);
                            return TGroupSoundChange{change.Mix, change.Level};
                        },
                        [](TMediaFileRec& item, bool waveform, bool autoMixPanel) {
                            return EditMixModal(item, waveform, autoMixPanel,
                                                &CreateSharedPlayer());
                        },
                        [](int kind, TMixShape& shape) { return ShowAutoGleanTemplate(kind, shape); }});
    SetLauncherWindow(lbOrg, ShowLibraryWindow);
    SetLauncherWindow(lbNet, ShowClockManager);
    SetLauncherWindow(lbUpdateBase, AskAndShowMediaTableCheck);
    SetLauncherWindow(lbReport, ShowReportWindow);
    SetLauncherWindow(lbAds, ShowAdvManager);
    SetMediaPlanPageMaker([](TAdvCatalogue& lists, QWidget* parent) -> QWidget* {
        return new TFr_AMediaPlan(lists, parent);
    });
    SetTariffPageMaker(
        [](TAdvCatalogue&, QWidget* parent) -> QWidget* { return new TAdvMediaSet(parent); });
    SetMediaPlanOrderOpener([](QWidget* page, TAdvOrderRec& order) {
        if (auto* mediaPlan = qobject_cast<TFr_AMediaPlan*>(page))
            mediaPlan->SelectOrder(&order);
    });
    SetLauncherWindow(lbExclusion, ShowExclusionEditor);
    SetLauncherWindow(lbChk, ShowDetectorSetup);
    SetLauncherWindow(lbArh, ShowArchiveWindow);
    SetLauncherWindow(lbChange, ShowExchangeWindow);
    SetLauncherWindow(lbText, ShowTextManager);
    SetLauncherWindow(lbBlock, ShowInfoBlocks);
    SetLauncherWindow(lbEffects, ShowEffects);
    // A change of the exchange rate that a killed office left half done is finished or undone
    // before anything bills by the prices.
    SetStartSettlement(SettleAndTellPendingRateChange);
    SetStartMediaCheck([] {
        if (IsUpdateAutoRun())
            ShowMediaTableCheck();
    });

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    // The launcher is the main window and frees itself when it closes; closing it ends the
    // program. It stays hidden while its start sequence has not begun.
    auto* launcher = new TZMOffice_Main(arguments);
    // The reminders, the forced archive and the command line's archive switches archive
    // through the archive window; the start's archive check runs only after this.
    launcher->ArchiveBases = ArchiveTablesNow;
    QObject::connect(launcher, &QObject::destroyed, &app, &QCoreApplication::quit);
    CreateFormQuery();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        if (TFormQuery* form = FormQuery())
            form->close();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, CloseClockManager);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, CloseReportWindow);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, CloseAdvManager);
    app.setQuitOnLastWindowClosed(false);
    const int status = app.exec();
    return ProgramFailed() ? ExitFailure : status;
}
