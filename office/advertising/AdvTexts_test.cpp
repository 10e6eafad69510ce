/*
 * Checks the captions of the advertising manager and of the order-end window against one table,
 * twice: with a language file that holds the table's keys and with one that lacks them. The
 * fixture writes that file into the station's folder and loads it into the global Lang before a
 * window is built. The test then opens both windows, reads the captions through the table's
 * getters and compares them with the translated or the built-in text. The fixture takes the shared
 * state down in a fixed order afterwards.
 */
#include "office/advertising/AdvTexts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <fstream>
#include <functional>
#include <memory>

#include "office/advertising/AdvMain.h"
#include "office/advertising/AdvTestStation.h"
#include "office/advertising/FAdvClient.h"
#include "office/advertising/FEndOrder.h"
#include "office/shell/OfficeSettings.h"
#include "platform/ui/Grids.h"
#include "shared/ZMSetIni.h"

namespace {

// The windows whose captions come from their language sections.
struct Windows {
    // References only: the test owns the order-end window, and the manager is opened and closed
    // through its own functions.
    TFAdvMain& main;
    TFrEndOrder& endOrders;
};

// One caption: the section and key it is read from, where the window shows it and the
// built-in text shown when the language file lacks the key.
struct CaptionCase {
    const char* section;
    const char* key;
    // Run against the windows only once they exist, so the table itself can be static data.
    std::function<QString(Windows&)> shown;
    const char* builtIn;
};

// Grid and list keys count from 1 while the controls count from 0: "SGFinish.6.1" is Cells(5, 0)
// and "CBRemind.2" is itemText(1). The tab rows also pin the tab order, so moving a tab breaks its
// row here.
const CaptionCase Captions[] = {
    {"FAdvMain", "Caption", [](Windows& w) { return w.main.windowTitle(); }, "Менеджер рекламы"},
    {"FAdvMain", "TabNet", [](Windows& w) { return w.main.PC->tabText(0); }, "Рекламная сетка"},
    {"FAdvMain", "TabClient", [](Windows& w) { return w.main.PC->tabText(1); },
     "Работа с клиентами"},
    {"FAdvMain", "TabSetMedia", [](Windows& w) { return w.main.PC->tabText(2); },
     "Расценки рекламы"},
    {"FAdvMain", "TabAgent", [](Windows& w) { return w.main.PC->tabText(3); }, "Агенты"},
    {"FAdvMain", "TabClear", [](Windows& w) { return w.main.PC->tabText(4); }, "Очистка"},
    {"F_AdvClient", "SGClient.1.1",
     [](Windows& w) { return QString::fromStdString(w.main.F_AdvClient->SGClient->Cells(0, 0)); },
     "Клиенты"},
    {"F_AdvClient", "SGClient.2.1",
     [](Windows& w) { return QString::fromStdString(w.main.F_AdvClient->SGClient->Cells(1, 0)); },
     "Заказ"},
    {"F_AdvClient", "CBModeShow.2",
     [](Windows& w) { return w.main.F_AdvClient->CBModeShow->itemText(1); }, "Активные клиенты"},
    {"F_AdvClient", "CBHide", [](Windows& w) { return w.main.F_AdvClient->CBHide->text(); },
     "Спрятать с \"_\""},
    {"F_AdvClient", "EFND.Hint", [](Windows& w) { return w.main.F_AdvClient->EFND->toolTip(); },
     "Строка поиска"},
    {"F_AdvClient", "SBDelClient.Hint",
     [](Windows& w) { return w.main.F_AdvClient->SBDelClient->toolTip(); }, "Удалить клиента"},
    {"F_AdvClient", "TabOrder", [](Windows& w) { return w.main.F_AdvClient->PC->tabText(1); },
     "Заказы (медиапланы)"},
    {"FrEndOrder", "Caption", [](Windows& w) { return w.endOrders.windowTitle(); },
     "Информация об окончании заказов"},
    {"FrEndOrder", "TabActive", [](Windows& w) { return w.endOrders.PC->tabText(1); },
     "Активные заказы"},
    {"FrEndOrder", "SGFinish.6.1",
     [](Windows& w) { return QString::fromStdString(w.endOrders.SGFinish->Cells(5, 0)); },
     "Напомнить"},
    {"FrEndOrder", "CBRemind.2", [](Windows& w) { return w.endOrders.CBRemind->itemText(1); },
     "По окончанию"},
    {"FrEndOrder", "CBRemind.3", [](Windows& w) { return w.endOrders.CBRemind->itemText(2); },
     "Завтра"},
    {"FrEndOrder", "SBClear", [](Windows& w) { return w.endOrders.SBClear->text(); },
     "Забыть о завершенных"},
    {"FrEndOrder", "SBClear.Hint", [](Windows& w) { return w.endOrders.SBClear->toolTip(); },
     "Сохранить и забыть о завершенных"},
};

// The text a fixture language file gives a key of a section.
std::string Translated(const CaptionCase& c)
{
    // For example "tr FrEndOrder Caption". Section and key are both in the text, so a caption read
    // from the same key of another section does not pass.
    return std::string("tr ") + c.section + " " + c.key;
}

// A station with the office's language file in its program folder: with every key of the
// table, or with none of them (an older language file).
class AdvTextsTest : public ::testing::TestWithParam<bool> {
protected:
    AdvTextsTest()
    {
        // The station is a member, so its folder already exists when the constructor's body runs.
        std::ofstream file(station.home.path() / "ZMOffice.Russian.lng");
        file << "[Constants]\nLanguage=Russian\n";
        if (GetParam()) {
            // The table is scanned once per section, so each header is written once with its keys
            // below it. A row added for a further section needs that section in this list too, or
            // its text never reaches the file.
            for (const char* section : {"FAdvMain", "F_AdvClient", "FrEndOrder"}) {
                file << "[" << section << "]\n";
                for (const CaptionCase& c : Captions)
                    if (std::string(c.section) == section)
                        file << c.key << "=" << Translated(c) << "\n";
            }
        }
        // Closing flushes the text to disk before the language object reads it two lines below.
        file.close();
        // The constructor and LoadFile get the two halves of the file name written above.
        Lang = std::make_unique<TLanguage>("ZMOffice.");
        Lang->LoadFile("Russian.lng");
        ZMIni.IniFileName = (station.home.path() / "station.ini").string();
        OfficeSettings.Advertisting = station.AdvFolder();
    }
    ~AdvTextsTest() override
    {
        // The manager goes first, while Lang and the station's folder still exist; the station, a
        // member, is destroyed after this body.
        CloseAdvManager();
        ZMIni.IniFileName.clear();
        Lang.reset();
    }

