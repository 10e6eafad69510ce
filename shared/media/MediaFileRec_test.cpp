/*
 * Checks the helpers of the element record through their public functions. The import cases run
 * against real side-car files in a temporary folder, written by one shared helper that starts from
 * the same old values, so that a kept value can be told from an imported one. The progress bar is
 * checked by reading single pixels back from the painted bitmap.
 */
#include "shared/media/MediaFileRec.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/rtl/Exceptions.h"
#include <QAbstractButton>  // ExtCtrls.h leans on it

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/testing/TempFolder.h"

TEST(FixedString, CutsToCharactersNotBytes)
{
    // A Cyrillic letter takes two bytes in UTF-8, so three characters here are six bytes; a cut by
    // bytes would split the second letter.
    FixedString<3> s("Привет");
    EXPECT_EQ(s.view(), "При");
    FixedString<4> ascii("abcdef");
    EXPECT_EQ(ascii.str(), "abcd");
    // Elements are copied whole between lists. A std::string member in the record would break this
    // property.
    EXPECT_TRUE(std::is_trivially_copyable_v<TMediaFileRec>);
}

TEST(MediaFileRec, PlayLengthIsNotClamped)
{
    TMediaFileRec e;
    e.Mix.Length = 10;
    e.Mix.Start = 1;
    e.Mix.MixIn = 2;
    e.Mix.MixOut = 3;
    EXPECT_DOUBLE_EQ(GetPlayLength(e), 4);
    // 10 - 1 - 2 - 12 gives -5, and the negative value has to come through.
    e.Mix.MixOut = 12;
    EXPECT_DOUBLE_EQ(GetPlayLength(e), -5);
}

TEST(MediaFileRec, KindTextKnownAndUnknown)
{
    struct Case {
        uint16_t kind;
        const char* text;
    } cases[] = {{1, "Влет"}, {2, "Вылет"}, {3, "VoiceTrack"}, {4, "Инфоблок"}, {5, "Джингл"},
                 {6, "Эффект DJ"}, {7, "Подложка"}, {8, "Добивка"}, {11, "Добивка"}, {10, "Ролик"},
                 {17, "Лайнер"}, {31, "ОШИБКА"}, {0, "kept"}, {9, "kept"}, {16, "kept"}};
    for (const Case& c : cases) {
        TMediaFileRec e;
        e.Kind = c.kind;
        // Set afresh for each case, so that a kind without a name cannot pass on the text of the
        // case before it.
        std::string text = "kept";
        GetElementKindText(e, text);
        EXPECT_EQ(text, c.text) << c.kind;
    }
    EXPECT_EQ(ElementKindInfo(etUnderlay).Table, "Underlays");
    EXPECT_EQ(ElementKindInfo(etAdvRoll).FolderKey, "Advertisting");
    // 20 is no enumerator and takes the default entry.
    EXPECT_TRUE(ElementKindInfo(20).Table.empty());
}

TEST(MediaFileRec, Hundredths)
{
    EXPECT_DOUBLE_EQ(HundredthsToFloat(-250), -2.5);
    EXPECT_EQ(FloatToHundredths(1.005), 100);   // 100.49999... after the binary cut
    EXPECT_EQ(FloatToHundredths(0.125), 12);    // halves go to the even neighbour
    // Here the even neighbour lies above: 13.5 goes up to 14, whereas 12.5 went down to 12.
    EXPECT_EQ(FloatToHundredths(0.135), 14);
    // The lowest 16-bit value still fits; 327.68 below would be 32768, one past the highest.
    EXPECT_EQ(FloatToHundredths(-327.68), -32768);
    EXPECT_THROW(FloatToHundredths(327.68), ERangeError);
    EXPECT_THROW(FloatToHundredths(-400), ERangeError);
}

namespace {

// Only the side-car is written, not song.mp3 itself, since the import looks at nothing but the
// side-car.
TMediaFileRec ImportWith(const TempFolder& folder, const std::string& body, bool* result = nullptr)
{
    const std::string media = folder.file("song.mp3").string();
    folder.write("song.mp3_dig", "[Audio]\n" + body);
    TMediaFileRec e;
    e.Title = "Old";
    e.Artist = "Old artist";
    // The basis for mix-out and outro in the cases that give no usable duration.
    e.Mix.Length = 200;
    const bool ok = ImportDigMarkers(media, e);
    if (result)
        *result = ok;
    return e;
}

}  // namespace

