/*
 * Keeps a cache of default fades per element type, read from the DefaultFader table, and edits and
 * saves it through a modal window. The global DefaultFaders is the shared state: StoredDefaultMix
 * fills it on first use, and the window works directly on it, so until the window closes it can
 * hold unsaved edits. The window moves one tab's values at a time between its edits and the cache,
 * and a save merges the cache with the rows as they are stored by then. The level defaults live in
 * the same rows but go past the cache, straight to the table. The diagrams are computed by plain
 * functions from a mix block and a size, apart from the widget that paints them.
 */
#include "office/mixing/DefaultMix.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StoredValue.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"

// A position here is at once the tab's index and the index into TDefaultFaders::Entries, so the
// three must keep one order. The table stores Type and not the position, so a new order does not
// disturb stored rows.
const std::array<TDefaultFadeType, DefaultFadeTypeCount> DefaultFadeTypes = {{
    {etMusic, "Песни", clSilver},
    {etBeginBlock, "Влеты и вылеты", clMaroon},
    {etVoiceTrack, "VoiceTrack", clGreen},
    {etInfoRoll, "Минилисты", clYellow},
    {etJingle, "Джинглы", clAqua},
    {etUnderlay, "Подложки", clLime},
    {etAdvRoll, "Ролики", clRed},
    {etAddition, "Добивки", clTeal},
}};

// Starts unloaded. Clearing Loaded is enough to make the next reader go back to the table; the
// entries need not be reset for that.
TDefaultFaders DefaultFaders;

namespace {

// Rows under another name are passed over when reading and left as they are when saving.
constexpr const char* DefaultName = "Default";
// The catalogue's default of the RMS target level, given to a type's row written anew.
constexpr int DefaultHRMSLevel = -800;

// Bounds the volume edits, the drawing and what WriteEntry stores. The two limits below, in
// seconds, bound the edits alone: WriteEntry stores times as they come.
constexpr int MaxVolume = 100;
constexpr double MaxFade = 20;
constexpr double MaxPosition = 300;

// Takes the values as stored, without limiting them: a volume of 120 in the row arrives as 120.
// Members of the block that have no column here keep what they had.
void ReadEntry(TDataSet& table, TMixParams& e)
{
    e.StartVolume = table.FieldByName("FStartVol").AsInteger();
    e.EndVolume = table.FieldByName("FEndVol").AsInteger();
    e.Start = static_cast<float>(table.FieldByName("FStartTime").AsFloat());
    e.FadeIn = static_cast<float>(table.FieldByName("FFadeInLen").AsFloat());
    e.MixOut = static_cast<float>(table.FieldByName("FMixOut").AsFloat());
    e.FadeOut = static_cast<float>(table.FieldByName("FFadeOutLen").AsFloat());
    e.Abort = static_cast<float>(table.FieldByName("FAbort").AsFloat());
    e.NoAutoMix = table.FieldByName("FNoAutoMix").AsBoolean();
}

// Serves both sides of a merge, the values as read and the values as edited, so both pass the same
// clamp. A stored volume of 120 that the user left alone becomes 100 on both sides and does not
// look like an edit.
void WriteEntry(TDataSet& table, const TMixParams& e)
{
    table.FieldByName("FStartVol").SetAsInteger(std::clamp(e.StartVolume, 0, MaxVolume));
    table.FieldByName("FEndVol").SetAsInteger(std::clamp(e.EndVolume, 0, MaxVolume));
    table.FieldByName("FStartTime").SetAsFloat(e.Start);
    table.FieldByName("FFadeInLen").SetAsFloat(e.FadeIn);
    table.FieldByName("FMixOut").SetAsFloat(e.MixOut);
    table.FieldByName("FFadeOutLen").SetAsFloat(e.FadeOut);
    table.FieldByName("FAbort").SetAsFloat(e.Abort);
    table.FieldByName("FNoAutoMix").SetAsBoolean(e.NoAutoMix);
}

// An empty path means the office's table paths are not built yet. It is raised as a database
// error, so callers handle it like a table that fails to open.
void OpenDefaultFader(TTable& table)
{
    table.TableName = DefaultFaderTablePath();
    if (table.TableName.empty())
        throw EDatabaseError("DefaultFader: the database folder is not set");
    table.Open();
}

// Halves go away from zero: 26.5 gives 27.
int Round(double value)
{
    return static_cast<int>(std::lround(value));
}

// Whole seconds drawn at `scale` pixels each from `origin`, towards `direction`.
std::vector<int> SecondTicks(double seconds, double scale, int origin, int direction)
{
    // With 3 seconds at 53 pixels each, origin 0 and direction 1 give 53, 106, 159; origin 159 and
    // direction -1 give 106, 53, 0. A part of a second at the end gets no tick.
    std::vector<int> ticks;
    for (int s = 1; s <= static_cast<int>(seconds); ++s)
        ticks.push_back(origin + direction * Round(s * scale));
    return ticks;
}

// Rows count downwards, so full volume is row 0 and silence the bottom row: at height 101, volume
// 75 gives 100 - 75 = 25.
int VolumeY(int volume, int height)
{
    const int bottom = height - 1;
    return bottom - Round(std::clamp(volume, 0, MaxVolume) / 100.0 * bottom);
}

// A diagram's view: draws what its function gives for the view's size.
class TFadeView : public QWidget {
public:
    // The function is kept and called again at every paint, so an update() is all it takes to show
    // changed values. Whatever the function captures must live as long as the view.
    TFadeView(QWidget* parent, std::function<TFadeDiagram(int, int)> diagram)
        : QWidget(parent), diagram_(std::move(diagram))
    {
        setMinimumSize(160, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TFadeDiagram d = diagram_(width(), height());
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::darkGray);
        // Drawn before the polygon, which covers the ticks that lie inside the outline.
        for (int x : d.Ticks)
            painter.drawLine(x, height() - 5, x, height() - 1);
        painter.setPen(Qt::green);
        painter.setBrush(QColor(0, 128, 0));
        painter.drawPolygon(d.Polygon.data(), static_cast<int>(d.Polygon.size()));
        painter.setPen(Qt::black);
        painter.setBrush(Qt::yellow);
        // Each handle is a square of 4 pixels centred on its corner.
        for (const QPoint& p : d.Handles)
            painter.drawRect(p.x() - 2, p.y() - 2, 4, 4);
    }

private:
    std::function<TFadeDiagram(int, int)> diagram_;
};

// Tabs in their type's colour: the selected one as a gradient, the others plain.
class TFadeTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // Replaces the tab bar's own painting altogether, so whatever a tab is to show has to be drawn
    // here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        TCanvas canvas(painter);
        for (int i = 0; i < count(); ++i) {
            const QRect r = tabRect(i);
            // QRect's right and bottom are the last pixels inside, while the canvas rectangle ends
            // one past them, hence the + 1.
            const TRect area = Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
            // The second test keeps the colour lookup inside DefaultFadeTypes should the bar ever
            // get more tabs than there are types.
            if (i == currentIndex() && i < DefaultFadeTypeCount) {
                const TColor color = DefaultFadeTypes[static_cast<size_t>(i)].Color;
                FillGradient(canvas, area, color, ScaleColor(color, 0.8));
                canvas.Font.Color = ContrastTextColor(color);
            } else {
                canvas.Brush.Color = clBtnFace;
                canvas.Brush.Style = bsSolid;
                canvas.FillRect(area);
                canvas.Font.Color = clWindowText;
            }
            const std::string text = tabText(i).toStdString();
            // With a clear brush the caption is drawn over the tab's fill without a box of its own
            // behind it.
            canvas.Brush.Style = bsClear;
            canvas.TextOut(area.Left + (area.Width() - canvas.TextWidth(text)) / 2,
                           area.Top + (area.Height() - canvas.TextHeight(text)) / 2, text);
        }
    }
};

