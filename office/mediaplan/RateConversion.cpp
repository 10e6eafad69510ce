#include "office/mediaplan/RateConversion.h"

#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "office/advertising/AdvTables.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "shared/ErrorReport.h"
#include "shared/RecordFile.h"

namespace fs = std::filesystem;
using paradox::Value;

namespace {

constexpr std::string_view Magic = "ZMRATE01";
const std::string RecordName = "Запись пересчёта цен по курсу у.е.";

// A cell of a grid: name, spot type, range bound, weekday, hour.
using TCellKey = std::tuple<std::string, int64_t, int64_t, int64_t, int64_t>;

struct TConvertedPrice {
    TCellKey Cell;
    double Before = 0;
    double After = 0;
};

struct TConversion {
    double OldRate = 0;
    double NewRate = 0;
    std::vector<TConvertedPrice> Prices;
};

struct TCostFields {
    size_t Name, Type, Bound, Day, Hour, Cost;
};

TCostFields CostFieldsOf(const paradox::ParadoxTable& table)
{
    const auto field = [&table](const char* name) {
        const std::optional<size_t> at = table.FindField(name);
        if (!at)
            throw EInOutError(table.FilePath().string() + ": нет поля " + name);
        return *at;
    };
    return {field("FName"),      field("FType"), field("FFSize"),
            field("FDayOfWeek"), field("FHour"), field("FCost")};
}

TCellKey CellOf(const paradox::TableSnapshot& rows, size_t id, const TCostFields& at)
{
    return {rows.Get(id, at.Name).asText(), rows.Get(id, at.Type).asInteger(),
            rows.Get(id, at.Bound).asInteger(), rows.Get(id, at.Day).asInteger(),
            rows.Get(id, at.Hour).asInteger()};
}

std::string Encode(const TConversion& conversion)
{
    TRecordWriter out;
    out.F64(conversion.OldRate);
    out.F64(conversion.NewRate);
    out.U64(conversion.Prices.size());
    for (const TConvertedPrice& price : conversion.Prices) {
        const auto& [name, type, bound, day, hour] = price.Cell;
        out.Text(name);
        for (const int64_t part : {type, bound, day, hour})
            out.I64(part);
        out.F64(price.Before);
        out.F64(price.After);
    }
    return out.Bytes();
}

TConversion Decode(const std::string& bytes)
{
    TRecordReader in(bytes, RecordName + " " + RateConversionPath().string());
    TConversion conversion;
    conversion.OldRate = in.F64();
    conversion.NewRate = in.F64();
    const size_t count = in.Count(8 * 7);
    for (size_t i = 0; i < count; ++i) {
        TConvertedPrice price;
        std::string name = in.Text();
        const int64_t type = in.I64();
        const int64_t bound = in.I64();
        const int64_t day = in.I64();
        const int64_t hour = in.I64();
        price.Cell = {std::move(name), type, bound, day, hour};
        price.Before = in.F64();
        price.After = in.F64();
        conversion.Prices.push_back(std::move(price));
    }
    if (!in.AtEnd())
        in.Damaged("повреждена (лишние данные в конце)");
    // Either rate may be settled into the station's, whose prices follow it: each must make a
    // sound pair so. The prices were converted by the rate as the record names it: one of more
    // decimals (another program's record) would be settled as another rate than they stand at.
    for (const double rate : {conversion.OldRate, conversion.NewRate}) {
        if (const std::string problem = RatePairProblem(rate, true); !problem.empty()) {
            std::ostringstream shown;
            shown << rate;
            in.Damaged("повреждена: курс у.е. " + shown.str() + " в ней недопустим. " + problem);
        }
    }
    return conversion;
}

fs::path PartPath()
{
    fs::path part = RateConversionPath();
    part += ".part";
    return part;
}

// Whether the prices stand converted: the statement changed all of them or none, so any price
// that reads as converted (and not as before) tells, unless other workplaces wrote prices
// since; then the more prices decide.
bool PricesConverted(const TConversion& conversion, const paradox::TableSnapshot& rows,
                     const TCostFields& at)
{
    std::multimap<TCellKey, const TConvertedPrice*> byCell;
    for (const TConvertedPrice& price : conversion.Prices)
        if (price.Before != price.After)
            byCell.emplace(price.Cell, &price);
    size_t converted = 0;
    size_t unconverted = 0;
    for (size_t id = 0; id < rows.RecordCount(); ++id) {
        const Value cost = rows.Get(id, at.Cost);
        if (cost.isNull())
            continue;
        const auto [first, last] = byCell.equal_range(CellOf(rows, id, at));
        for (auto it = first; it != last; ++it) {
            if (cost.asFloat() == it->second->After) {
                ++converted;
                break;
            }
            if (cost.asFloat() == it->second->Before) {
                ++unconverted;
                break;
            }
        }
    }
    return converted >= unconverted;
}

}  // namespace

