#pragma once

// The song catalogue as the music lists and the authors' rights reports read it: every
// song of BaseSong in the order of artist, then title, with its card fields, and a look-up
// by artist and title for the played songs of the report rows.
//
// Report tables the studio wrote before it kept the whole artist hold only its first 48
// characters; such a row still finds its song by those 48 characters when the catalogue has
// exactly one song of that title whose artist begins with them.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TCatalogueSong {
    std::string Title;
    std::string Artist;
    std::string Category;
    double Length = 0;  // seconds
    double Intro = 0;   // seconds
    std::string Style;
    std::string Mood;
    std::string Sex;
    std::string Language;
    std::string AuthorM;
    std::string AuthorT;
    std::string Path;
    std::string Source;
    int Count = 0;           // plays counted by a report
    TDateTime LastPlay = 0;  // date and time of the last counted play
};

class TSongCatalogue {
public:
    // Reads BaseSong; `progress` is told the rows read and the row count now and then.
    void Load(const std::function<void(int read, int count)>& progress = {});
    std::vector<TCatalogueSong>& Songs() { return songs_; }
    const std::vector<TCatalogueSong>& Songs() const { return songs_; }
    // Index of the song with exactly that artist and title; the 48-character match for a
    // cut artist; -1 when none.
    int Find(const std::string& artist, const std::string& title) const;

private:
    std::vector<TCatalogueSong> songs_;
    std::map<std::pair<std::string, std::string>, int> exact_;
    // Songs by the first 48 characters of a longer artist and the title; -2 when several.
    std::map<std::pair<std::string, std::string>, int> cut_;
};
