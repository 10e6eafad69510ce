#pragma once

// The music reports over the songs the studio played (report rows of kind 4) in a date range
// and day window: every play of one song, of one artist with a summary per title, every play
// with one song parameter and a summary per value, and plays grouped by parameter value,
// artist and title. Each fills the output grid and hands it to the workbook or the HTML
// service. The catalogue lists and the authors' rights reports of the same page build on
// the same range (SongLists.h, RightsReports.h).

#include <string>
#include <utility>
#include <vector>

#include "office/reports/RepRows.h"
#include "office/reports/ReportGrid.h"

// One summary line: plays and their time per key.
struct TMusicSummary {
    std::string Artist;
    std::string Title;
    std::string Value;
    int Count = 0;
    double Time = 0;  // seconds
};

// The parameter of the by-parameter and grouped reports: 0 category, 1 style, 2 mood,
// 3 language, 4 sex.
enum TSongParameter : int { spCategory, spStyle, spMood, spLanguage, spSex, spCount };

// "%5.1f" of part × 100 / total; an empty cell when the total is zero (there is no share
// of nothing).
std::string ShareText(double part, double total);

class TMusicReports {
public:
    TRepRange Range;

    // The pick list: distinct (artist, title) of the music rows for mode 0, distinct
    // artists (title empty) for mode 1, sorted byte by byte.
    std::vector<std::pair<std::string, std::string>> PickList(int mode) const;

    // The filling steps. Each sets the output grid (row 0 the captions).
    void Common_GenFile1Music(const std::string& artist, const std::string& title);
    void Common_GenFileArtist(const std::string& artist);
    // The summary of titles of the artist report as a grid.
    TReportGrid ArtistSummary() const;
    void Common_GenFileType(int parameter);
    void Common2_GenFileType(int parameter);
    void Common_GenFileTypeGroup(int parameter);
    void Common2_GenFileTypeGroup(int parameter);

    // The reports as the user asks for them (output by the office's output setting).
    bool GenFile1Music(const std::string& artist, const std::string& title);
    bool GenFileArtist(const std::string& artist);
    bool GenFileType(int parameter);
    bool GenFileTypeGroup(int parameter);

    static std::string ParameterCaption(int parameter);
    static const std::string& ParameterValue(const TRepRow& row, int parameter);

    const TReportGrid& Grid() const { return grid_; }
    const std::vector<TMusicSummary>& Summary() const { return summary_; }
    const TMusicSummary& Totals() const { return totals_; }

private:
    void ReadMusic(const std::string& where, const std::vector<TRepParam>& params,
                   const std::string& order, const std::function<void(const TRepRow&)>& row,
                   bool progress = false) const;
    void Clear();
    static TMusicSummary& Entry(std::vector<TMusicSummary>& list, const std::string& artist,
                                const std::string& title, const std::string& value);
    void SummaryGrid(int parameter, const std::string& totalLabel);

    bool OutputHtml(int kind, const std::string& subject, const std::string& title, int parameter);
    bool OutputWorkbook(int kind, const std::string& subject, const std::string& title,
                        int parameter);

    TReportGrid grid_;
    TReportGrid detail_;
    std::vector<TMusicSummary> summary_;
    std::vector<TMusicSummary> groups_;
    TMusicSummary totals_;
};
