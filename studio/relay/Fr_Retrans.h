#pragma once

// The relay frame on the studio's main window: the detector's status, the level of the active
// source, the event line, the buttons of the unconditional modes, the block button, the sample
// recording, the list of samples of the current set and one column of buttons per relay
// source. Its own 20 ms timer drives the relay (TRelayControl) and the displays. The shell's
// messages from the source modules reach it through RelayLink; the remote link's relay
// commands through the remote's "R" lines. While the sample set's tables cannot be read the
// sample list says why, and the set is read again every second.

#include "studio/relay/RelayControl.h"
#include "studio/relay/RelayDisplays.h"
#include "studio/shell/HotKeyActions.h"
#include "studio/shell/PageReading.h"
#include "studio/shell/StudioPanels.h"

#include <QFrame>

#include <array>
#include <functional>
#include <memory>

class TWinMSG;

// The relay's messaging through the link `link` gives (none: nothing is sent): a relay command
// (TRelayCommand and its value) goes to every module of the source without waiting, as window
// message 2102 with the command in its high word and the value in its low word, its answer
// coming later; the sources' modules are registered with the link under the source's index.
void LinkRelayHost(TRelayHost& host, std::function<TWinMSG*()> link);

class QBoxLayout;
class QLabel;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class TLedMetter;
class TPageNote;

class TF_Retrans : public QFrame, public TStudioPanel {
    Q_OBJECT
public:
    explicit TF_Retrans(QWidget* parent = nullptr);
    ~TF_Retrans() override;

    // What the relay asks of the on-air side (the shell's own services are filled in by Init);
    // set before Init.
    TRelayHost OnAir;

    void Init() override;
    void Run() override;
    void Stop() override;
    void Bye() override;
    void ApplyIndicators() override;
    void ChangeRetrans();

    TRelayControl* Control() const { return control_.get(); }
    void TimerTick();

    void Echo_Samples();
    void Echo_Detector_Status();
    void Show_Sources_Buttons();
    void New_Event(const std::string& text);
    // Writes the trace to "LogOut/yymmdd-hhnnss.out" beside the program; the file's path, or
    // empty when it could not be written.
    std::string PanStatusDblClick();
    void SBRecClick();
    void SGSampleDblClick(int row, int column);
    // The info strip with the relay title takes the level meter's place, or gives it back; a
    // vertical meter keeps the strip shown.
    void SBModeSrcClick();
    void ViewHeadStatus();

    QLabel* PanStatus;
    QLabel* DataEvent;
    QLabel* LabEvent;
    TLedMetter* ILedRetrans;
    QLabel* PanInfo;
    QToolButton* SBModeSrc;
    QToolButton* SBBlock;
    QToolButton* SBRunBroadcast;
    QToolButton* SBRunRetrans;
    QToolButton* SBRec;
    QTabWidget* PCRetrans;
    QTableWidget* SGSample;
    // Over the sample list while the set's tables cannot be read.
    TPageNote* LabUnread;
    QWidget* PanFC;
    QTimer* Timer;
    std::array<QToolButton*, kRelaySourceCount> RunButtons{};
    std::array<QToolButton*, kRelaySourceCount> ActiveButtons{};
    std::array<TColumnState, kRelaySourceCount> ColumnStates{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TRelayHost ShellHost();
    void HookRelayLink();
    // Shows the meter and the info strip by the info view and the meter's direction: a
    // horizontal meter stands in the head row in the strip's place (in a row of their own
    // above the buttons on a narrow frame), a vertical one at the right edge beside the page
    // control.
    void PlaceMeter();
    bool NarrowHead() const;
    // Adds the rows of the sample set, read through the frame's reading.
    void ReadSamples(TSamples& set);

    QBoxLayout* meterRow_ = nullptr;
    QBoxLayout* headRow_ = nullptr;
    QBoxLayout* pageRow_ = nullptr;
    bool infoView_ = false;
    bool narrowHead_ = false;

    std::unique_ptr<TRelayControl> control_;
    TPageReading samplesReading_{"Образцы ретрансляции"};
    std::array<std::string, 5> statusTexts_{};
    uint64_t nextColumns_ = 0;
    struct Language;
    std::unique_ptr<Language> language_;
    THotKeyBindings hotKeys_;
};
