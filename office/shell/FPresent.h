#pragma once

// The splash window shown while the office program starts: the program's version and one
// status line that the start sequence and the table checks update as they go. Creating it
// also fills the program's version record (MainVersion) from the version the build gave.

#include <string>
#include <string_view>

#include <QImage>
#include <QRegion>
#include <QWidget>

class QLabel;
class QTimer;
class TImage;

// The version the program was built as; the program states it once at start-up (its build
// system knows it, there is no version resource to read).
struct TVersionInfo {
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
};
void SetVersionInfo(const TVersionInfo& info);
const TVersionInfo& VersionInfo();

// The status line: up to 64 characters; empty means the start has finished.
inline constexpr size_t StatusTextChars = 64;
extern std::string StatusText;
void SetStatusText(std::string_view text);
// Refreshes since the splash was created; 999 closes it (also set on a start failure).
inline constexpr int SplashCloseCount = 999;
extern int RefreshCounter;
// While set, the splash is not refreshed (the station window is open).
extern bool SplashPaused;

// The window's shape: every run of pixels other than the key colour in rows 1.. and columns
// 1..width-2 of the picture; row 0 and the outer columns never belong to it.
QRegion BitmapToRegion(const QImage& image, QRgb keyColor);

class TPresent : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshInterval = 10;   // ms
    static constexpr int MaxRefreshes = 500;

    explicit TPresent(QWidget* parent = nullptr);

    TImage* Image1;
    QLabel* LabRAS;
    QLabel* LabVersion;
    QLabel* ShowLabel;

    // One refresh of the status line and its counter.
    void Refresh();
    // Every 10 ms: a refresh unless paused; closes the window once the counter is 999.
    void TimerTick();

private:
    void FormCreate();

    QTimer* timer_;
};
