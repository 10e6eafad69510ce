#pragma once

// "Поиск одинаковых песен": songs entered twice and artists written in more than one way.
// Three passes over the songs and three over the distinct artists each normalise a key,
// sort, and report pairs of equal keys; a later pass sees only what no earlier one dropped.

#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

class QTabWidget;
class QToolButton;
class TOrgFrame;
class TStringGrid;

struct TDupSong {
    std::string Path;
    double Length = 0;  // seconds
    std::string Title;
    std::string Artist;
    std::string TitleKey;
    std::string ArtistKey;
};
struct TDupArtist {
    std::string Artist;
    std::string Key;
};

// Upper-cased, trimmed of blanks and control characters.
std::string DupUpperKey(std::string_view text);
// The upper key without blanks, digits and the signs - = ' " ` . , & +; the upper key
// itself when nothing would be left.
std::string DupStrippedKey(std::string_view text);

// Pass labels, by pass mode 0..2.
inline constexpr const char* SongPassLabels[] = {"Name", "Write", "Artist"};
inline constexpr const char* ArtistPassLabels[] = {"Case", "Symbol", "Write"};

struct TDupSongPair {
    int Mode = 0;
    TDupSong Taken;  // the entry dropped
    TDupSong Found;  // the entry that stays
};
struct TDupArtistPair {
    int Mode = 0;
    std::string Taken;
    std::string Found;
};

// The three song passes over the entries (which keep only what no pass dropped).
std::vector<TDupSongPair> FindSongDuplicates(std::vector<TDupSong>& songs);
// The three artist passes.
std::vector<TDupArtistPair> FindArtistDuplicates(std::vector<TDupArtist>& artists);

// Every song of BaseSong, and the distinct artists.
std::vector<TDupSong> LoadDupSongs();
std::vector<TDupArtist> LoadDupArtists();

class TFR_FindDBLSng : public QWidget {
    Q_OBJECT
public:
    explicit TFR_FindDBLSng(TOrgFrame* browser, QWidget* parent = nullptr);
    ~TFR_FindDBLSng() override;

    QTabWidget* PC1;
    QWidget* TabSNG;
    QWidget* TabArtist;
    TStringGrid* SGFiles;
    TStringGrid* SGArt;
    QToolButton* SBRepeat;
    QToolButton* BtnCancel;
    std::vector<std::string> Paths;  // per data row of SGFiles

    void Execute();
    void SGFilesDblClick();
    void SGArtDblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PC1Resize();
    QPointer<TOrgFrame> browser_;
};

// Opens the finder on the browser (or brings the open one forward) and searches.
void ShowFindDuplicates(TOrgFrame* browser);
// Closes the finder when it is open.
void CloseFindDuplicates();
TFR_FindDBLSng* FindDuplicatesWindow();
