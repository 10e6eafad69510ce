// The demo station's report templates (scripts/demo/reports): every HTML report type the office
// asks for has its section in HTML.ini, with templates that exist and Russian captions, so that
// no report of the demo falls back to the default with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <QString>

#include "office/reports/ReportTestStation.h"
#include "office/reports/ZMHTML.h"
#include "platform/testing/SourceTree.h"

namespace {

bool HasCyrillic(const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    return std::any_of(shown.begin(), shown.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

TEST(DemoReports, EveryReportTypeTheOfficeAsksForHasItsTemplates)
{
    const char* const types[] = {
        "AllAir",    "AdvOneRoll",    "AdvBlock",     "AdvOrder",        "AdvClient",
        "AllRolls",  "AdvSkipped",    "OneSong",      "OneArtist",       "ParmSong",
        "GroupSong", "BaseSongs",     "UsedSongs",    "UsedSongs_Group", "UsedSongs_Group_UA",
        "PlayList",  "Account",       "PlanBlocks",   "MediaPlan",       "Air_Certificate",
        "Agent",     "MediaPlanList", "MediaPlanTxt", "Report_Beats",
    };
    ReportTestStation station;
    const std::filesystem::path shape = station.Folder("Shape");
    std::filesystem::copy(SourceTreeFolder() / "scripts" / "demo" / "reports", shape,
                          std::filesystem::copy_options::recursive);
    for (const char* type : types) {
        SCOPED_TRACE(type);
        HTMLClear();
        station.dialogs.clear();
        HTMLLoadReport(type);
        EXPECT_TRUE(station.dialogs.asked().empty())
            << station.dialogs.asked().front().message.text;
        ASSERT_FALSE(HTMLTemplates().empty());
        for (const THTMLTemplate& entry : HTMLTemplates()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(
                shape / std::filesystem::path(entry.File).replace_extension(".html")))
                << entry.File;
            EXPECT_TRUE(HasCyrillic(entry.Caption)) << entry.Caption;
        }
    }
    HTMLClear();
}

}  // namespace
