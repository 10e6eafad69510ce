#include "office/minilists/GroupBasesWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimeEdit>

#include "office/minilists/F_EditListWindow.h"
#include "office/minilists/F_IMediaPlanWindow.h"
#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistTestStation.h"
#include "office/shell/FDialog.h"
#include "platform/audio/ToneFiles.h"
#include "platform/ui/Grids.h"
#include "shared/station/FRMessage.h"

namespace {

struct WindowStation : MinilistTestStation {
    WindowStation()
    {
        AddElement(kInfoRollsTable, "Weather", "Sun", 30, 0, 0, "\\SUN.WAV");
        AddElement(kInfoRollsTable, "Weather", "Rain", 20, 0, 0, "\\RAIN.WAV");
        AddElement(kInfoRollsTable, "Sport", "Goal", 10);
        AddList("Morning", mtRegular);
        AddContent("Morning", 0, "Sun", etInfoRoll);
        AddContent("Morning", 1, "Rain", etInfoRoll);
        BuildGroupCatalogue();
    }
    ~WindowStation() { FreeGroupCatalogue(); }
    void Tone(const std::string& name)
    {
        ToneParams tone;
        tone.seconds = 1;
        EXPECT_EQ(WriteToneFile(home.path() / "info" / name, tone), "");
    }
    std::vector<std::vector<SqlValue>> Content()
    {
        return Rows(kSetBlockTable, "FRoll, FKey", "FNumber");
    }
};

SqlValue Text(const char* text)
{
    return SqlValue(std::string(text));
}

}  // namespace

TEST(GroupBasesWindow, TheContentEditorTakesDropsAndSearches)
{
    WindowStation station;
    TFr_EditList editor("Morning", mtRegular);
    // Groups are sorted: Sport, Weather. The search selects Weather and shows its elements.
    editor.E_FndCat->setText("wea");
    EXPECT_EQ(editor.SGCat->Row(), 2);
    ASSERT_EQ(editor.SGRoll->Cells(0, 1), "Rain");
    editor.E_FNDRoll->setText("s");
    EXPECT_EQ(editor.SGRoll->Row(), 2);

    // A strict element dropped on the first row goes first.
    editor.StartDrag(edStrictElement);
    editor.DropOnContent(1);
    EXPECT_EQ(station.Content(),
              (std::vector<std::vector<SqlValue>>{{Text("Sun"), SqlValue(int64_t(4))},
                                                  {Text("Sun"), SqlValue(int64_t(4))},
                                                  {Text("Rain"), SqlValue(int64_t(4))}}));
    // A content element dragged onto the total row stays; onto row 1 it moves there.
    editor.SGPList->SetRow(3);
    editor.StartDrag(edMoveContent);
    editor.DropOnContent(4);
    EXPECT_EQ(station.Content()[2][0], Text("Rain"));
    editor.SGPList->SetRow(3);
    editor.StartDrag(edMoveContent);
    editor.DropOnContent(1);
    EXPECT_EQ(station.Content()[0][0], Text("Rain"));
    EXPECT_EQ(editor.Dragging(), edNone);

    // A group dropped on the total row asks how it plays: No means by schedule.
    station.dialogs.Answer(mrNo);
    editor.StartDrag(edGroup);
    editor.DropOnContent(4);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.Content().back(),
              (std::vector<SqlValue>{Text("Weather"), SqlValue(int64_t(etInfoRoll + 128))}));

    // A right click on Rain shows its group and selects it there.
    editor.E_FndCat->setText("spo");
    ASSERT_EQ(editor.SGRoll->Cells(0, 1), "Goal");
    editor.FindInfoRoll(0);
    EXPECT_EQ(editor.SGCat->Cells(0, editor.SGCat->Row()), "Weather");
    EXPECT_EQ(editor.SGRoll->Cells(0, editor.SGRoll->Row()), "Rain");
}

