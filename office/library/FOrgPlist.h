#pragma once

// The library window: the day playlist workbench on the left, the library's source panels on
// pages on the right (the song browser first). At most one exists.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

class QSplitter;
class QTabWidget;
class TFrGuide;
class TF_Jingles;
class TF_PlayBack;
class TF_Voice;
class TFrPocket;
class TOrgFrame;
struct TMediaFileRec;

class TOrgPlist : public QWidget {
    Q_OBJECT
public:
    explicit TOrgPlist(QWidget* parent = nullptr);
    ~TOrgPlist() override;

    QWidget* PanLists;
    QSplitter* Splitter;
    QWidget* PanOrgs;
    QTabWidget* PC1;
    TOrgFrame* OrgFrame1;
    TFrGuide* FRGuide1;
    TF_Jingles* F_Jingles1;
    TF_PlayBack* F_PlayBack1;
    TF_Voice* F_Voice1;
    TFrPocket* FrPocket1;
    QWidget* Fr_EditRotate1 = nullptr;  // the rotation editor, when the program hands it in
    QWidget* Workbench = nullptr;

    void PC1Change();
    // The main timer's tick for the frames of the pages.
    void Tick();
    // Full view: the workbench alone fills the window; normal view: both sides. The page the
    // workbench shows stays.
    void SetFullViewMode(bool full);
    bool FullView = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The splitter stops where the song browser's captions (its buttons and field choices)
    // would be cut, and never below the page side's old 370 pixels.
    void KeepBrowserWhole();
    std::vector<std::pair<QWidget*, std::function<void(QWidget*)>>> handedFrames_;  // frame, its Init
};

// The day playlist workbench lives in a folder above the library: the program hands in how
// to make it inside the left panel and whether it lets the window close.
struct TWorkbenchPanel {
    std::function<QWidget*(QWidget* parent)> Create;
    std::function<bool(QWidget* panel)> Close;
    // Hands the workbench the window's switch between full and normal view.
    std::function<void(QWidget* panel, std::function<void(bool full)> setFullView)> HookFullView;
};
void SetWorkbenchPanel(TWorkbenchPanel panel);

// The places of the window's pages, in their order. A page whose frame lives in a folder
// above the library is handed in by the program: how to make its frame, and its Init, which
// runs each time the page becomes active. Pages nobody hands in are left out.
enum TLibraryPageSlot { lpBaseSongs, lpJingles, lpVoice, lpPlayback, lpGuide, lpERotate, lpPocket };
struct TLibraryPage {
    std::string Caption;
    std::function<QWidget*(QWidget* parent)> Create;
    std::function<void(QWidget* frame)> Init;
};
// An empty page (no Create) takes the slot's page away again.
void SetLibraryPage(TLibraryPageSlot slot, TLibraryPage page);

// The caption: with more than one station configured, the station's name follows it.
std::string LibraryWindowCaption(int stationCount, const std::string& stationName);
// The width the workbench's side starts with when no splitter place is stored: what the
// workbench asks, at least 430 pixels, but never so wide that the window with the 370-pixel
// song side could not fit the screen's width. The splitter moves it freely afterwards.
int LibraryListsStartWidth(int workbenchWidth, int songsWidth, int screenWidth, int splitterWidth);

// The one library window, if open.
TOrgPlist* LibraryWindow();
// Opens the window, or brings the open one to the front.
void ShowLibraryWindow();
// The element a drag of the source code carries, from the open window's page (jingles, beds,
// voice tracks, the pocket, which gives it up unless it keeps a copy); false when there is none.
bool LibrarySelectedElement(int code, TMediaFileRec& element);