QSpinBox* MakeVolumeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(0, MaxVolume);
    edit->setSingleStep(5);
    return edit;
}

QDoubleSpinBox* MakeSecondsEdit(QWidget* parent, const char* name, double maximum)
{
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    // Two decimals, so stored values finer than the 0.1 s step are shown as they are.
    edit->setDecimals(2);
    edit->setRange(0, maximum);
    edit->setSingleStep(0.1);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    return label;
}

void ShowLoadError(const std::exception& e)
{
    DataBaseMessage(std::string("Настройки фейдов по умолчанию не прочитаны:\r") + FailureText(e),
                    mtError, mbOKOnly);
}

} // namespace

// Callers must test for -1 before they use the result as an array index.
int DefaultFadeIndex(int type)
{
    for (size_t i = 0; i < DefaultFadeTypes.size(); ++i)
        if (DefaultFadeTypes[i].Type == type)
            return static_cast<int>(i);
    return -1;
}

// An index of -1 gives false, since both types compared here are in DefaultFadeTypes and so have a
// real index.
bool DefaultFadeHasAbort(int index)
{
    return index == DefaultFadeIndex(etMusic) || index == DefaultFadeIndex(etAddition);
}

std::string DefaultFaderTablePath()
{
    return OfficeSettings.TablePaths[kDefaultFaderTable];
}