void ConvertPricesToRate(TPricesHold& hold, double oldRate, double newRate, const TRateStore& store,
                         paradox::FileLayer* files)
{
    // The prices are converted by the rates as they are stored, so that the rate stored is the
    // one they stand at.
    for (double* rate : {&oldRate, &newRate}) {
        if (const std::string problem = RatePairProblem(*rate, true); !problem.empty())
            throw EInOutError(problem);
        *rate = RateCents(*rate);
    }
    const fs::path path = RateConversionPath();
    paradox::ParadoxTable& table = hold.Table();
    if (ReadRecordFile(path, Magic, RecordName))
        throw EInOutError("Прерванный пересчёт цен по курсу у.е. ещё не завершён (" +
                          path.string() + ")");
    const TCostFields at = CostFieldsOf(table);
    paradox::WriteStatement statement(table);
    const paradox::TableSnapshot& rows = statement.Base();
    TConversion conversion{oldRate, newRate, {}};
    for (size_t id = 0; id < rows.RecordCount(); ++id) {
        const Value cost = rows.Get(id, at.Cost);
        if (cost.isNull())
            continue;
        const double after = cost.asFloat() / oldRate * newRate;
        statement.UpdateFields(id, {{at.Cost, Value::Float(after)}});
        conversion.Prices.push_back({CellOf(rows, id, at), cost.asFloat(), after});
    }
    WriteRecordFile(path, Magic, Encode(conversion), files);
    try {
        statement.Commit();
    } catch (...) {
        // The statement changed no price: the record has nothing to settle. Where it cannot
        // go now, the next settling finds the prices unconverted.
        try {
            RemoveRecordFile(path, files);
        } catch (const std::exception&) {}
        throw;
    }
    try {
        store(newRate);
    } catch (const std::exception& failure) {
        throw ERateNotStored(failure.what(), failure);
    }
    RemoveRecordFile(path, files);
}

std::optional<double> SettleRateConversion(const TRateStore& store, paradox::FileLayer* files)
{
    std::error_code error;
    if (!fs::exists(RateConversionPath(), error) && !fs::exists(PartPath(), error))
        return std::nullopt;
    TPricesHold hold(files);
    paradox::ParadoxTable& table = hold.Table();
    const std::optional<std::string> bytes =
        ReadRecordFile(RateConversionPath(), Magic, RecordName);
    if (!bytes) {
        // A record cut off before it was whole: the prices were never touched.
        RemoveRecordFile(RateConversionPath(), files);
        return std::nullopt;
    }
    const TConversion conversion = Decode(*bytes);
    table.RefreshIfChanged();
    const double rate = PricesConverted(conversion, *table.Snapshot(), CostFieldsOf(table))
                            ? conversion.NewRate
                            : conversion.OldRate;
    store(rate);
    RemoveRecordFile(RateConversionPath(), files);
    return rate;
}
