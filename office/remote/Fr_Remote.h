#pragma once

// The remote studio frame: the connection bar, the studio's hour clock, the element on air
// with the player and block buttons, the relay, the studio's live hour list with its editing
// tools and, for administrators, the server's users. The link (TRemoteLink) does the work;
// the frame shows what it received and queues the command lines of its controls.

#include <array>
#include <functional>
#include <memory>

#include "office/library/DragSource.h"
#include "office/remote/FRemoteSettings.h"
#include "office/remote/RemoteLink.h"
#include "office/remote/RemoteMixWindow.h"
#include "platform/ui/Forms.h"

class QLabel;
class QMenu;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class TStringGrid;

class TFRemote : public TFrame {
public:
    explicit TFRemote(QWidget* parent = nullptr);
    ~TFRemote() override;

    void Init();
    void Bye();
    void TimerTimer();
    bool Active() const { return active_; }

    // The host hides its page "Управление" (not when Ctrl was held at the close).
    std::function<void()> OnHidePage;
    // The media folder of an element kind, for paths on the link.
    TMediaFolderOf MediaFolder;
    // What a drag from another list of the office brings (by its source code), the search of
    // an item in the library's bases and its pre-listening: the host's lists and player.
    std::function<std::vector<TMediaFileRec>(int code)> DroppedItems;
    std::function<void(const TMediaFileRec&)> FindInBase;
    std::function<void(const TMediaFileRec&)> PreListen;
    // The transition editor on the items of the live list (local full paths) with its
    // next-item callback; true when the user saved.
    TRemoteMixWindow::TEditor OpenMixEditor;
    // Puts a copy of an item into the library's pocket.
    std::function<void(const TMediaFileRec&)> AppendToPocket;

    TRemoteLink Link;

    QLabel* LStatus = nullptr;
    QPushButton* SBConnect = nullptr;
    QPushButton* SBSettings = nullptr;
    QPushButton* SBAdmin = nullptr;
    QPushButton* SBClose = nullptr;
    QStackedWidget* Pages = nullptr;
    QLabel* LOffline = nullptr;
    // Hour panel.
    QLabel* LHourLetter = nullptr;
    QLabel* LHourName = nullptr;
    QLabel* LNextLetter = nullptr;
    QLabel* LNextName = nullptr;
    QLabel* LCountdown = nullptr;
    // The special broadcast mode: hidden, yellow (one ends within a day) or red (one is on).
    QLabel* LSpecialMode = nullptr;
    QPushButton* SBNextHour = nullptr;
    QPushButton* SBReduce = nullptr;
    // On-air panel.
    QLabel* LKind = nullptr;
    QLabel* LSpan = nullptr;
    QLabel* LTitle = nullptr;
    QLabel* LArtist = nullptr;
    QPushButton* LTime = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* SBNext = nullptr;
    QPushButton* SBMute = nullptr;
    QPushButton* SBCycle = nullptr;
    QPushButton* SBPause = nullptr;
    QPushButton* SBPlay = nullptr;
    QPushButton* SBStop = nullptr;
    QPushButton* SBAdvAuto = nullptr;
    QPushButton* SBAdvHand = nullptr;
    QPushButton* SBInfoAuto = nullptr;
    QPushButton* SBInfoHand = nullptr;
    // Relay panel.
    QLabel* LRelayState = nullptr;
    QLabel* LRelaySource = nullptr;
    QLabel* LRelayInfo = nullptr;
    QPushButton* SBBroadcast = nullptr;
    QPushButton* SBRelay = nullptr;
    QPushButton* SBRelease = nullptr;
    std::array<QPushButton*, 4> SBSourceRun{};
    std::array<QPushButton*, 4> SBSourceActive{};
    // Live list.
    TStringGrid* SGPList = nullptr;
    QToolButton* RT_Mix = nullptr;
    QToolButton* RT_Lock = nullptr;
    QToolButton* RT_Delete = nullptr;
    QToolButton* RT_Countdown = nullptr;
    QToolButton* RT_Up = nullptr;
    QToolButton* RT_Down = nullptr;
    QToolButton* RT_Find = nullptr;
    QToolButton* RT_Play = nullptr;
    // The live list's popup menu (on an item, while the tools are enabled).
    QMenu* PMList = nullptr;
    // Administration.
    TStringGrid* SGUsers = nullptr;
    QLineEdit* EFindUser = nullptr;
    QPushButton* SBUserEdit = nullptr;
    QPushButton* SBUserAdd = nullptr;
    QPushButton* SBUserDelete = nullptr;
    QPushButton* SBUserDisconnect = nullptr;

    // Live-list actions on the selected item (index from 0; -1 none).
    int SelectedItem() const;
    void SelectItem(int index);
    void MoveElement(int from, int to);
    void DeleteElement();
    // Inserts what a drag of the source code brings before the item at `dropRow` (the list's
    // length: at the end); the studio is asked with one insert line per item.
    void DropItems(int code, int dropRow);
    // The transition editor on the selected item and the next one (n 1) or two (n 2); the
    // edited mix values go back to the studio as change lines.
    void CallTracker(int n);
    // The mix command of the button or a double click: two files with Ctrl held, else three.
    void MixClick(bool ctrlHeld);
    void RT_FindClick();
    void PlayFileClick();
    void SelectCell();
    void AdminClick();
    void AddUser();
    void EditUser(const std::string& data);
    // The pocket took a drag of this list: the item the drag began on goes into the pocket
    // and, unless `copyOnly` or Ctrl was held at the drag's start, leaves the studio's list as
    // the delete button takes it out (with its question). False when no item was dragged.
    bool fPocket_Copy(bool copyOnly);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Command(const std::string& line);
    void ShowConnect();
    void ShowView();
    void ShowData();
    void ShowHour();
    void ShowCurrent();
    void ShowStatusWord();
    void ShowStudio();
    void ShowRelay();
    void ShowUsers();
    void ShowList();
    void ClearCaptions();
    void ItemCommand(const char* kind);

    std::unique_ptr<QTimer> timer_;
    bool active_ = false;
    bool remaining_ = true;
    int dragStart_ = -1;
    bool dragCtrl_ = false;  // Ctrl held at the press the drag began with
    TDragArm dragArm_;

    TRemoteUserEntry selectedUser_;
};
