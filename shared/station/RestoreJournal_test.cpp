// A restore of tables as one change: killed (SIGKILL, a real second process) at each change of
// files, the settling leaves the station before or after it, also a settling killed itself; a
// record that cannot be followed is set aside and told; a live restore is left to itself; a
// file another program put under a name stays.
#include "shared/station/RestoreJournal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "platform/db/paradox/PassThroughFiles.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/RestoreTestSupport.h"

namespace {

namespace fs = std::filesystem;
using paradox::FieldType;
using paradox::ParadoxTable;
using paradox::Value;
using paradox::WriteStatement;

void MakeRowTable(const fs::path& file, int rows)
{
    ParadoxTable::Create(file, {{"Name", FieldType::Alpha, 20}, {"N", FieldType::Long, 4}});
    auto table = ParadoxTable::Open(file);
    WriteStatement st(*table);
    for (int row = 0; row < rows; ++row)
        st.Append({Value::Text("Строка " + std::to_string(row)), Value::Integer(row)});
    st.Commit();
}

// What the station holds: its tables' bytes (none for a table it lacks) and its rate.
struct TJournalStation {
    std::map<std::string, std::optional<std::string>> Tables;
    std::string Rate;
    bool operator==(const TJournalStation&) const = default;
};

void PrintTo(const TJournalStation& station, std::ostream* out)
{
    *out << "rate " << station.Rate;
    for (const auto& [name, bytes] : station.Tables)
        *out << ", " << name << " " << (bytes ? std::to_string(bytes->size()) + " bytes" : "none");
}

// A station of T1.DB and T2.DB (and T4.DB, which the restore leaves alone) at the rate 6, and
// copies of T1.DB, T2.DB and T3.DB that a restore brings back at the rate 12.
class JournalRestore : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(bases);
        fs::create_directories(copies);
        MakeRowTable(bases / "T1.DB", 2);
        MakeRowTable(bases / "T2.DB", 3);
        MakeRowTable(bases / "T4.DB", 1);
        for (const std::string& name : Restored)
            MakeRowTable(copies / name, 7);
        TIniFile(ini).WriteString("Settings", "Rate", "6");
        image = TStationImage(bases, {ini});
        before = Station();
        Restore();
        after = Station();
        image.PutBack();
    }

    void Restore() const
    {
        std::vector<fs::path> files;
        for (const std::string& name : Restored)
            files.push_back(copies / name);
        RestoreTables(bases, ini, "архива «Test.zip»", files,
                      {{{"Settings", "Rate", "6", "12"}}, "курс у.е."});
    }

    TJournalStation Station() const
    {
        TJournalStation station;
        for (const char* name : {"T1.DB", "T2.DB", "T3.DB", "T4.DB"}) {
            std::optional<std::string> bytes;
            if (fs::exists(bases / name))
                bytes = ReadWholeFile(bases / name);
            station.Tables[name] = bytes;
        }
        station.Rate = TIniFile(ini).ReadString("Settings", "Rate", "");
        return station;
    }

    std::set<std::string> RestoreFiles() const { return RestoreFilesIn(bases); }

    // The state of the restore whose record stands ('1', '2', '3'); 0 for none.
    char RecordState() const
    {
        char state = 0;
        for (const std::string& name : RestoreFiles())
            if (name.ends_with(".journal"))
                state = std::max(state, name[name.size() - std::string(".journal").size() - 1]);
        return state;
    }

    // Kills a restore at change `n`; its record's state, or '.' when it finished.
    char KilledRestoreAt(int n, bool canExchange = true)
    {
        image.PutBack();
        if (RunKilledAtChange(
                n, [this] { Restore(); }, canExchange))
            return '.';
        return RecordState();
    }

    // The settling has left the station before or after the restore, nothing of the restore
    // behind, and said so once where a record of it was left.
    void ExpectSettled(bool wantAfter, bool told, const std::vector<TRestoreNote>& notes) const
    {
        EXPECT_EQ(Station(), wantAfter ? after : before);
        EXPECT_EQ(RestoreFiles(), std::set<std::string>{});
        ASSERT_EQ(notes.size(), told ? 1u : 0u);
        if (!notes.empty()) {
            EXPECT_FALSE(notes[0].Problem || notes[0].Left) << notes[0].Text;
            EXPECT_EQ(
                notes[0].Text.rfind("Восстановление баз из архива «Test.zip» было прервано", 0), 0u)
                << notes[0].Text;
        }
    }

    const std::vector<std::string> Restored = {"T1.DB", "T2.DB", "T3.DB"};
    TempFolder dir;
    fs::path bases = dir.path() / "Bases";
    fs::path copies = dir.path() / "Copies";
    fs::path ini = dir.path() / "Station.ini";
    TStationImage image;
    TJournalStation before, after;
};

