// The engine alone, without SQL: opening and walking a 50,000-row table shaped like the song
// library, single-row append statements (each one journaled and synced), and a song table of
// up to a million 1000-byte rows filled, read back by the engine and by pxlib (the capacity of
// a new table: the engine's read against pxlib's, same file, same fields decoded, same cache
// state, in the same iterations, in turns; no goal).
#include <benchmark/benchmark.h>

#include "platform/db/paradox/PxlibRecords.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/testing/BenchRatio.h"

namespace paradox {
namespace {

// A fresh folder for one benchmark, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zm-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<FieldDef> SongLike()
{
    return {{"FNumber", FieldType::Long, 4},   {"FPath", FieldType::Alpha, 120},
            {"FArtist", FieldType::Alpha, 60}, {"FTitle", FieldType::Alpha, 60},
            {"FLength", FieldType::Long, 4},   {"FCategory", FieldType::Short, 2},
            {"FDate", FieldType::Date, 4},     {"FStart", FieldType::Time, 4},
            {"FTempo", FieldType::Number, 8},  {"FEnabled", FieldType::Logical, 1},
            {"FPlayed", FieldType::Long, 4}};
}

Record SongRow(int i)
{
    return {Value::Integer(i),
            Value::Text("\\MUSIC\\POP\\ИСПОЛНИТЕЛЬ " + std::to_string(i % 900) + "\\ПЕСНЯ " +
                        std::to_string(i) + ".MP3"),
            Value::Text("Исполнитель " + std::to_string(i % 900)),
            Value::Text("Песня номер " + std::to_string(i)),
            Value::Integer(180000 + i % 60000),
            Value::Integer(i % 20),
            Value::Integer(44000 + i % 1000),
            Value::Integer(i % 86400000),
            Value::Float(i * 0.5),
            Value::Bool(i % 3 != 0),
            Value::Integer(i % 50)};
}

void OpenAndWalk50000(benchmark::State& state)
{
    TempFolder dir;
    auto file = dir.file("BaseSong.DB");
    ParadoxTable::Create(file, SongLike());
    {
        auto table = ParadoxTable::Open(file);
        WriteStatement st(*table);
        for (int i = 0; i < 50000; ++i)
            st.Append(SongRow(i));
        st.Commit();
    }
    for (auto _ : state) {
        auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
        int64_t sum = 0;
        size_t text = 0;
        for (size_t r = 0; r < table->RecordCount(); ++r) {
            sum += table->Get(r, 0).asInteger() + table->Get(r, 4).asInteger();
            text += table->Get(r, 3).asText().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(OpenAndWalk50000)->Unit(benchmark::kMillisecond);

void SingleRowAppendStatements(benchmark::State& state)
{
    TempFolder dir;
    auto file = dir.file("Report.DB");
    ParadoxTable::Create(file, SongLike());
    auto table = ParadoxTable::Open(file);
    int i = 0;
    for (auto _ : state) {
        WriteStatement st(*table);
        st.Append(SongRow(i++));
        st.Commit();
    }
}
BENCHMARK(SingleRowAppendStatements)->Unit(benchmark::kMicrosecond);

// A row as wide as the song library's (37 columns, 1000 bytes).
std::vector<FieldDef> WideSong()
{
    std::vector<FieldDef> fields = SongLike();  // 275 bytes
    for (int i = 0; fields.size() < 36; ++i)
        fields.push_back({"FText" + std::to_string(i), FieldType::Alpha, 28});
    fields.push_back({"FLast", FieldType::Alpha, 1000 - 275 - 25 * 28});
    return fields;
}

// Statements of 50,000 rows each, as an import adds them.
void FillWideSongTable(const std::filesystem::path& file, int rows)
{
    ParadoxTable::Create(file, WideSong());
    auto table = ParadoxTable::Open(file);
    Record row = SongRow(0);
    row.resize(WideSong().size(), Value::Text("Текст"));
    for (int from = 0; from < rows; from += 50000) {
        WriteStatement st(*table);
        for (int i = from; i < std::min(rows, from + 50000); ++i) {
            row[0] = Value::Integer(i);
            st.Append(row);
        }
        st.Commit();
    }
}

unsigned BlockKbOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char header[6] = {};
    in.read(header, sizeof header);
    return static_cast<uint8_t>(header[5]);
}

// A million rows by hand (ZM_BENCH_FULL set, as scripts/bench does); a tenth in the smoke run.
void RowCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (bench_ratio::Full())
        b->Arg(1000000);
}

// Both readers open the file and decode every field of every record, folding numbers and
// text lengths into a sum so that no value goes unread; the number of records read.
int64_t ReadByTheEngine(const std::filesystem::path& file)
{
    auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    int64_t sum = 0;
    for (size_t r = 0; r < table->RecordCount(); ++r)
        for (const Value& value : table->GetRecord(r))
            sum += value.kind() == Value::Kind::Text ? int64_t(value.asText().size())
                                                     : value.asInteger();
    benchmark::DoNotOptimize(sum);
    return int64_t(table->RecordCount());
}

int64_t ReadByPxlib(const std::filesystem::path& file)
{
    PX_boot();
    pxdoc_t* doc = PX_new();
    int64_t records = -1, sum = 0;
    if (PX_open_file(doc, file.c_str()) == 0) {
        records = PX_get_num_records(doc);
        const int fields = PX_get_num_fields(doc);
        for (int r = 0; r < records; ++r) {
            pxval_t** values = PX_retrieve_record(doc, r);
            if (!values) {
                records = -1;
                break;
            }
            for (int f = 0; f < fields; ++f) {
                pxval_t* value = values[f];
                if (!value->isnull)
                    sum += value->type == pxfAlpha ? value->value.str.len
                           : value->type == pxfNumber || value->type == pxfCurrency
                               ? int64_t(value->value.dval)
                               : int64_t(value->value.lval);
                if (value->type == pxfAlpha && !value->isnull)
                    doc->free(doc, value->value.str.val);
                doc->free(doc, value);
            }
            doc->free(doc, values);
        }
        PX_close(doc);
    }
    PX_delete(doc);
    benchmark::DoNotOptimize(sum);
    return records;
}

// The engine's read against pxlib's: the same file, the same fields decoded (all 37 of every
// record), the same cache state, in the same iterations, in turns. Shown without a goal.
void WideSongTableReadAgainstPxlib(benchmark::State& state)
{
    TempFolder dir;
    auto file = dir.file("BaseSong.DB");
    const int64_t rows = state.range(0);
    FillWideSongTable(file, static_cast<int>(rows));
    bool everyRow = true;
    RunAgainstAnchor(
        state, 0, [&] { everyRow = everyRow && ReadByTheEngine(file) == rows; },
        [&] { everyRow = everyRow && ReadByPxlib(file) == rows; });
    if (!everyRow)
        state.SkipWithError("a reader did not read every row");
    state.counters["block_KB"] = static_cast<double>(BlockKbOf(file));
}
// Four rounds, so that each reader goes first twice.
BENCHMARK(WideSongTableReadAgainstPxlib)
    ->Apply(RowCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseManualTime();

}  // namespace
}  // namespace paradox
