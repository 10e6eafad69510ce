#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <map>

#include "office/rotation/Fr_ChartWindow.h"
#include "office/rotation/Fr_ClipHourWindow.h"
#include "office/rotation/Fr_OpenSaveChart.h"
#include "office/rotation/RotationTestSupport.h"
#include "platform/ui/Grids.h"
#include "shared/ZMSetIni.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 3, 16);

TMediaFileRec Song(const std::string& path)
{
    TMediaFileRec e;
    e.Path = path;
    e.Title = path;
    e.Category = "Pop";
    e.Mix.Length = 180;
    return e;
}
TMediaFileRec HourBreak()
{
    TMediaFileRec e;
    e.Kind = kHourBreak;
    return e;
}

class ChartWindows : public testing::Test {
protected:
    ChartWindows()
    {
        ZMIni.IniFileName = station.home.file("station.ini").string();
        ZMIni.SettingsSection = "Settings";
        CreateTable(GetTablePath(16), 16);
        RotationStation::Exec("DELETE FROM \"" + GetTablePath(16) + "\"");
        TWorkbenchLink& link = WorkbenchLink();
        link.CurrentDate = [] { return kDay; };
        link.ShownHour = [this] { return shown; };
        link.Hours.LoadHour = [this](int hour) { return hours[hour]; };
        link.Hours.RecordHour = [this](int hour, const std::vector<TMediaFileRec>& list) { hours[hour] = list; };
        link.ShowHour = [this](int hour) { shown = hour; };
        link.DayChanged = [this] { ++changes; };
    }
    ~ChartWindows() override
    {
        WorkbenchLink() = {};
        ZMIni.IniFileName.clear();
        ZMIni.SettingsSection.clear();
    }

    RotationStation station;
    std::map<int, std::vector<TMediaFileRec>> hours;
    int shown = 0;
    int changes = 0;
};

TEST_F(ChartWindows, AChartIsPlacedFromItsStartHourAndRefusedPastTheDay)
{
    TF_Chart chart;
    chart.Init();
    chart.ChartSetCurrentDate(kDay);
    chart.Name = "Top";
    chart.Items = {Song("\\A.MP3"), HourBreak(), Song("\\B.MP3")};
    chart.SEClock->setValue(23);
    chart.Show_Chart();
    EXPECT_EQ(chart.SGChart->Cells(1, 2), "Разрыв часа");
    EXPECT_EQ(chart.SGChart->Cells(5, 2), "24");
    chart.TB_ExecuteClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Невозможно расставить плейлист: выход за пределы суток");
    EXPECT_TRUE(hours.empty());

    station.dialogs.clear();
    chart.SEClock->setValue(22);
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrOk);
    chart.TB_ExecuteClick();
    EXPECT_EQ(hours[22].size(), 1u);
    EXPECT_EQ(hours[23][0].Path.str(), "\\B.MP3");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shown, 22);
    // Placing saved the chart under its name.
    EXPECT_EQ(ReadChartItems("Top", kChartGroupType).size(), 3u);
}

TEST_F(ChartWindows, SavingUnderTheNameOfAnotherSetAsksFirst)
{
    WriteChartItems("Morning", kPresetGroupType, {Song("\\A.MP3")});
    std::string name = "Evening";
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TF_OpenSaveChart&>(form);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Сохранить заготовку часа");
        EXPECT_EQ(dialog.SGPreview->Cells(1, 1), "\\A.MP3");
        dialog.EName->setText("MORNING");
        dialog.SBSaveClick();  // asked, answered no: the dialog stays
        EXPECT_EQ(dialog.result(), 0);
        dialog.EName->setText("  Night ");
        dialog.SBSaveClick();
        return static_cast<TModalResult>(dialog.result());
    });
    station.dialogs.Answer(mrNo);
    EXPECT_TRUE(SaveChartDialog(name, kPresetGroupType));
    EXPECT_EQ(name, "Night");
    bool asked = false;
    for (const auto& dialog : station.dialogs.asked())
        asked = asked || dialog.message.text == "Такой набор уже существует. Заменить его текущим?";
    EXPECT_TRUE(asked);
}

TEST_F(ChartWindows, APresetIsExportedIntoTheShownHourAndOn)
{
    WriteClipHour(kClipboardPreset, {Song("\\A.MP3"), HourBreak(), Song("\\B.MP3")});
    RotationStation::AddRow(rtBaseSong, {{"FName", std::string("A")}, {"FPath", std::string("\\A.MP3")},
                                         {"FCategory", std::string("Pop")}});
    RotationStation::AddRow(rtBaseSong, {{"FName", std::string("B")}, {"FPath", std::string("\\B.MP3")},
                                         {"FCategory", std::string("Pop")}});
    hours[5] = {Song("\\OLD.MP3")};
    shown = 5;
    TFClipHour window;
    EXPECT_EQ(window.windowTitle().toStdString(), kClipboardPreset);
    EXPECT_EQ(window.SGView->Cells(0, 3), "1");
    EXPECT_TRUE(window.TB_Execute->isEnabled());
    station.dialogs.Answer(mrYes);  // export from hour 5 to 6
    station.dialogs.Answer(mrNo);   // the hours are not emptied
    window.TB_ExecuteClick();
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Вы действительно хотите экспортировать заготовку c 5 до 6 часов текущего плейлиста?");
    ASSERT_EQ(hours[5].size(), 2u);
    EXPECT_EQ(hours[5][1].Path.str(), "\\A.MP3");
    EXPECT_EQ(hours[6][0].Path.str(), "\\B.MP3");
    EXPECT_EQ(shown, 5);
    TMediaFileRec taken;
    window.SelIndex = 0;
    EXPECT_TRUE(window.GetSelectedPosition(taken));
    EXPECT_EQ(taken.Path.str(), "\\A.MP3");
}

}  // namespace