// A restore killed at each change of files in turn (on a file system that exchanges two names
// in one step, and on one that cannot): the settling undoes one not yet done and finishes one
// done, the rate with its tables; and a settling killed at each of its own changes, for the
// last kill of each state, is settled again by the next.
TEST_F(JournalRestore, AKilledRestoreAndAKilledSettlingAreSettledBeforeOrAfter)
{
    for (const bool canExchange : {true, false}) {
        SCOPED_TRACE(canExchange ? "exchanged" : "stepped aside");
        std::map<char, int> lastOf;
        bool done = false;  // the restore's commit is on disk
        for (int n = 0;; ++n) {
            ASSERT_LT(n, 300);
            SCOPED_TRACE("restore killed at change " + std::to_string(n));
            const char state = KilledRestoreAt(n, canExchange);
            done = done || state == '3' || state == '.';
            ExpectSettled(done, state != 0 && state != '.', SettleInterruptedRestores(bases, ini));
            if (state == '.')
                break;
            if (state != 0)
                lastOf[state] = n;
        }
        EXPECT_EQ(lastOf.size(), 3u) << "killed in every state";
        for (const auto& [state, n] : lastOf) {
            for (int m = 0;; ++m) {
                ASSERT_LT(m, 300);
                SCOPED_TRACE("restore killed at change " + std::to_string(n) +
                             ", its settling at change " + std::to_string(m));
                ASSERT_EQ(KilledRestoreAt(n, canExchange), state);
                const bool settled =
                    RunKilledAtChange(m, [this] { SettleInterruptedRestores(bases, ini); });
                const bool left = RecordState() != 0;
                EXPECT_FALSE(settled && left);
                ExpectSettled(state == '3', left, SettleInterruptedRestores(bases, ini));
                if (settled)
                    break;
            }
        }
    }
}

// The record of a restore killed while moving its files, damaged or replaced by anything
// else: the settling sets it aside under a name of its own, says so and why, and moves or
// removes nothing; a link is not followed, nor a FIFO waited on.
TEST_F(JournalRestore, ARecordThatCannotBeFollowedIsSetAsideAndTold)
{
    const struct {
        const char* what;
        std::function<void(const fs::path& record)> spoil;
        const char* told;
    } cases[] = {
        {"a changed byte",
         [](const fs::path& record) {
             std::string bytes = ReadWholeFile(record);
             bytes[bytes.size() / 2] ^= 0x20;
             std::ofstream(record, std::ios::binary | std::ios::trunc) << bytes;
         },
         "не сходится контрольная сумма"},
        {"cut short",
         [](const fs::path& record) { fs::resize_file(record, fs::file_size(record) / 2); },
         "обрывается"},
        {"another kind of file",
         [](const fs::path& record) {
             std::ofstream(record, std::ios::binary | std::ios::trunc) << "[Settings]\nRate=1\n";
         },
         "другого вида"},
        {"another restore's name",
         [](const fs::path& record) {
             std::string name = record.filename().string();
             name[9] = name[9] == 'a' ? 'b' : 'a';
             fs::rename(record, record.parent_path() / name);
         },
         "не соответствует своему имени"},
        {"a link to a whole record",
         [this](const fs::path& record) {
             fs::rename(record, dir.path() / "elsewhere.journal");
             fs::create_symlink(dir.path() / "elsewhere.journal", record);
         },
         "не обычный файл"},
        {"a FIFO",
         [](const fs::path& record) {
             fs::remove(record);
             ASSERT_EQ(::mkfifo(record.c_str(), 0644), 0);
         },
         "не обычный файл"},
    };
    int moving = 0;
    while (KilledRestoreAt(moving) != '2' ||
           Station().Tables.at("T1.DB") != after.Tables.at("T1.DB"))
        ASSERT_LT(++moving, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(KilledRestoreAt(moving), '2');
        const std::set<std::string> left = RestoreFiles();
        const TJournalStation half = Station();
        ASSERT_NE(half, before);
        ASSERT_NE(half, after);
        std::string record;
        for (const std::string& name : left)
            if (name.ends_with(".journal"))
                record = name;
        c.spoil(bases / record);
        std::set<std::string> spoilt = RestoreFiles();
        const std::vector<TRestoreNote> notes = SettleInterruptedRestores(bases, ini);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_TRUE(notes[0].Problem);
        EXPECT_FALSE(notes[0].Left);
        EXPECT_NE(notes[0].Text.find(c.told), std::string::npos) << notes[0].Text;
        EXPECT_EQ(Station(), half);
        std::set<std::string> now = RestoreFiles();
        ASSERT_EQ(now.size(), spoilt.size());
        for (const std::string& name : spoilt)
            if (name.ends_with(".journal")) {
                EXPECT_FALSE(now.count(name)) << name;
                EXPECT_TRUE(now.count(name + ".unmatched")) << name;
                EXPECT_NE(notes[0].Text.find(name + ".unmatched"), std::string::npos)
                    << notes[0].Text;
            }
        EXPECT_EQ(SettleInterruptedRestores(bases, ini).size(), 0u) << "told once";
    }
}