void LoadDefaultFaders()
{
    // Emptied before the table is opened, so that an error on the way leaves an unloaded cache
    // rather than an old one. The rows are gathered in a local copy, and a half-read set never
    // reaches the cache.
    DefaultFaders = TDefaultFaders{};
    TTable table;
    OpenDefaultFader(table);
    TDefaultFaders loaded;
    // A type's first "Default" row is its defaults, as saving and the level defaults take it;
    // a further one is a leftover that the next save drops.
    std::array<bool, DefaultFadeTypeCount> read{};
    for (table.First(); !table.Eof(); table.Next()) {
        std::string name = table.FieldByName("FName").AsString();
        // The local name is changed along with the row, so a row named just now already counts as
        // a "Default" row in this same pass.
        if (name.empty()) {
            table.Edit();
            table.FieldByName("FName").SetAsString(DefaultName);
            table.Post();
            name = DefaultName;
        }
        const int index = DefaultFadeIndex(table.FieldByName("FType").AsInteger());
        // The index is tested before it is used on read, so the order of these conditions matters.
        if (name != DefaultName || index < 0 || read[static_cast<size_t>(index)])
            continue;
        read[static_cast<size_t>(index)] = true;
        ReadEntry(table, loaded.Entries[static_cast<size_t>(index)]);
    }
    // Set even when some types had no row; their entries then keep the initial values of
    // TMixParams.
    loaded.Loaded = true;
    DefaultFaders = loaded;
}

// Returns a copy, so the caller may change the block without touching the cache. A failed read
// leaves Loaded false, and the next call tries the table again.
std::optional<TMixParams> StoredDefaultMix(int type)
{
    const int index = DefaultFadeIndex(type);
    if (index < 0)
        return std::nullopt;
    if (!DefaultFaders.Loaded) {
        try {
            LoadDefaultFaders();
        } catch (const std::exception& e) {
            // Files are still added, with the built-in defaults.
            qWarning("Default fades could not be read: %s", e.what());
            return std::nullopt;
        }
    }
    return DefaultFaders.Entries[static_cast<size_t>(index)];
}

// Works in two passes over the table: the first compares the rows and gathers conflicts without
// posting anything, the second writes. A conflict found in the last row can thus still stop the
// save before the first row is changed.
TDefaultFadersSave WriteDefaultFaders(const TDefaultFaders& read, TRowWrite mode)
{
    // Types without a row in the table keep these starting values: what the editor read as stored,
    // and the cache as merged. Both copies also carry the Loaded flag on.
    TDefaultFadersSave result{false, {}, read, DefaultFaders};
    // The rows are compared and written under one hold of the table: nobody writes between.
    const THeldTables held({DefaultFaderTablePath()});
    TTable table;
    OpenDefaultFader(table);
    // Gives the merge two ways to fill the same row, once with the values the editor read and once
    // with the cache's, from which it can tell what the user changed. It works on the table's
    // current row, so the table must stand on the type's row when this is called.
    const auto merge = [&](size_t i) {
        return TRowMerge(
            table, [&](TDataSet& row) { WriteEntry(row, read.Entries[i]); },
            [&](TDataSet& row) { WriteEntry(row, DefaultFaders.Entries[i]); },
            mode.ShownOf(DefaultFadeTypes[i].Caption));
    };
    // The type index of the current row when it is a "Default" row, else -1.
    const auto defaultIndex = [&] {
        // A row of a known type under another name gives -1 as well, which keeps it out of both
        // passes.
        const int index = DefaultFadeIndex(table.FieldByName("FType").AsInteger());
        return table.FieldByName("FName").AsString() == DefaultName ? index : -1;
    };
    // Each type's first "Default" row holds its defaults: what the user changed in each, and
    // what another workplace changed there too since the window read it.
    std::array<bool, DefaultFadeTypeCount> seen{};
    for (table.First(); !table.Eof(); table.Next()) {
        const int index = defaultIndex();
        if (index < 0 || seen[static_cast<size_t>(index)])
            continue;
        const size_t i = static_cast<size_t>(index);
        seen[i] = true;
        TRowMerge row = merge(i);
        for (TRowConflict conflict : row.Conflicts()) {
            conflict.Record = DefaultFadeTypes[i].Caption;
            result.conflicts.push_back(conflict);
        }
        row.ReadStored([&](TDataSet& fields) { ReadEntry(fields, result.stored.Entries[i]); });
        row.ReadMerged([&](TDataSet& fields) { ReadEntry(fields, result.merged.Entries[i]); });
    }
    // Only checking mode stops here; in another mode the save goes on in spite of the conflicts
    // found.
    if (mode == TRowWrite::Check && !result.conflicts.empty())
        return result;

    // Each type's first "Default" row takes the changes in place and its further ones are
    // dropped, rather than all dropped and appended anew: the level columns the sound settings
    // keep in that row (FRMS, FHRMSLevel, FHPeakLevel) stay as they are.
    std::array<bool, DefaultFadeTypeCount> written{};
    table.First();
    // Advances only past rows that stay. With two rows of one type followed by a row of another,
    // the first is written, the second deleted, and the third, now in its place, is looked at on
    // the next turn without a Next().
    while (!table.Eof()) {
        const int index = defaultIndex();
        if (index < 0) {
            table.Next();
            continue;
        }
        const size_t i = static_cast<size_t>(index);
        if (!written[i]) {
            // Overwrite even when the caller asked for a check: conflicts were ruled out for all
            // rows above, and a check per row could refuse one after others were already written.
            merge(i).Post(TRowWrite::Overwrite);
            written[i] = true;
            table.Next();
            continue;
        }
        // The next row moves into the deleted one's place, except after the last row.
        const bool last = table.RecNo() == table.RecordCount();
        // Whether this was the last row had to be found out before the deletion, which changes the
        // record count the test relies on.
        table.Delete();
        if (last)
            break;
    }
    // What is left are the types that had no "Default" row. Such a row gets its RMS target here
    // too, as WriteEntry fills the fades and nothing of the levels.
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i])
            continue;
        table.Append();
        table.FieldByName("FType").SetAsInteger(DefaultFadeTypes[i].Type);
        table.FieldByName("FName").SetAsString(DefaultName);
        table.FieldByName("FHRMSLevel").SetAsInteger(DefaultHRMSLevel);
        WriteEntry(table, DefaultFaders.Entries[i]);
        table.Post();
    }
    // Reached only when every row was written. After an error the flag stays set, so the cache and
    // the edits in it remain in use.
    DefaultFaders.Loaded = false;
    result.saved = true;
    return result;
}

