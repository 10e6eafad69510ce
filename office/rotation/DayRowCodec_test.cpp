/*
 * Checks the codec in three ways: against the rows the generator saves, on edge values of the time
 * columns, and by a round trip through a row. Each test gets its own station from the fixture and
 * opens the EditList table for its field list. Only the first test puts rows into that table; the
 * others convert in memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "office/rotation/DayRowCodec.h"
#include "office/rotation/RotationTestSupport.h"
#include "platform/db/sql/LocalSql.h"

namespace {

const double kDay = EncodeDate(2026, 3, 16);
// The codec takes the date as a whole day number. It is derived from kDay, so kDay has to stay
// defined above it.
const int64_t kDayNumber = static_cast<int64_t>(kDay);

std::unique_ptr<paradox::ParadoxTable> EditListTable()
{
    return paradox::ParadoxTable::Open(ResolveTablePath(GetTablePath(kEditListTable)));
}

// The times all differ from one another, as do the texts, so two swapped columns show up in a
// comparison. Kind is left for the caller to set.
TMediaFileRec Element(const char* path, float length)
{
    TMediaFileRec e;
    e.Path = path;
    e.Title = "T";
    e.Artist = "A";
    e.Category = "Pop";
    e.Style = "S";
    e.Mood = "M";
    e.Sex = "F";
    e.Tempo = "Fast";
    e.Language = "EN";
    e.Mix.Length = length;
    e.Mix.Start = 0.25f;
    e.Mix.FadeIn = 1.5f;
    e.Mix.FadeOut = 2.0f;
    e.Mix.MixIn = 0.5f;
    e.Mix.MixOut = 3.0f;
    e.Mix.Abort = 1.0f;
    e.Mix.Intro = 12.0f;
    e.Mix.Outro = 8.0f;
    e.Mix.LinerTime = 4.0f;
    e.Mix.Amplification = -2.5f;
    e.Mix.StartVolume = 80;
    e.Mix.EndVolume = 100;
    e.Mix.NoAutoMix = true;
    e.Mix.Liner = "\\LINER.WAV";
    e.Mix.LinerMute = 40;
    return e;
}

// A row as the table gives it back: an empty text is stored blank.
paradox::Record AsStored(paradox::Record row)
{
    // The record was taken by value, so blanking its cells leaves the caller's row alone.
    for (paradox::Value& v : row)
        if (v.kind() == paradox::Value::Kind::Text && v.asText().empty())
            v = {};
    return row;
}

TPatternSlot Slot(uint8_t kind, TMediaFileRec element)
{
    TPatternSlot slot;
    slot.Kind = kind;
    slot.Element.Element = std::move(element);
    return slot;
}

class DayRowCodecTest : public testing::Test {
protected:
    RotationStation station;
};

// The generator's save and the workbench's writes of the same element give the same row, but
// for the liner, which the generator leaves to the transition editor, and the kind of a slot
// it never resolved.
TEST_F(DayRowCodecTest, TheGeneratorAndTheWorkbenchStoreAnElementAlike)
{
    // The slots are added after the lister is built and still get saved, so the lister works on
    // this very object, which must outlive it.
    TPlayListerData data;
    TFPlayLister lister(data);
    lister.SetDate(kDay);
    TMediaFileRec block = Element("1", 60);
    block.Mix.Amplification = 400;  // does not fit the column: left blank by both
    const std::vector<std::pair<uint8_t, TMediaFileRec>> saved = {
        {skCategory, Element("\\POP\\A.MP3", 215.2346f)},
        {skJingle, Element("\\ID.WAV", 5.0f)},
        {skBlock, block},
        {skFloating, TMediaFileRec{}},
    };
    // All slots go into hour 7, and their order gives the numbers 0 to 3 that the loop below
    // passes to ToRecord.
    for (const auto& [kind, element] : saved)
        data.Pattern.Hours[7].Slots.push_back(Slot(kind, element));
    lister.SaveWork();

    auto table = EditListTable();
    const TDayRowCodec codec(table->Fields());
    ASSERT_EQ(table->RecordCount(), saved.size());
    // Runs parallel to saved. The last entry has no effect, because the kind of the floating slot
    // is blanked before the comparison.
    const uint16_t kinds[] = {etMusic, etJingle, etCommand, etMusic};
    for (size_t n = 0; n < saved.size(); ++n) {
        SCOPED_TRACE(n);
        TMediaFileRec element = saved[n].second;
        element.Kind = kinds[n];
        paradox::Record workbench = codec.ToRecord(element, kDayNumber, 7, static_cast<int>(n));
        const paradox::Record generated = table->GetRecord(n);
        // The generated cells are checked for null first; blanking the same cells in the workbench
        // row then lets one comparison cover the whole record.
        EXPECT_TRUE(generated[codec.fNameLiner].isNull());
        EXPECT_TRUE(generated[codec.fMuteLiner].isNull());
        workbench[codec.fNameLiner] = {};
        workbench[codec.fMuteLiner] = {};
        if (saved[n].first == skFloating) {
            EXPECT_TRUE(generated[codec.fType].isNull());
            workbench[codec.fType] = {};
        }
        EXPECT_EQ(generated, AsStored(workbench));
    }
    // 215.2346 s is 215234.6 ms, which rounds up; cutting would give 215234.
    EXPECT_EQ(table->Get(0, codec.fTime).asInteger(), 215235);
    EXPECT_TRUE(table->Get(2, static_cast<size_t>(codec.fAmplif)).isNull());
}

TEST_F(DayRowCodecTest, TimesAreStoredAsWholeMillisecondsOfADay)
{
    auto table = EditListTable();
    const TDayRowCodec codec(table->Fields());
    // 0.4 ms rounds down to 0 and 0.6 ms up to 1. The last three inputs cover a negative value,
    // NaN and a length beyond the 86400 s of a day.
    const struct {
        float seconds;
        int64_t ms;
    } cases[] = {
        {3599.9f, 3599900},
        {0.0004f, 0},
        {0.0006f, 1},
        {-2.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {90000.0f, 86399999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        TMediaFileRec e;
        e.Mix.Length = c.seconds;
        const paradox::Record row = codec.ToRecord(e, kDayNumber, 0, 0);
        EXPECT_EQ(row[codec.fTime].asInteger(), c.ms);
        // The expected value comes from the stored milliseconds, not from the input, since limited
        // inputs do not return unchanged: 90000 s reads back as 86399.999 s.
        EXPECT_FLOAT_EQ(codec.FromRecord(row).Mix.Length, static_cast<float>(c.ms / 1000.0));
    }
}

TEST_F(DayRowCodecTest, AnElementComesBackFromItsRow)
{
    auto table = EditListTable();
    const TDayRowCodec codec(table->Fields());
    TMediaFileRec e = Element("\\POP\\B.MP3", 200.5f);
    e.Kind = etVoiceTrack;
    // The default blanks are used, so kind and liner are written and can be compared after the
    // return trip.
    const TMediaFileRec back = codec.FromRecord(codec.ToRecord(e, kDayNumber, 3, 2));
    EXPECT_EQ(back.Path.str(), e.Path.str());
    EXPECT_EQ(back.Kind, etVoiceTrack);
    EXPECT_EQ(back.Mix.Liner.str(), "\\LINER.WAV");
    EXPECT_EQ(back.Mix.LinerMute, 40);
    EXPECT_FLOAT_EQ(back.Mix.Amplification, -2.5f);
    EXPECT_FLOAT_EQ(back.Mix.Length, 200.5f);
    EXPECT_TRUE(back.Mix.NoAutoMix);
    EXPECT_EQ(back.Tempo.str(), "Fast");
    const paradox::Record marker = codec.Marker(kDayNumber);
    EXPECT_EQ(codec.Hour(marker), kMarkerHour);
    EXPECT_EQ(codec.Number(marker), -1);
}

}  // namespace
