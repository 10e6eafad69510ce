#pragma once

#include <optional>

// Default fades: the fades, volumes and mix-out a newly added element receives, one row
// named "Default" per element type in the table DefaultFader, kept in a cache for the run;
// and their editor, opened from the settings window.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>
#include <QPoint>

#include "office/shell/RowMerge.h"
#include "platform/ui/Graphics.h"
#include "shared/media/MediaFileRec.h"

// The element types that have default fades, in the order of the editor's tabs.
struct TDefaultFadeType {
    uint16_t Type;
    const char* Caption;
    TColor Color;
};
inline constexpr int DefaultFadeTypeCount = 8;
extern const std::array<TDefaultFadeType, DefaultFadeTypeCount> DefaultFadeTypes;

// The tab index of an element type; -1 for a type without default fades.
int DefaultFadeIndex(int type);
// Only music and fill-ups have a stored abort fade; the other tabs show and keep 0.
bool DefaultFadeHasAbort(int index);

// The cache: one mix block per tab, of which only start and end volume, start, fade-in,
// fade-out, mix-out, abort and the no-automix flag are used.
struct TDefaultFaders {
    std::array<TMixParams, DefaultFadeTypeCount> Entries{};
    bool Loaded = false;
};
extern TDefaultFaders DefaultFaders;

// The path of DefaultFader from the office's table paths (empty before they are built).
std::string DefaultFaderTablePath();

// Reads each type's first "Default" row into the cache and sets the loaded flag; a row without a
// name is named "Default" in the table on the way. On a table that cannot be read the error reaches
// the caller and the cache stays unloaded (its entries zero).
void LoadDefaultFaders();
struct TDefaultFadersSave {
    bool saved = false;
    // Another workplace changed, since `read`, what the user changed too (each conflict's
    // record is the tab's caption): nothing was written (office/shell/RowMerge.h).
    std::vector<TRowConflict> conflicts;
    TDefaultFaders stored;  // the rows as they are stored now
    TDefaultFaders merged;  // those with the user's other changes
};
// Stores the cache as one "Default" row per type and clears the loaded flag, so the next
// reader reads the table again: of each type's first "Default" row only the values the cache
// changed from `read` (the rows as the editor read them) are written (RowMerge.h), its further
// ones are dropped, and a type without one gets it. The level columns of that row are kept.
TDefaultFadersSave WriteDefaultFaders(const TDefaultFaders& read, TRowWrite mode);

// The stored default block of an element type, read into the cache on first use: what the
// library's LoadDefaultMix gives a newly added element (the program hands it in). Nothing for
// a type without defaults or when the table cannot be read.
std::optional<TMixParams> StoredDefaultMix(int type);

// The level defaults of an element type, kept in its "Default" row of DefaultFader beside
// its default fades: the targets of the level measurement in hundredths of a dB and whether
// it measures RMS rather than peak.
struct TLevelDefaults {
    int PeakLevel = 0;
    int RmsLevel = 0;
    bool RmsMode = false;
};
// Nothing when the type has no "Default" row or the table cannot be read.
std::optional<TLevelDefaults> ReadLevelDefaults(int type);
struct TLevelDefaultsSave {
    bool written = false;  // false: a conflict, or the table could not be written
    // Another workplace changed, since `read`, a level the user changed too: nothing was
    // written (office/shell/RowMerge.h).
    std::vector<TRowConflict> conflicts;
    TLevelDefaults stored;  // the row's levels as stored now
    TLevelDefaults merged;  // in conflict: those with the user's other changes
};
// Writes the targets, and with `withMode` the RMS flag, into the type's first "Default" row,
// of them what changed from `read` (the levels as the window read them), or appends the row
// when there is none, and flushes the table; the fades in the row stay. A table that cannot be
// written leaves the defaults as they were.
TLevelDefaultsSave WriteLevelDefaults(int type, const TLevelDefaults& read,
                                      const TLevelDefaults& levels, bool withMode, TRowWrite mode);

// The block of the RMS measurement in ms, key RMSSize of the station ini's Settings: a
// multiple of 5 within 5..150, 30 when absent.
constexpr int RmsBlockStep = 5;
constexpr int MaxRmsBlock = 150;
int ReadRmsBlockSize();
void WriteRmsBlockSize(int milliseconds);

// The fade-out starts at the mix-out point, so it can be no longer than the mix-out.
void LimitFadeOut(TMixParams& mix);
// The block a tab shows for a cache entry: the used fields only, abort 0 where the tab
// has no abort fade.
TMixParams DefaultFadeTabBlock(const TMixParams& entry, int index);
// Keeps the edited block of a tab in its cache entry, its fade-out limited to its mix-out.
void StoreDefaultFadeTab(TDefaultFaders& faders, int index, TMixParams edited);

// The small diagrams of the editor's two fade groups: the sound's outline as a polygon,
// the corners the values move (drawn as handles) and a tick at every whole second.
struct TFadeDiagram {
    std::vector<QPoint> Polygon;
    std::vector<QPoint> Handles;
    std::vector<int> Ticks;  // x of each second
};
// The fade-in: silence up to the start, then from the start volume up to full volume at the
// end of the fade-in, then full volume.
TFadeDiagram FadeInDiagram(const TMixParams& mix, int width, int height);
// The end of the element, its right edge being the file's end: full volume up to the mix-out
// point, then down to the end volume over the fade-out.
TFadeDiagram FadeOutDiagram(const TMixParams& mix, int width, int height);

// Opens the default-fades editor modally; an unreadable table is reported and the editor
// stays closed.
void ShowDefaultMixSettings();

// ---------------------------------------------------------------------------------------
// The editor window

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabBar;
class QWidget;

class TFr_DefaultMix : public QDialog {
    Q_OBJECT
public:
    explicit TFr_DefaultMix(QWidget* parent = nullptr);
    ~TFr_DefaultMix() override;

    QTabBar* TC;
    QLabel* PType;
    QGroupBox* GBFadeIn;
    QSpinBox* SEStartVol;
    QDoubleSpinBox* SEStart;
    QDoubleSpinBox* SEFadeIn;
    QGroupBox* GBFadeOut;
    QSpinBox* SEEndVol;
    QDoubleSpinBox* SEFadeOut;
    QDoubleSpinBox* SEMixOut;
    QGroupBox* GBAbort;
    QDoubleSpinBox* SEAbort;
    QPushButton* SBAutoMix;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    // Tab change: the block of the tab being left goes back to the cache, the new tab's
    // entry is shown.
    void TCChange(int index);
    void SBAutoMixClick();
    void BtnSaveClick();
    void BtnCancelClick();
    // Writes the edits; false when they stay unsaved (the user chose to read the rows again).
    bool WriteKeys();

    // Closing without saving puts back the cache as it was when the window opened.
    void done(int result) override;

private:
    void ShowEntry(int index);
    TMixParams EditedBlock() const;
    void EditChanged();
    void SEFadeOutChange();
    void ShowAutoMix();

    // The cache as the window found it: cancelled edits must not reach the next added files.
    TDefaultFaders opened_;
    bool saved_ = false;
    int current_ = 0;
    bool noAutoMix_ = false;
    bool filling_ = false;
    QWidget* fadeInView_ = nullptr;
    QWidget* fadeOutView_ = nullptr;
};