namespace {

// The first "Default" row of the type, or false at the table's end.
bool LocateDefaultRow(TTable& table, int type)
{
    for (table.First(); !table.Eof(); table.Next())
        if (table.FieldByName("FType").AsInteger() == type && table.FieldByName("FName").AsString() == DefaultName)
            return true;
    return false;
}

constexpr int DefaultRmsBlock = 30;

// Rounds down to a step first and clamps after: 33 gives 30, 4 gives 0 and then 5, 200 gives 150.
// The limits are themselves multiples of the step, so the clamp cannot spoil the rounding.
int RmsBlockInRange(int milliseconds)
{
    return std::clamp(milliseconds / RmsBlockStep * RmsBlockStep, RmsBlockStep, MaxRmsBlock);
}

}  // namespace

// Reads the table itself and leaves the fade cache alone. An error is logged and then looks the
// same to the caller as a type without a row.
std::optional<TLevelDefaults> ReadLevelDefaults(int type)
{
    try {
        TTable table;
        OpenDefaultFader(table);
        if (!LocateDefaultRow(table, type))
            return std::nullopt;
        TLevelDefaults levels;
        levels.PeakLevel = table.FieldByName("FHPeakLevel").AsInteger();
        levels.RmsLevel = table.FieldByName("FHRMSLevel").AsInteger();
        levels.RmsMode = table.FieldByName("FRMS").AsBoolean();
        return levels;
    } catch (const std::exception& e) {
        qWarning("Level defaults could not be read: %s", e.what());
        return std::nullopt;
    }
}

// Finds the type's row under a hold of the table, then either appends it with the given levels or
// merges them into it. Errors are logged and not passed on, so the caller has to look at the
// result: a failure to open the table leaves written false and conflicts empty.
TLevelDefaultsSave WriteLevelDefaults(int type, const TLevelDefaults& read,
                                      const TLevelDefaults& levels, bool withMode, TRowWrite mode)
{
    TLevelDefaultsSave result{false, {}, read, levels};
    // Without withMode the flag's column is not touched on either side of the merge, so the stored
    // mode stays and cannot count as changed.
    const auto write = [withMode](TDataSet& row, const TLevelDefaults& values) {
        row.FieldByName("FHPeakLevel").SetAsInteger(values.PeakLevel);
        row.FieldByName("FHRMSLevel").SetAsInteger(values.RmsLevel);
        if (withMode)
            row.FieldByName("FRMS").SetAsBoolean(values.RmsMode);
    };
    // The function returned holds a reference to its target, so it must be used while that target
    // lives; here it goes straight into the merge's read calls.
    const auto take = [](TLevelDefaults& into) {
        return [&into](TDataSet& row) {
            into.PeakLevel = row.FieldByName("FHPeakLevel").AsInteger();
            into.RmsLevel = row.FieldByName("FHRMSLevel").AsInteger();
            into.RmsMode = row.FieldByName("FRMS").AsBoolean();
        };
    };
    try {
        const THeldTables held({DefaultFaderTablePath()});
        TTable table;
        OpenDefaultFader(table);
        // A missing row leaves nothing to compare with, so the levels go in without a merge,
        // whatever the mode.
        if (!LocateDefaultRow(table, type)) {
            table.Append();
            table.FieldByName("FType").SetAsInteger(type);
            table.FieldByName("FName").SetAsString(DefaultName);
            write(table, levels);
            table.Post();
            table.FlushBuffers();
            result.written = true;
            return result;
        }
        // The fades in the row stay; of the levels, what the user changed from `read`.
        TRowMerge merge(
            table, [&](TDataSet& row) { write(row, read); },
            [&](TDataSet& row) { write(row, levels); }, mode.Shown());
        result.written = merge.Post(mode);
        result.conflicts = merge.Conflicts();
        merge.ReadStored(take(result.stored));
        // After a write, merged stays the levels passed in; a refused one fills it from the row.
        if (!result.written)
            merge.ReadMerged(take(result.merged));
        table.FlushBuffers();
    } catch (const std::exception& e) {
        qWarning("Level defaults could not be written: %s", e.what());
    }
    return result;
}