TEST(MediaFileRec, ImportDigMarkers)
{
    TempFolder folder;
    TMediaFileRec missing;
    EXPECT_FALSE(ImportDigMarkers(folder.file("none.mp3").string(), missing));

    bool ok = false;
    TMediaFileRec e = ImportWith(folder,
                                 "Title=Song name (radio edit)\nArtist=Band\nmsDuration=180000\n"
                                 "msStartOffset=1000\nmsIntro=3000\nmsLevelStart=500\nmsVocalStart=400\n"
                                 "msVocalEnd=170000\nmsOutro=175000\nmsStopOffset=1000\n"
                                 "dbLevelStart=-43\ndbLevelStop=-42\nGenre=Pop\n",
                                 &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.Title.view(), "Song name");
    EXPECT_EQ(e.Artist.view(), "Band");
    EXPECT_FLOAT_EQ(e.Mix.Length, 180);
    EXPECT_FLOAT_EQ(e.Mix.Start, 1);
    // The intro at 3 s less the start at 1 s. The level start at 0.5 s lies before the start and
    // so gives a fade-in of 0.
    EXPECT_FLOAT_EQ(e.Mix.MixIn, 2);
    EXPECT_FLOAT_EQ(e.Mix.FadeIn, 0);
    EXPECT_FLOAT_EQ(e.Mix.Intro, 0);
    EXPECT_FLOAT_EQ(e.Mix.Outro, 10);
    // 180 - 175 gives 5, and the stop offset of 1 s leaves 4 for both fades.
    EXPECT_FLOAT_EQ(e.Mix.MixOut, 5);
    EXPECT_FLOAT_EQ(e.Mix.FadeOut, 4);
    EXPECT_FLOAT_EQ(e.Mix.Abort, 4);
    // The two levels sit on either side of the silence threshold: -43 is below it, -42 is not and
    // gives -42 + 90.
    EXPECT_EQ(e.Mix.StartVolume, 0);
    EXPECT_EQ(e.Mix.EndVolume, 48);
    EXPECT_EQ(e.Style.view(), "Pop");
    EXPECT_TRUE(e.Mix.NoAutoMix);

    // A short duration keeps the old length; a title that opens with a bracket empties it.
    e = ImportWith(folder, "Title=(remark)\nmsDuration=500\nmsOutro=150000\ndbLevelStart=20\n", &ok);
    EXPECT_TRUE(ok);
    // 500 is the limit itself and does not count as a duration.
    EXPECT_FLOAT_EQ(e.Mix.Length, 200);
    EXPECT_FLOAT_EQ(e.Mix.MixOut, 50);
    // 200 - 150 leaves a mix-out of 50, which the upper limit cuts to a fade of 20.
    EXPECT_FLOAT_EQ(e.Mix.FadeOut, 20);
    EXPECT_EQ(e.Title.view(), "");
    EXPECT_EQ(e.Artist.view(), "Old artist");
    // 20 + 90 would be 110 and is capped.
    EXPECT_EQ(e.Mix.StartVolume, 100);

    // A mix-out below the stop offset gives a fade of 0.1 s.
    e = ImportWith(folder, "msDuration=10000\nmsOutro=9000\nmsStopOffset=5000\n", &ok);
    // 10 - 9 leaves 1 s, and less the offset of 5 s that is -4.
    EXPECT_FLOAT_EQ(e.Mix.FadeOut, 0.1f);

    // The malformed number throws inside the import, which turns it into false.
    ImportWith(folder, "msDuration=abc\n", &ok);
    EXPECT_FALSE(ok);
}

TEST(MediaFileRec, ProgressBar)
{
    TImage image;
    // With 100 columns and a length of 10, one unit is ten columns, so position 5 falls on column
    // 50.
    image.resize(100, 8);
    // Samples the top row, where the gradient still has its first colour.
    auto colorAt = [&](int x) { return image.Bitmap().pixelColor(x, 0); };
    DrawProgressBar(image, RGB(0, 0, 255), RGB(200, 0, 0), 10, 5, -1);
    EXPECT_EQ(colorAt(10).red(), 200);  // played: the gradient starts at the played colour
    EXPECT_EQ(colorAt(10).blue(), 0);
    EXPECT_EQ(colorAt(75).blue(), 255);  // the rest
    // A mark after the position: light green between them.
    DrawProgressBar(image, RGB(0, 0, 255), RGB(200, 0, 0), 10, 5, 8);
    // Mark 8 is column 80: 60 lies inside the span, 90 beyond it.
    EXPECT_EQ(colorAt(60).green(), 0xFF);
    EXPECT_EQ(colorAt(90).blue(), 255);
    // Before it: light red.
    DrawProgressBar(image, RGB(0, 0, 255), RGB(200, 0, 0), 10, 5, 2);
    // Mark 2 is column 20, so 30 lies in the part already played.
    EXPECT_EQ(colorAt(30).red(), 0xFF);
    EXPECT_EQ(colorAt(30).green(), 0x80);
    // Length 0: all of it in the rest colour.
    DrawProgressBar(image, RGB(0, 0, 255), RGB(200, 0, 0), 0, 5, 2);
    for (int x : {0, 50, 99})
        EXPECT_EQ(colorAt(x).blue(), 255) << x;
}