// A restore another program is making (stopped after its first table is in place) is not
// touched by a settling meanwhile, and goes through whole.
TEST_F(JournalRestore, ALiveRestoreIsLeftToItself)
{
    TalkingChild restorer([this](ChildTalk& talk) {
        class StopAtFirstPlace : public paradox::ForwardingFiles {
        public:
            explicit StopAtFirstPlace(ChildTalk& talk, const fs::path& bases)
                : talk_(talk), bases_(bases)
            {}
            bool Exchange(const fs::path& a, const fs::path& b) override
            {
                const bool done = ForwardingFiles::Exchange(a, b);
                Stop(b);
                return done;
            }
            void Rename(const fs::path& from, const fs::path& to) override
            {
                ForwardingFiles::Rename(from, to);
                Stop(to);
            }

        private:
            void Stop(const fs::path& name)
            {
                if (stopped_ || name != bases_ / "T1.DB")
                    return;
                stopped_ = true;
                talk_.Tell('p');
                talk_.Hear();
            }
            ChildTalk& talk_;
            fs::path bases_;
            bool stopped_ = false;
        } files(talk, bases);
        paradox::SetDefaultFiles(&files);
        Restore();
        paradox::SetDefaultFiles(nullptr);
        return std::string("restored");
    });
    ASSERT_EQ(restorer.Hear(), 'p');
    const std::set<std::string> live = RestoreFiles();
    const TJournalStation half = Station();
    EXPECT_EQ(SettleInterruptedRestores(bases, ini).size(), 0u);
    EXPECT_EQ(RestoreFiles(), live);
    EXPECT_EQ(Station(), half);
    restorer.Tell('g');
    EXPECT_EQ(restorer.Finish(), "restored");
    EXPECT_EQ(Station(), after);
    EXPECT_EQ(RestoreFiles(), std::set<std::string>{});
}

// Once the restore killed had put T1.DB in place, another program put its own file under that
// name: it stays, the station's own T1.DB stays aside and the settling says where, each time,
// until the name is free again; then the station is put back whole.
TEST_F(JournalRestore, AFileAnotherProgramPutUnderANameStays)
{
    int moving = 0;
    while (KilledRestoreAt(moving) != '2' ||
           Station().Tables.at("T1.DB") != after.Tables.at("T1.DB"))
        ASSERT_LT(++moving, 300);
    MakeRowTable(dir.path() / "Other.db", 9);
    const std::string other = ReadWholeFile(dir.path() / "Other.db");
    fs::rename(dir.path() / "Other.db", bases / "T1.DB");
    for (int time = 0; time < 2; ++time) {
        const std::vector<TRestoreNote> notes = SettleInterruptedRestores(bases, ini);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_TRUE(notes[0].Problem && notes[0].Left);
        EXPECT_EQ(ReadWholeFile(bases / "T1.DB"), other);
        const std::string where =
            "«T1.DB»: под этим именем теперь файл другой программы; прежний файл: ";
        const size_t at = notes[0].Text.find(where);
        ASSERT_NE(at, std::string::npos) << notes[0].Text;
        const std::string kept = notes[0].Text.substr(
            at + where.size(), notes[0].Text.find('\n', at) - at - where.size());
        EXPECT_EQ(ReadWholeFile(kept), *before.Tables.at("T1.DB")) << kept;
        EXPECT_EQ(Station().Tables.at("T2.DB"), before.Tables.at("T2.DB"));
        EXPECT_EQ(Station().Rate, "6");
    }
    fs::remove(bases / "T1.DB");
    ExpectSettled(false, true, SettleInterruptedRestores(bases, ini));
}

}  // namespace