// The station ini has to be open around the access. The range is applied on reading as well as on
// writing, so a value of 33 put into the ini by other means is used as 30.
int ReadRmsBlockSize()
{
    OpenStationIni();
    const int milliseconds = ZMIni.StationIni->ReadInteger("Settings", "RMSSize", DefaultRmsBlock);
    CloseStationIni();
    return RmsBlockInRange(milliseconds);
}

void WriteRmsBlockSize(int milliseconds)
{
    OpenStationIni();
    ZMIni.StationIni->WriteInteger("Settings", "RMSSize", RmsBlockInRange(milliseconds));
    CloseStationIni();
}

// A fade-out of 5 s with a mix-out of 3 s becomes 3 s. A negative mix-out would make the fade-out
// negative too, so callers that may get one must raise it to 0 first.
void LimitFadeOut(TMixParams& mix)
{
    mix.FadeOut = std::min(mix.FadeOut, mix.MixOut);
}

// Copied field by field instead of as a whole, so the members of TMixParams that the editor does
// not use keep their initial values.
TMixParams DefaultFadeTabBlock(const TMixParams& entry, int index)
{
    TMixParams block;
    block.StartVolume = entry.StartVolume;
    block.EndVolume = entry.EndVolume;
    block.Start = entry.Start;
    block.FadeIn = entry.FadeIn;
    block.FadeOut = entry.FadeOut;
    block.MixOut = entry.MixOut;
    block.Abort = DefaultFadeHasAbort(index) ? entry.Abort : 0;
    block.NoAutoMix = entry.NoAutoMix;
    return block;
}

// An index outside the tabs is ignored. The block is taken by value, so limiting its fade-out
// leaves the caller's copy alone, and the tab's whole entry is replaced.
void StoreDefaultFadeTab(TDefaultFaders& faders, int index, TMixParams edited)
{
    if (index < 0 || index >= DefaultFadeTypeCount)
        return;
    LimitFadeOut(edited);
    faders.Entries[static_cast<size_t>(index)] = DefaultFadeTabBlock(edited, index);
}

// At a width of 160, a start of 0.5 s and a fade of 1 s end at 1.5 s, so 3 s are shown at 53
// pixels each: the start lies at x = 27 and full volume is reached at x = 80.
TFadeDiagram FadeInDiagram(const TMixParams& mix, int width, int height)
{
    TFadeDiagram d;
    // At least 1, so that a view of no or one pixel still gives a scale above zero.
    const int right = std::max(width - 1, 1);
    const int bottom = std::max(height - 1, 1);
    const double start = std::max(0.0, static_cast<double>(mix.Start));
    const double fadeEnd = start + std::max(0.0, static_cast<double>(mix.FadeIn));
    // At least two seconds and one second beyond the fade's end.
    const double seconds = std::max(2.0, std::ceil(fadeEnd + 1));
    const double scale = right / seconds;
    const int xStart = Round(start * scale);
    const int xEnd = Round(fadeEnd * scale);
    const int yStart = VolumeY(mix.StartVolume, height);
    // The outline rises straight up at the start, from silence to the start volume, and slopes
    // from there to full volume at the fade's end.
    d.Polygon = {{0, bottom}, {xStart, bottom}, {xStart, yStart}, {xEnd, 0}, {right, 0}, {right, bottom}};
    d.Handles = {{xStart, yStart}, {xEnd, 0}};
    d.Ticks = SecondTicks(seconds, scale, 0, 1);
    return d;
}

