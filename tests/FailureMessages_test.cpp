// The office's messages when a save or a reading meets a table another workplace holds (a real
// second process) or a file the system refuses to write: each says what failed and why in
// Russian, as the error report says it, and shows none of the engine's or the system's English.

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>

#include <fcntl.h>

#include <QPushButton>

#include "office/dayedit/DayEditTestStation.h"
#include "office/dayedit/Fr_ImportPG.h"
#include "office/library/FrOrgCommands.h"
#include "office/mixing/DefaultMix.h"
#include "office/reports/SongLists.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/testing/LockingChild.h"

namespace {

namespace fs = std::filesystem;
using V = SqlValue;

const TDateTime kDay = EncodeDate(2026, 3, 16);

// What meets the window: a table held by another workplace, or writes refused by the system.
enum class TFault { HeldWhileRead, HeldWhileWritten, NotPermitted };

class FailureMessagesTest : public ::testing::Test {
protected:
    OfficeLockWaitInForce wait;
    DayEditStation station;
    // Built from station.home, so it has to stay declared after station; members are initialised
    // in that order.
    fs::path lists = station.home.path() / "lists";

    FailureMessagesTest()
    {
        OfficeSettings.Music = "\\";
        // OfficeSettings is global and outlives the fixture, so the destructor empties these paths
        // again.
        for (int table = 0; table < kTableCount; ++table)
            OfficeSettings.TablePaths[size_t(table)] = GetTablePath(table);
        CreateTable(GetTablePath(kDefaultFaderTable), kDefaultFaderTable);
        DefaultFaders = TDefaultFaders{};
        // The path \A.MP3 ties the cases together: deleteRow deletes by it and day.txt, written
        // below, lists it.
        RotationStation::AddRow(kBaseSongTable, {{"FName", V(std::string("Alpha"))},
                                                 {"FPath", V(std::string("\\A.MP3"))}});
        fs::create_directories(lists);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before an import can read it.
        std::ofstream(lists / "day.txt", std::ios::binary) << "1 1 \\A.MP3\n";
    }
    ~FailureMessagesTest() override
    {
        DefaultFaders = TDefaultFaders{};
        OfficeSettings.TablePaths = {};
    }
};

// The words of four Latin letters or more outside the «» that quote a table's or file's name.
std::string EnglishIn(const std::string& text)
{
    // Names are cut out first because they are rightly Latin: «BaseSong.db» would otherwise be
    // reported as the word "BaseSong".
    const std::string outsideNames = std::regex_replace(text, std::regex("«[^»]*»"), "");
    std::smatch word;
    // Four letters is the threshold so that the unquoted path \A.MP3 passes: its longest run of
    // letters is "MP". The first word found is returned, or an empty string when there is none.
    return std::regex_search(outsideNames, word, std::regex("[A-Za-z]{4,}")) ? word.str() : "";
}

// One failure to provoke: act runs while fault is in force, and told is the whole text expected,
// line breaks included. The table matters for the two held faults; NotPermitted does not use it.
struct TMessageCase {
    const char* what;
    int table;
    TFault fault;
    std::function<void(ScriptedDialogService&)> act;
    std::string told;
};

TEST_F(FailureMessagesTest, AHeldOrRefusedTableIsToldInRussianWithoutTheEnginesText)
{
    const auto deleteRow = [](ScriptedDialogService&) { DelRecord("\\A.MP3", 1, ""); };
    const auto saveDefaultFades = [](ScriptedDialogService& dialogs) {
        // Queued before the window is opened below, since the handler has to be there when the
        // dialog asks for its answer.
        dialogs.AnswerForm([&](QDialog& dialog) {
            auto& form = dynamic_cast<TFr_DefaultMix&>(dialog);
            // The answer must be queued before the click, because the failed save raises its error
            // box from inside that click.
            dialogs.Answer(mrOk);  // the error box
            form.BtnSave->click();
            // After the refused save the form is closed through Cancel, and its result becomes the
            // answer of the scripted dialog.
            form.BtnCancel->click();
            return static_cast<TModalResult>(form.result());
        });
        ShowDefaultMixSettings();
    };
    const auto songList = [](ScriptedDialogService&) { TSongLists().GenFileAllSongs(slAll); };
    const std::string dayFile = lists.string() + "/";
    const auto importDay = [&](ScriptedDialogService&) {
        TFrm_ImportPG form(kDay);
        form.ShowFiles(dayFile);
        form.SBImportClick();
    };
    const std::string held = " занята другим рабочим местом";
    // A read lock still admits other readers and stops a writer, so it serves the cases that
    // change a table. The song list gets the write lock, which keeps readers out as well.
    const TMessageCase cases[] = {
        {"library: a song's row deleted", kBaseSongTable, TFault::HeldWhileRead, deleteRow,
         "Невозможно удалить запись \\A.MP3 из базы:\nтаблица «BaseSong.db»" + held},
        {"library: a song's row deleted", kBaseSongTable, TFault::NotPermitted, deleteRow,
         "Невозможно удалить запись \\A.MP3 из базы:\nнет доступа к таблице «BaseSong.db»"},
        {"mixing: the default fades saved", kDefaultFaderTable, TFault::HeldWhileRead,
         saveDefaultFades,
         "Настройки фейдов по умолчанию не сохранены:\rтаблица «DefaultFader.db»" + held},
        {"mixing: the default fades saved", kDefaultFaderTable, TFault::NotPermitted,
         saveDefaultFades,
         "Настройки фейдов по умолчанию не сохранены:\rнет доступа к таблице «DefaultFader.db»"},
        {"reports: the song list", kBaseSongTable, TFault::HeldWhileWritten, songList,
         "Отчет не сформирован: таблица «BaseSong.db»" + held},
        {"day edit: a text playlist imported", kEditListTable, TFault::HeldWhileRead, importDay,
         "Импорт завершен аварийно\rтаблица «EditList.db»" + held},
    };
    for (const TMessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Dialogs recorded for the previous case would otherwise be counted among this one's
        // errors.
        station.dialogs.clear();
        {
            // Exactly one of the two is filled per case. Both end with this block, so the lock or
            // the refusal is gone before the messages are checked and the next case starts.
            std::optional<LockingChild> otherWorkplace;
            std::optional<paradox::testing::FailingFiles> refusing;
            if (c.fault == TFault::NotPermitted) {
                refusing.emplace();
                refusing->FailWith(EPERM);
            } else {
                otherWorkplace.emplace(GetTablePath(c.table),
                                       c.fault == TFault::HeldWhileRead ? F_RDLCK : F_WRLCK);
                // Without the lock the action could simply succeed, and the missing message would
                // point at the wrong cause.
                ASSERT_TRUE(otherWorkplace->locked());
            }
            c.act(station.dialogs);
        }
        std::vector<std::string> errors;
        for (const auto& asked : station.dialogs.asked())
            if (asked.kind == ScriptedDialogService::Kind::Message && asked.message.type == mtError)
                errors.push_back(asked.message.text);
        // An assertion rather than an expectation, as errors[0] is read next. Exactly one box is
        // allowed: a failure reported twice fails the case too.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.told);
        EXPECT_EQ(EnglishIn(errors[0]), "") << errors[0];
    }
}

}  // namespace