    AdvTestStation station;
};

TEST_P(AdvTextsTest, CaptionsComeFromTheSectionsElseTheBuiltInTexts)
{
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today(), "", 0);
    ShowAdvManager();
    // Takes its lists from the open manager, so ShowAdvManager must come before it. Being local,
    // it is gone before the fixture closes the manager.
    TFrEndOrder endOrders(AdvManagerWindow()->Lists(), {}, {});
    Windows windows{*AdvManagerWindow(), endOrders};
    // EXPECT lets the loop go on after a mismatch, so one run reports all wrong captions, each
    // with its section and key.
    for (const CaptionCase& c : Captions)
        EXPECT_EQ(c.shown(windows).toStdString(), GetParam() ? Translated(c) : c.builtIn)
            << c.section << " " << c.key;
    // Fatal on failure, because the next check reads the first order's row, which exists only if
    // the list has an order.
    ASSERT_TRUE(endOrders.ReadOrderList()) << "the order ends today and reminds at its end";
    // Row 0 holds the headings, so row 1 is the order. Comparing with the box's own item, after a
    // leading blank, lets the check hold for the translated and the built-in texts alike.
    EXPECT_EQ(endOrders.SGFinish->Cells(5, 1), " " + endOrders.CBRemind->itemText(1).toStdString())
        << "the reminder choice reads as the pick list's item";
}

// The parameter is what GetParam returns: true writes the sections, false leaves only [Constants].
INSTANTIATE_TEST_SUITE_P(LanguageFile, AdvTextsTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithSections" : "Without"; });

}  // namespace