// At a width of 160, a mix-out of 2 s and a fade-out of 1.5 s show 3 s at 53 pixels each: the fade
// begins at x = 159 - 106 = 53 and ends 0.5 s before the file's end, at x = 159 - 27 = 132.
TFadeDiagram FadeOutDiagram(const TMixParams& mix, int width, int height)
{
    TMixParams m = mix;
    // Raised to 0 before the limit is applied, as LimitFadeOut would otherwise carry a negative
    // mix-out over to the fade-out.
    m.MixOut = std::max(0.0f, m.MixOut);
    m.FadeOut = std::max(0.0f, m.FadeOut);
    LimitFadeOut(m);
    TFadeDiagram d;
    const int right = std::max(width - 1, 1);
    const int bottom = std::max(height - 1, 1);
    const double seconds = std::max(2.0, std::ceil(static_cast<double>(m.MixOut) + 1));
    const double scale = right / seconds;
    // Times of the end side are measured back from the file's end, the right edge.
    const int xMix = right - Round(m.MixOut * scale);
    const int xEnd = right - Round((m.MixOut - m.FadeOut) * scale);
    const int yEnd = VolumeY(m.EndVolume, height);
    // At the fade's end the outline drops to the bottom whatever the end volume; the stretch from
    // there to the right edge stays empty.
    d.Polygon = {{0, bottom}, {0, 0}, {xMix, 0}, {xEnd, yEnd}, {xEnd, bottom}};
    d.Handles = {{xMix, 0}, {xEnd, yEnd}};
    d.Ticks = SecondTicks(seconds, scale, right, -1);
    return d;
}

void ShowDefaultMixSettings()
{
    std::unique_ptr<TFr_DefaultMix> form;
    // The window's constructor reads the table when the cache is not loaded, and its error is
    // caught here, before anything is shown. Running the window stays outside the try, so a later
    // error is not reported as a failed read.
    try {
        form = std::make_unique<TFr_DefaultMix>(QApplication::activeWindow());
    } catch (const std::exception& e) {
        ShowLoadError(e);
        return;
    }
    Dialogs().RunModal(*form);
}

// ---------------------------------------------------------------------------------------
// The editor window

TFr_DefaultMix::TFr_DefaultMix(QWidget* parent) : QDialog(parent)
{
    // Comes before any widget is made, since an error here leaves the constructor and there is
    // then no window.
    if (!DefaultFaders.Loaded)
        LoadDefaultFaders();
    // Taken before the first edit can reach the cache. It serves twice: as what a cancel puts
    // back, and as the values a save compares the rows with.
    opened_ = DefaultFaders;

    setObjectName("Fr_DefaultMix");
    setWindowTitle(QString::fromUtf8("Настройки фейдов по умолчанию"));

    TC = new TFadeTabBar(this);
    TC->setObjectName("TC");
    TC->setExpanding(false);
    for (const TDefaultFadeType& type : DefaultFadeTypes)
        TC->addTab(QString::fromUtf8(type.Caption));

    PType = new QLabel(this);
    PType->setObjectName("PType");
    PType->setAlignment(Qt::AlignCenter);
    PType->setAutoFillBackground(true);
    PType->setMinimumHeight(24);

    GBFadeIn = new QGroupBox(QString::fromUtf8("Фейд начала"), this);
    GBFadeIn->setObjectName("GBFadeIn");
    SEStartVol = MakeVolumeEdit(GBFadeIn, "SEStartVol");
    SEStart = MakeSecondsEdit(GBFadeIn, "SEStart", MaxPosition);
    SEFadeIn = MakeSecondsEdit(GBFadeIn, "SEFadeIn", MaxFade);
    // EditedBlock reads edits that are created only further down. That works because the function
    // is called from painting, which does not begin before the window is shown.
    fadeInView_ = new TFadeView(GBFadeIn, [this](int w, int h) { return FadeInDiagram(EditedBlock(), w, h); });
    auto* inForm = new QFormLayout;
    inForm->addRow(MakeLabel(GBFadeIn, "LStartVol", "Громкость (%)"), SEStartVol);
    inForm->addRow(MakeLabel(GBFadeIn, "LStart", "Начало фейда"), SEStart);
    inForm->addRow(MakeLabel(GBFadeIn, "LFadeIn", "Длина фейда"), SEFadeIn);
    auto* inLayout = new QHBoxLayout(GBFadeIn);
    inLayout->addLayout(inForm);
    inLayout->addWidget(fadeInView_, 1);

    GBFadeOut = new QGroupBox(QString::fromUtf8("Фейд окончания"), this);
    GBFadeOut->setObjectName("GBFadeOut");
    SEEndVol = MakeVolumeEdit(GBFadeOut, "SEEndVol");
    SEFadeOut = MakeSecondsEdit(GBFadeOut, "SEFadeOut", MaxFade);
    SEMixOut = MakeSecondsEdit(GBFadeOut, "SEMixOut", MaxPosition);
    fadeOutView_ = new TFadeView(GBFadeOut, [this](int w, int h) { return FadeOutDiagram(EditedBlock(), w, h); });
    auto* outForm = new QFormLayout;
    outForm->addRow(MakeLabel(GBFadeOut, "LEndVol", "Громкость (%)"), SEEndVol);
    outForm->addRow(MakeLabel(GBFadeOut, "LFadeOut", "Длина фейда"), SEFadeOut);
    outForm->addRow(MakeLabel(GBFadeOut, "LMixOut", "Позиция микса"), SEMixOut);
    auto* outLayout = new QHBoxLayout(GBFadeOut);
    outLayout->addLayout(outForm);
    outLayout->addWidget(fadeOutView_, 1);

    GBAbort = new QGroupBox(QString::fromUtf8("Фейд события"), this);
    GBAbort->setObjectName("GBAbort");
    // The abort fade is a fade like the others: it takes their range of 0 to 20 s.
    SEAbort = MakeSecondsEdit(GBAbort, "SEAbort", MaxFade);
    auto* abortForm = new QFormLayout(GBAbort);
    abortForm->addRow(MakeLabel(GBAbort, "LAbort", "Длина принудительного фейда (события)"), SEAbort);

    SBAutoMix = new QPushButton(this);
    SBAutoMix->setObjectName("SBAutoMix");
    BtnSave = new QPushButton(QString::fromUtf8("Сохранить настройки"), this);
    BtnSave->setObjectName("BtnSave");
    BtnCancel = new QPushButton(QString::fromUtf8("Отменить"), this);
    BtnCancel->setObjectName("BtnCancel");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SBAutoMix);
    bottom->addStretch();
    bottom->addWidget(BtnCancel);
    bottom->addWidget(BtnSave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TC);
    layout->addWidget(PType);
    layout->addWidget(GBFadeIn);
    layout->addWidget(GBFadeOut);
    layout->addWidget(GBAbort);
    layout->addLayout(bottom);

    // Must precede ShowEntry, which copies the type's caption from the tab and would otherwise
    // show it untranslated.
    if (Lang)
        Lang->Translate(*this);

    // Fills the edits from the first entry before any signal is connected. Connected earlier, the
    // tab bar's own change to its first tab would have stored the still empty edits over the
    // cache.
    ShowEntry(0);

    connect(TC, &QTabBar::currentChanged, this, &TFr_DefaultMix::TCChange);
    for (QSpinBox* edit : {SEStartVol, SEEndVol})
        connect(edit, &QSpinBox::valueChanged, this, &TFr_DefaultMix::EditChanged);
    // SEFadeOut is left out on purpose: its own handler limits it first and then calls EditChanged
    // itself.
    for (QDoubleSpinBox* edit : {SEStart, SEFadeIn, SEMixOut, SEAbort})
        connect(edit, &QDoubleSpinBox::valueChanged, this, &TFr_DefaultMix::EditChanged);
    connect(SEFadeOut, &QDoubleSpinBox::valueChanged, this, &TFr_DefaultMix::SEFadeOutChange);
    connect(SBAutoMix, &QPushButton::clicked, this, &TFr_DefaultMix::SBAutoMixClick);
    connect(BtnSave, &QPushButton::clicked, this, &TFr_DefaultMix::BtnSaveClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFr_DefaultMix::BtnCancelClick);
}

