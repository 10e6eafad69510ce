// A table the engine refuses (damaged, of a kind it only reads) is told to the user in Russian,
// naming the table and saying why, whether it was opened, read or changed: never in the
// engine's English words.
#include "shared/FindingText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/db/paradox/JournalFormat.h"
#include "platform/db/paradox/ParadoxFormat.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/testing/TempFolder.h"
#include "shared/ErrorReport.h"

namespace {

namespace fs = std::filesystem;

// What the user reads of the work's failure.
std::string Told(const std::function<void()>& work)
{
    // A work that throws nothing yields a text that matches no expected message, so a missing
    // refusal fails the comparison and shows up in its output.
    try {
        work();
    } catch (const std::exception& e) {
        return FailureText(e);
    }
    return "nothing failed";
}

// Binary mode keeps the bytes as they are. The stream is a temporary, so it is flushed and closed
// at the end of the statement, before the next step opens the file.
void Overwrite(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The file keeps its length and one byte changes. The position must lie inside the file, as it is
// not checked.
void Patch(const fs::path& file, size_t at, char value)
{
    std::string bytes = ReadWholeFile(file);
    bytes[at] = value;
    Overwrite(file, bytes);
}

// Where the first block of the table's file begins: past its header.
size_t FirstBlock(const fs::path& file)
{
    // The header's size is a 16-bit number at offset 2, low byte first: bytes 00 08 mean 0x0800 =
    // 2048. Without the casts a byte of 0x80 or more could be sign-extended where char is signed
    // and spoil the sum.
    const std::string bytes = ReadWholeFile(file);
    return static_cast<unsigned char>(bytes[2]) | static_cast<unsigned char>(bytes[3]) << 8;
}

// Each case spoils a copy of one sound table in its own way, runs one kind of work on it and
// compares the whole message. The works differ on purpose: a change through TTable, a read through
// TQuery and a bare open must all lead to the same wording.
TEST(FindingText, ARefusedTableIsToldInRussianWithWhy)
{
    TempFolder folder;
    const fs::path file = folder.file("Narrow.db");
    paradox::ParadoxTable::Create(file, {{"FName", paradox::FieldType::Alpha, 10}});
    {
        // The inner scope ends the statement and lets go of the table before its bytes are copied
        // below.
        auto table = paradox::ParadoxTable::Open(file);
        paradox::WriteStatement st(*table);
        st.Append({paradox::Value::Text("Пицца")});
        st.Commit();
    }
    // Taken after the one record is committed: the expected messages speak of block 1 and of 1
    // record in the blocks, which an empty table would not give.
    const std::string sound = ReadWholeFile(file);
    auto append = [&file] {
        TTable table;
        table.TableName = file.string();
        table.Open();
        table.Append();
        table.FieldByName("FName").SetAsString("Новый");
        table.Post();
    };
    auto select = [&file] {
        TQuery query;
        query.SQL.Add("SELECT * FROM \"" + file.string() + "\"");
        query.Open();
    };
    auto open = [&file] { paradox::ParadoxTable::Open(file); };
    // The lambdas hold references to the file's path, so the cases must not outlive it. In each,
    // spoil runs before work, and told is the complete text, with the file's name but without its
    // folder.
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> work;
        std::string told;
    } cases[] = {
        {"a table longer than a table can be, changed",
         [&file] { fs::resize_file(file, paradox::detail::kMostTableBytes + 1); }, append,
         "таблица «Narrow.db» повреждена: файл длиннее, чем может быть таблица"},
        {"a block with an impossible record count, read",
         [&file] { Patch(file, FirstBlock(file) + 4, 7); }, select,
         "таблица «Narrow.db» повреждена: в блоке 1 невозможное число записей"},
        {"a header counting more records than its blocks, changed", [&file] { Patch(file, 6, 9); },
         append, "таблица «Narrow.db» повреждена: в заголовке 9 записей, а в блоках 1"},
        {"a header with a record size of 0, opened",
         [&file] {
             // The record size takes two bytes, so both are cleared to make it 0 whatever it was.
             Patch(file, 0, 0);
             Patch(file, 1, 0);
         },
         open, "таблица «Narrow.db» повреждена: в заголовке невозможный размер записи (0)"},
        {"a keyed table, changed", [&file] { Patch(file, 4, 0); }, append,
         "таблица «Narrow.db» ключевая (с первичным индексом): программа такие таблицы только "
         "читает"},
        {"an encrypted table, opened", [&file] { Patch(file, 0x5C, 1); }, open,
         "таблица «Narrow.db» зашифрована: программа такие таблицы не открывает"},
        {"a journal longer than a journal can be, opened",
         [&file] {
             // The descriptor is closed when this lambda returns, before the work opens the table
             // and comes upon the journal.
             const UniqueFd journal(
                 ::open(paradox::JournalPath(file).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
             // Stretching the file sets its length without writing that many bytes. A failed
             // assertion leaves only this lambda, so the loop would still go on to run the work.
             ASSERT_EQ(::ftruncate(journal.get(),
                                   static_cast<off_t>(paradox::detail::kMostJournalBytes + 1)),
                       0);
         },
         open, "файл «Narrow.db-journal» повреждён: файл длиннее, чем может быть журнал"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: a journal left by an earlier case is removed and the sound bytes are
        // put back before the next damage, so no case sees the traces of another. Removing a
        // journal that is not there is no error.
        fs::remove(paradox::JournalPath(file));
        Overwrite(file, sound);
        c.spoil();
        EXPECT_EQ(Told(c.work), c.told);
    }
}

}  // namespace
