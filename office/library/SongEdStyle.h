#pragma once

// The song card editor: a batch of song cards shown as a list of their paths; staff fill in
// title, artist, attributes and authors and store the selected cards into BaseSong. Cards
// stored leave the batch; the window closes with OK when the batch is empty.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "office/library/SongAttributes.h"
#include "office/library/SongStore.h"
#include "shared/audio/MixShapes.h"
#include "shared/media/SongCard.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TImage;
class TLedMetter;

// The card most recently stored by the editor.
extern TSongCard LastCard;

// Values of the controls written into a card when it is stored (see StoreCard).
struct TCardValues {
    std::string Artist;
    std::string Title;
    std::array<std::string, UseStyleTypeCount> Attributes;  // empty: none selected
    std::string AuthorM, AuthorT, Source;
    int Slipping = 0;
    double SlipDate = 0;
    double DateAdded = 0;
    int ReleaseYear = 0;  // 0: none given
};
// The card with the values applied as storing applies them (case modes, trimming, the day
// part "*" when none is chosen).
void ApplyCardValues(TSongCard& card, const TCardValues& values, int artistMode, int titleMode);
// What the card still lacks before it can be stored (artist, title, category, style, day
// part), as one sentence for the user; empty when nothing is missing.
std::string MissingForSave(const TCardValues& values);
// The title without "~" and all that follows it.
std::string TitleBeforeTilde(std::string_view title);

// Automatic fades and mix points for the card's file with the shape: its mix block and its
// mark date (today) change when the file could be read; otherwise the card stays as it was.
void AutoMixCard(TSongCard& card, const TMixShape& shape);

// The batch's orders: by path, by file name without its folder (both ignoring letter case,
// ascending), or by file date, newest first; cards that compare equal keep their order.
enum TBatchSort { bsPath = 0, bsFileName = 1, bsFileDate = 2 };
void SortBatch(std::vector<TSongCard>& batch, TBatchSort mode);
// The seek marker for a mouse position on the position bar while dragging: the length's
// share at x; the old marker when x lies in the bar's last two pixels.
double SeekMarkerAt(int x, int barWidth, double length, double marker);

class TSongEdStyleForm : public QDialog {
    Q_OBJECT
public:
    explicit TSongEdStyleForm(QWidget* parent = nullptr);
    ~TSongEdStyleForm() override;

    std::vector<TSongCard> Batch;
    // Each card of the batch as it came in, by its path: the song's row as the library read
    // it (a new song: the card as made), so that storing writes only what changed from it.
    struct TReadCard {
        TSongCard Card;
        TSongOrigin Origin = TSongOrigin::New;
    };
    std::map<std::string, TReadCard> ReadCards;

    QListWidget* LbArray;
    QLineEdit* EFnd;
    QComboBox* EArtist;
    QLineEdit* EName;
    QLineEdit* ETime;
    QDateEdit* DateAdd;
    QSpinBox* RxSlipping;
    QDateEdit* RxSlipDate;
    QComboBox* EAuthorM;
    QComboBox* EAuthorT;
    QComboBox* ESource;
    QSpinBox* EYRelease;
    QComboBox* CB_MArtist;
    QComboBox* CB_MName;
    std::array<QListWidget*, UseStyleTypeCount> AttributeBoxes{};
    QCheckBox* CBWriteTag;
    QPushButton* BtnSave;
    QPushButton* BtnClose;
    QToolButton* SBPlay;
    QToolButton* SBStop;
    QToolButton* SBReadName;
    QToolButton* SBExchange;
    QToolButton* SBRenIn;
    QToolButton* SBRenFldr;
    QToolButton* SBDelete;
    QToolButton* SBRdTag;
    QToolButton* SBDuet;
    QToolButton* SBSetMix;
    QLabel* LabState;
    QLabel* LabMissing;
    std::array<QToolButton*, 3> SBSort{};
    QToolButton* SBPlayStop;
    TLedMetter* iLed;
    TImage* PlayImg;
    QTimer* TimerPlay;

    TBatchSort SortMode = bsPath;
    double SeekMarker = -1;  // seconds; -1 when none
    bool Dragging = false;

    int ArtistMode = 0;
    int TitleMode = 0;

    size_t BatchSize() const { return Batch.size(); }
    void ShowList();
    void ShowCard();
    void CheckCard();
    void BtnSaveClick();
    void SBPlayClick();
    void SBStopClick();
    void SBPlayStopClick();
    void SortClick(TBatchSort mode);
    void TimerPlayTick();
    void SBReadNameClick();
    void SBExchangeClick();
    void MoveOrRename(bool intoArtistFolder);
    void SBDeleteClick();
    void SBRdTagClick();
    void SBDuetClick();
    // "Настроить звучание": the fade and cue editor on the current card.
    void SBSetMixClick();
    void AddAttribute(int type);
    void DeleteAttribute(int type);
    void CategoryChosen();
    void FillAttributeBoxes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StopDisplay();
    void HookPlayer();
    void UnhookPlayer();
    TSongCard* Current();
    // The card as it came in (the card itself, new, where none is kept).
    TReadCard ReadCard(const TSongCard& card) const;
    std::vector<int> SelectedRows() const;
    TCardValues ControlValues() const;
    // The card's fields as the window names them, for the message of a conflict.
    std::vector<TRowFieldCaption> FieldCaptions() const;
    void ShowError(const std::string& text);
    bool loading_ = false;
    bool playing_ = false;  // SBPlayStop stops on click
    bool hooked_ = false;
    TMediaFileRec playItem_;
    std::function<void(TMediaFileRec&)> savedStart_, savedStop_;
};

std::unique_ptr<TSongEdStyleForm> CreateSongCardEditor(QWidget* owner);
// Adds a card to the batch: one read from BaseSong (`TSongOrigin::Base`), or one made for a
// file, which storing adds to BaseSong when it is not there.
int AddSongToEditor(TSongEdStyleForm& editor, const TSongCard& card,
                    TSongOrigin origin = TSongOrigin::New);
// Runs the editor modally; true when every card of the batch was stored.
bool RunSongCardEditor(TSongEdStyleForm& editor, TSongCard& card);
// The editor on one card (taken by value).
bool EditSongCard(QWidget* owner, TSongCard card, TSongOrigin origin);