TFr_DefaultMix::~TFr_DefaultMix() = default;

// Reads through StoredNumber, the counterpart of ShowStoredNumber in ShowEntry, and not from the
// edits' value(), which could give back only what fits their range and decimals.
TMixParams TFr_DefaultMix::EditedBlock() const
{
    TMixParams block;
    block.StartVolume = StoredNumber(*SEStartVol);
    block.Start = static_cast<float>(StoredNumber(*SEStart));
    block.FadeIn = static_cast<float>(StoredNumber(*SEFadeIn));
    block.EndVolume = StoredNumber(*SEEndVol);
    block.FadeOut = static_cast<float>(StoredNumber(*SEFadeOut));
    block.MixOut = static_cast<float>(StoredNumber(*SEMixOut));
    block.Abort = static_cast<float>(StoredNumber(*SEAbort));
    block.NoAutoMix = noAutoMix_;
    return block;
}

// Overwrites the edits, so whatever they hold must have been stored or given up before. The index
// is not checked here and must be that of a tab.
void TFr_DefaultMix::ShowEntry(int index)
{
    current_ = index;
    const TMixParams block = DefaultFadeTabBlock(DefaultFaders.Entries[static_cast<size_t>(index)], index);
    // While this is set the change handlers do nothing. Otherwise merely showing a stored fade-out
    // of 5 s with a mix-out of 3 s would make SEFadeOutChange cut it to 3.
    filling_ = true;
    // A value the edits cannot hold is shown as such and kept unless the user changes it.
    ShowStoredNumber(*SEStartVol, block.StartVolume);
    ShowStoredNumber(*SEStart, block.Start);
    ShowStoredNumber(*SEFadeIn, block.FadeIn);
    ShowStoredNumber(*SEEndVol, block.EndVolume);
    ShowStoredNumber(*SEMixOut, block.MixOut);
    ShowStoredNumber(*SEFadeOut, block.FadeOut);
    ShowStoredNumber(*SEAbort, block.Abort);
    noAutoMix_ = block.NoAutoMix;
    filling_ = false;

    const TDefaultFadeType& type = DefaultFadeTypes[static_cast<size_t>(index)];
    QPalette palette = PType->palette();
    palette.setColor(QPalette::Window, ToQColor(type.Color));
    palette.setColor(QPalette::WindowText, ToQColor(ContrastTextColor(type.Color)));
    PType->setPalette(palette);
    PType->setText(TC->tabText(index));
    // The hidden edit still holds 0 on the other tabs, as DefaultFadeTabBlock gave it, so
    // EditedBlock can read it on every tab.
    GBAbort->setVisible(DefaultFadeHasAbort(index));
    ShowAutoMix();
    // The handlers that normally ask for a repaint were held back during the filling, so it is
    // asked for here.
    fadeInView_->update();
    fadeOutView_->update();
}

