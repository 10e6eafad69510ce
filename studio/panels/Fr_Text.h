#pragma once

// The presenter texts panel: the texts the office scheduled for the hours around now, the
// countdown to the texts due next, an editor for the text being read and the reading window.
// While the schedule or the effect buttons' bindings cannot be read the page says why under
// its lists, keeps what it read before and reads them again every second.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QFrame>
#include <QPointer>

#include "platform/rtl/DateTime.h"
#include "shared/ZMLanguage.h"
#include "studio/panels/PresenterPanel.h"
#include "studio/panels/TextEffects.h"
#include "studio/panels/TextTimes.h"
#include "studio/shell/PageReading.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QTreeWidget;
class TFr_TextSCR;
class TPageNote;
class TZMFolder;
template <class Result>
class TOffThread;
struct TMediaFileRec;

class TF_Text : public QFrame, public TPresenterPanel {
    Q_OBJECT
public:
    explicit TF_Text(QWidget* parent = nullptr);
    ~TF_Text() override;

    QTabWidget* PC1;
    QListWidget* SGTime;
    QListWidget* SGText;
    QToolButton* SBRefresh;
    QTreeWidget* DLBT;
    QListWidget* SGAllText;
    QLineEdit* TextFind;
    QToolButton* SBAllRefresh;
    QTextEdit* MemoTxt;
    QToolButton* SBNewText;
    QToolButton* SBSave;
    QToolButton* SBBold;
    QToolButton* SBItalic;
    QToolButton* SBUnderLine;
    QToolButton* SB_Cut;
    QToolButton* SB_Copy;
    QToolButton* SB_Paste;
    QComboBox* CBSize;
    QComboBox* CBColor;
    QToolButton* SBZoomIn;
    QToolButton* SBZoomOut;
    QToolButton* SBShowTEXTSCR;
    QToolButton* SBCurrent;  // brings the due texts to the front
    QToolButton* SBStart;    // the due texts are read now: the next ones become due
    QLabel* LabCue;          // the countdown to the due texts
    QToolButton* SBStop;
    std::array<QToolButton*, 5> SB{};  // the effect buttons "1" to "5"
    QToolButton* SB5Next;
    QLabel* Img;  // marks the effect button last played
    // Under the scheduled texts while the schedule or the bindings cannot be read.
    TPageNote* LabUnread;
    QTimer* Timer;

    TTextEffects Effects;

    // The element on air and its position, for the reading window's time.
    std::function<bool(TMediaFileRec& element, double& position)> OnAirPosition;
    // The on-air panel's next button, for the reading window.
    std::function<void()> OnNext;
    // Brings the texts page to the front of the panel host.
    std::function<void()> ShowPage;

    void Init() override;
    void Run() override;
    void Stop() override;
    void Bye() override;
    void UpdateColors() override;

    void TimerTimer();
    void OpenCurrentText(bool advance);
    void SBSaveClick();
    // Offers to save a changed text; also asked when the studio closes.
    void CheckChange();
    void SBNewTextClick();
    // The effect button's action, shared with the reading window (which shows no marker and
    // whose presses never choose or delete).
    void SBPlayEffect(const QToolButton* button, bool marker);
    void SB5NextClick();
    void ViewEffects();
    // The captions of the buttons "1" to "5", which the reading window follows.
    std::array<std::string, 5> EffectCaptions() const;
    void SBShowTEXTSCRClick();
    void ShowTextFile(const std::string& path);

    bool Modified() const { return modified_; }
    // True while a text is still being read or filled into the editor.
    bool TextLoading() const;
    const std::string& CurrentText() const { return current_; }
    const TTextsCue& Cue() const { return cue_; }
    const TTextTimes* Times() const { return times_.get(); }
    TFr_TextSCR* ReadingWindow() const;

private:
    enum TTextsPart { tpSchedule, tpEffects };
    bool ReadTable(TTextsPart part, const char* unread, const std::function<void()>& read);
    void ReadEffects();
    void Reread();
    void ShowTimes();
    void SGTimeClick();
    void SGTextClick();
    void ShowAllTexts();
    void FindText(const QString& typed);
    void ShowCue();
    void DLBClick();
    void RefreshTree();
    std::filesystem::path SelectedFolder() const;
    void SelectOtherFile(int index);
    void DeleteEffect(int index);
    void EffectPress(QToolButton* button, Qt::MouseButton mouse, Qt::KeyboardModifiers keys);
    void ReViewFormat();
    void ReViewPaste();
    void Fill(TPresenterText text);
    void LoadStep();
    void ShowLoadError(const std::string& path, const std::string& error);
    void FinishLoad(bool loaded);
    std::string Text(const char* key, const char* fallback, const std::string& arg = {}) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TOffThread<TPresenterText>> read_;
    std::unique_ptr<TTextFiller> filler_;
    QTimer* loadTimer_;
    std::unique_ptr<TTextTimes> times_;
    TPageReading tables_{"Страница текстов"};
    TDateTime selected_ = 0;
    std::string current_;
    bool modified_ = false;
    bool loading_ = false;
    bool copyWhenLoaded_ = false;
    bool stopped_ = false;
    TTextsCue cue_{"---", 0};
    QPointer<TFr_TextSCR> reading_;
    std::unique_ptr<TZMFolder> tree_;
    TLanguageListVar texts_;
    Qt::KeyboardModifiers pressKeys_;
    bool pressFromPanel_ = false;
};
