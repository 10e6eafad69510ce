#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/media/FixedString.h"
#include "shared/media/MediaFileRec.h"

class TDataSet;
class TField;

// A song of the music base: its element followed by the fields only songs have.
struct TSongCard {
    TMediaFileRec Element;
    FixedString<32> DayPart;
    FixedString<64> MusicAuthor;
    FixedString<64> LyricsAuthor;
    FixedString<40> Source;
    double DateAdded = 0;
    double LastUse = 0;  // FDateUsed plus FHourUsed / 24
    double SlipDate = 0;
    double DateMark = 0;  // the day the song's fades were last set
    int32_t Rotation = 0;
    int32_t Slipping = 0;
    int16_t ReleaseYear = 0;
    int32_t ArtistGroupId = 0;
};

// Codes of single card fields, by which the library filters, shows and edits many cards.
enum TSongFieldCode : int {
    sfCategory = 0,
    sfArtist = 1,
    sfStyle = 2,
    sfMood = 3,
    sfTempo = 4,
    sfLanguage = 5,
    sfSex = 6,
    sfDateAdded = 7,
    sfDayPart = 8,
    sfMusicAuthor = 9,
    sfLyricsAuthor = 10,
    sfSource = 11,
    sfDateMark = 12,
    sfReleaseYear = 13,
};

// The column of a field code; a code outside 1..13 gives "FCategory".
void SongFieldName(int code, std::string& name);
// The field's value as text (dates as short dates); empty for a code outside 0..13.
void GetSongFieldText(const TSongCard& card, int code, std::string& text);

// Fills the card from the data set's current BaseSong row. Only the optional columns
// (FTemp, FHAmplif, FDateMark, FYoRelease, FIDGrpArt) may be missing; any other missing
// column raises EDatabaseError.
void ReadSongRecord(TDataSet& dataSet, TSongCard& card);
// The same for many rows of one data set: the columns are looked up once.
class TSongRecordReader {
public:
    explicit TSongRecordReader(TDataSet& dataSet);
    void Read(TSongCard& card) const;

private:
    std::vector<TField*> fields_;
};

// Puts the card into the fields of the data set's current BaseSong record (being edited, or
// `inserted`): what WriteSongRecord stores. A new record and `resetLastUse` clear the last use;
// a new record starts its rotation at 0, another keeps the card's.
void PutSongRecord(TDataSet& table, const TSongCard& card, bool inserted, bool resetLastUse);
// Stores the card into the BaseSong table file `baseSongPath` (the station's table path):
// the row with the card's path (letter case ignored) is updated, else a row is added.
// True when a row was added; false when one was updated or the table could not be opened.
bool WriteSongRecord(const TSongCard& card, bool resetLastUse, const std::string& baseSongPath);