// The signal brings only the new index; the tab being left is known from current_. Its values have
// to be stored before ShowEntry fills the edits anew. Qt reports -1 when no tab is current.
void TFr_DefaultMix::TCChange(int index)
{
    if (index < 0 || index >= DefaultFadeTypeCount)
        return;
    StoreDefaultFadeTab(DefaultFaders, current_, EditedBlock());
    ShowEntry(index);
}

void TFr_DefaultMix::EditChanged()
{
    if (filling_)
        return;
    fadeInView_->update();
    fadeOutView_->update();
}

// With a mix-out of 3 s, typing 5 sets the edit back to 3; that raises the signal again, and the
// nested call finds nothing left to limit. Lowering the mix-out does not come here: the fade-out
// is then limited in the diagram and when the tab is stored, while the edit keeps its number.
void TFr_DefaultMix::SEFadeOutChange()
{
    if (!filling_ && StoredNumber(*SEFadeOut) > StoredNumber(*SEMixOut))
        SEFadeOut->setValue(StoredNumber(*SEMixOut));
    EditChanged();
}

// The button holds no state of its own. The flag reaches the cache with the rest of the block,
// when the tab is left or saved.
void TFr_DefaultMix::SBAutoMixClick()
{
    noAutoMix_ = !noAutoMix_;
    ShowAutoMix();
}

void TFr_DefaultMix::ShowAutoMix()
{
    SBAutoMix->setText(QString::fromUtf8(noAutoMix_ ? "Автомикс выключен" : "Автомикс включен"));
    SBAutoMix->setStyleSheet(noAutoMix_ ? "background-color: red; color: white;"
                                        : "background-color: green; color: white;");
}

// Expects the current tab's edits to be in the cache already, since WriteDefaultFaders compares
// and writes the cache and not the edits.
bool TFr_DefaultMix::WriteKeys()
{
    TDefaultFadersSave result;
    std::vector<TRowFieldCaption> captions = ShownFieldCaptions({{"FStartVol", SEStartVol},
                                                                 {"FStartTime", SEStart},
                                                                 {"FFadeInLen", SEFadeIn},
                                                                 {"FEndVol", SEEndVol},
                                                                 {"FFadeOutLen", SEFadeOut},
                                                                 {"FMixOut", SEMixOut},
                                                                 {"FAbort", SEAbort}});
    // The button's text tells its state; the question names the switch.
    captions.push_back({"FNoAutoMix", "Автомикс"});
    // The conflicts go back to the asking function, while the whole result is kept outside the
    // lambda for the case that the save is not made.
    if (SaveAskingConflicts("настроек фейдов по умолчанию", captions, [&](const TRowWrite& mode) {
            result = WriteDefaultFaders(opened_, mode);
            return result.conflicts;
        }))
        return true;
    // From now on the rows just read are the base: the next save compares with them, and a cancel
    // puts them back instead of the older ones. The cache takes the merged rows, so the user's
    // other changes stay on screen.
    opened_ = result.stored;
    DefaultFaders = result.merged;
    ShowEntry(current_);
    return false;
}

void TFr_DefaultMix::BtnSaveClick()
{
    // The other tabs were stored as they were left; the one on view has not been yet.
    StoreDefaultFadeTab(DefaultFaders, current_, EditedBlock());
    try {
        if (!WriteKeys())
            return;
    } catch (const std::exception& e) {
        // The edits stay in the window and in the cache, so saving can be tried again.
        DataBaseMessage(
            std::string("Настройки фейдов по умолчанию не сохранены:\r") + FailureText(e), mtError,
            mbOKOnly);
        return;
    }
    // Set before done(), which would otherwise put the old rows back into the cache and mark it as
    // loaded again, hiding what was just saved.
    saved_ = true;
    done(mrOk);
}

// QDialog brings Escape and the window's close button here too, so each of these ways of closing
// drops unsaved edits like the cancel button does.
void TFr_DefaultMix::done(int result)
{
    if (!saved_)
        DefaultFaders = opened_;
    QDialog::done(result);
}

void TFr_DefaultMix::BtnCancelClick()
{
    done(mrCancel);
}