TEST(GroupBasesWindow, TheElementListKeepsItsNamesInViewWhenACommandIsAdded)
{
    WindowStation station;
    TFr_EditList editor("Morning", mtRegular);
    editor.show();
    for (const int width : {800, 1300}) {
        editor.resize(width, 560);
        QApplication::processEvents();
        editor.TCKey->setCurrentIndex(3);  // "Команда"
        // The names take the grid's width: the commands have no length column.
        EXPECT_EQ(editor.SGRoll->ColWidths(1), 0);
        EXPECT_LE(editor.SGRoll->ColWidths(0) + editor.SGRoll->ColWidths(1),
                  editor.SGRoll->ClientWidth());
        // A press at the right end of a command row, then adding it: the list stays at its
        // first column, header and names in view.
        QWidget* viewport = editor.SGRoll->viewport();
        const QPoint at(viewport->width() - 3, editor.SGRoll->RowHeights(0) + 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        editor.SBAddRoll->click();
        EXPECT_EQ(editor.SGRoll->LeftCol(), 0);
        EXPECT_EQ(station.Content().back()[1], SqlValue(int64_t(etCommand)));
        // Back on an element tab the length column returns beside the names.
        editor.TCKey->setCurrentIndex(0);
        EXPECT_GT(editor.SGRoll->ColWidths(1), 0);
        EXPECT_LE(editor.SGRoll->ColWidths(0) + editor.SGRoll->ColWidths(1),
                  editor.SGRoll->ClientWidth());
    }
}

TEST(GroupBasesWindow, TheInformationRollBaseAddsAndDeletes)
{
    WindowStation station;
    station.Tone("sun.wav");
    station.Tone("new.wav");
    TFr_InfoBeats window(false);
    EXPECT_EQ(window.windowTitle().toStdString(), "База инфороликов (программ)");
    EXPECT_EQ(F_Message, nullptr) << "the folder scan's progress window is closed";
    EXPECT_EQ(window.SGCategory->Cells(0, 1), "Sport");
    EXPECT_EQ(window.ListRoll->Cells(0, 1), "NEW.WAV");
    EXPECT_EQ(window.ListRoll->Cells(2, 2), "Weather");

    // A new group of the selected file; the single file opens no editor here (none set).
    window.ListRoll->SetRow(1);
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TFDialog&>(form);
        dialog.MyEdit->setText("Morning news");
        dialog.BtnSaveClick();
        return dialog.result();
    });
    window.SBAddGroup->click();
    EXPECT_EQ(window.Base.Group, "Morning news");
    ASSERT_EQ(window.ListBeats->Cells(0, 1), "NEW");
    EXPECT_EQ(window.ListRoll->Cells(2, 1), "Morning news");
    EXPECT_FALSE(window.grab().isNull()) << "the group column paints its colours";

    // Sun is in a minilist: only the warning, the roll stays.
    window.SGCategory->SetRow(3);
    ASSERT_EQ(window.Base.Group, "Weather");
    window.ListBeats->SetRow(2);
    ASSERT_EQ(window.ListBeats->Cells(0, 2), "Sun");
    window.SBDel->click();
    EXPECT_NE(station.dialogs.asked().back().message.text.find("используется в минилисте Morning"),
              std::string::npos);
    EXPECT_EQ(station.Count(kInfoRollsTable), 4u);
}

TEST(GroupBasesWindow, TheStingBasesKeepGroupsNamedByTemplates)
{
    WindowStation station;
    station.AddElement(kAdvEndsTable, "Bells", "Ding", 3);
    station.AddElement(kAdvEndsTable, "Bells", "Dong", 3);
    station.AddRow(kAdvShapeTable, {{"FName", Text("Day")}, {"FEndG", Text("Bells")}});
    TFr_InfoBeats window(true);
    ASSERT_TRUE(window.PC1);
    EXPECT_EQ(window.PC1->count(), 4);
    EXPECT_EQ(window.SGCategory->Cells(0, 1), "");
    window.PC1->setCurrentIndex(1);
    EXPECT_EQ(window.SGCategory->Cells(0, 1), "Bells");
    EXPECT_EQ(window.SGCategory->Cells(1, 1), "2");
    // Every element selected: the group would go, but a template names it.
    window.ListBeats->SetSelection({0, 1, 1, 2});
    window.SBDel->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Группа используется в шаблоне рекламы \"Day\"");
    EXPECT_EQ(station.Count(kAdvEndsTable), 2u);
    // One element after the question.
    window.ListBeats->SetSelection({0, 1, 1, 1});
    station.dialogs.Answer(mrYes);
    window.SBDel->click();
    EXPECT_EQ(station.dialogs.asked().back().message.text,
              "Вы действительно хотите удалить Ding из группы?");
    EXPECT_EQ(station.Rows(kAdvEndsTable, "FName"),
              (std::vector<std::vector<SqlValue>>{{Text("Dong")}}));
}

TEST(GroupBasesWindow, TheMediaPlanMenuFillsTheSelectedRegion)
{
    WindowStation station;
    station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(10.0 / 24)}});
    TFr_IMediaPlan plan("Morning");
    plan.SGMedia->SetSelection({2, 3, 15, 3});  // Monday to two weeks on
    plan.Menu_SetRegion();
    EXPECT_EQ(station.Count(kBlocksTable), 7u);
    EXPECT_EQ(plan.SGMedia->Cells(9, 3), "X");
    plan.SGMedia->SetSelection({2, 3, 7, 3});  // Monday to Saturday
    plan.Menu_DesetRegion();
    EXPECT_EQ(station.Count(kBlocksTable), 1u) << "Sunday lies outside the selection";
}

TEST(GroupBasesWindow, TheMediaPlanTakesATypedTime)
{
    WindowStation station;
    TFr_IMediaPlan plan("Morning");
    plan.show();
    plan.activateWindow();
    QApplication::processEvents();
    plan.RAddTime->setFocus(Qt::TabFocusReason);
    for (const QChar c : QString("10:30:00")) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_Colon;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(plan.RAddTime, &press);
    }
    ASSERT_TRUE(plan.SBAdd->isEnabled());
    plan.SBAdd->click();
    EXPECT_EQ(station.Rows(kBlocksTimeTable, "FTime"),
              (std::vector<std::vector<SqlValue>>{{SqlValue(int64_t(10.5 * 3600000))}}));
}
