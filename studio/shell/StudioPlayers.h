#pragma once

// The studio's two players (0 on air, 1 listen), owned by the main window from its start-up
// to its shut-down, and the checks that keep their output devices open.

#include <array>
#include <memory>
#include <string>

#include <QObject>

class QTimer;
class TZMPlayer;

inline constexpr int AirPlayer = 0;
inline constexpr int ListenPlayer = 1;

extern std::array<std::unique_ptr<TZMPlayer>, 2> StudioPlayers;

// Creates the missing players with the settings' queue, prescan and levels (no own timer:
// the interface thread's timers pump them).
void CreateStudioPlayers();
// Stops, closes and frees both players.
void FreeStudioPlayers();
// Opens the on-air (and, with pre-listen on, the listen) device named in the settings;
// an open that fails shows "Error start soundcard ...".
void OpenOutputDevices();
// True when every device the settings ask for is open.
bool SoundCardsOk();

// Pumps a player every 20 ms from the interface thread. Its timer keeps running inside the
// nested event loops of modal dialogs, so the device's queue stays filled while the
// interface waits for the user.
class TPlayerPump : public QObject {
    Q_OBJECT
public:
    static constexpr int Interval = 20;
    explicit TPlayerPump(int playerIndex, QObject* parent = nullptr);

    void Start();
    void Stop();
    void Tick();

private:
    QTimer* timer_;
    int index_;
    bool busy_ = false;
};
