#pragma once

// The presenter texts panel: the texts the office scheduled for the hours around now, the
// countdown to the texts due next, an editor for the text being read and the reading window.

#include <functional>
#include <memory>
#include <string>

#include <QFrame>
#include <QPointer>

#include "platform/rtl/DateTime.h"
#include "studio/panels/PresenterPanel.h"
#include "studio/panels/TextTimes.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class TFr_TextSCR;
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
    QListWidget* SGAllText;
    QLineEdit* TextFind;
    QToolButton* SBAllRefresh;
    QTextEdit* MemoTxt;
    QToolButton* SBSave;
    QToolButton* SBZoomIn;
    QToolButton* SBZoomOut;
    QToolButton* SBShowTEXTSCR;
    QToolButton* SBCurrent;  // brings the due texts to the front
    QToolButton* SBStart;    // the due texts are read now: the next ones become due
    QLabel* LabCue;          // the countdown to the due texts
    QTimer* Timer;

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
    void SBShowTEXTSCRClick();
    void ShowTextFile(const std::string& path);

    bool Modified() const { return modified_; }
    const std::string& CurrentText() const { return current_; }
    const TTextsCue& Cue() const { return cue_; }
    const TTextTimes* Times() const { return times_.get(); }
    TFr_TextSCR* ReadingWindow() const;

private:
    void Reread();
    void ShowTimes();
    void SGTimeClick();
    void SGTextClick();
    void ShowAllTexts();
    void FindText(const QString& typed);
    void CheckChange();
    void ShowCue();

    std::unique_ptr<TTextTimes> times_;
    TDateTime selected_ = 0;
    std::string current_;
    bool modified_ = false;
    bool loading_ = false;
    bool stopped_ = false;
    TTextsCue cue_{"---", 0};
    QPointer<TFr_TextSCR> reading_;
};
