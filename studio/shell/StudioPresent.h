#pragma once

// The studio's splash window: the version and the start-up's status line; it closes itself
// when the status text empties (the main loop has started) or after 50 s.

#include <string>

#include <QWidget>

class QLabel;
class QTimer;

// The program's version, read at start (the build gives it).
struct TZMVesionInfo {
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
    std::string Suffix;
    std::string Text() const;
};
extern TZMVesionInfo StudioVersion;
extern std::string SplashStatusText;

class TStudioPresent : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxTicks = 500;
    explicit TStudioPresent(QWidget* parent = nullptr);

    QLabel* LabVersion;
    QLabel* ShowLabel;
    QLabel* LabRAS;
    QTimer* TimerPresent;
    int Ticks = 0;

    void TimerPresentTimer();
};
