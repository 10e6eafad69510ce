#pragma once

// The library window: the day playlist workbench on the left, the library's source panels on
// pages on the right (the song browser first). At most one exists.

#include <functional>

#include <QWidget>

class QSplitter;
class QTabWidget;
class TFrGuide;
class TOrgFrame;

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
    QWidget* Workbench = nullptr;

    void PC1Change();
    // The main timer's tick for the frames of the pages.
    void Tick();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The day playlist workbench lives in a folder above the library: the program hands in how
// to make it inside the left panel and whether it lets the window close.
struct TWorkbenchPanel {
    std::function<QWidget*(QWidget* parent)> Create;
    std::function<bool(QWidget* panel)> Close;
};
void SetWorkbenchPanel(TWorkbenchPanel panel);

// The caption: with more than one station configured, the station's name follows it.
std::string LibraryWindowCaption(int stationCount, const std::string& stationName);

// The one library window, if open.
TOrgPlist* LibraryWindow();
// Opens the window, or brings the open one to the front.
void ShowLibraryWindow();
