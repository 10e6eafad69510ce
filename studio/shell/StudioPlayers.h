#pragma once

// The studio's two players (0 on air, 1 listen), owned by the main window from its start-up
// to its shut-down, and the checks that keep their output devices open.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "studio/shell/StudioMonitor.h"

class QTimer;
class TZMPlayer;
struct LadspaRefusal;

inline constexpr int AirPlayer = 0;
inline constexpr int ListenPlayer = 1;

extern std::array<std::unique_ptr<TZMPlayer>, 2> StudioPlayers;

// Creates the missing players with the settings' queue, prescan and levels (no own timer:
// the interface thread's timers pump them).
void CreateStudioPlayers();
// Stops, closes and frees both players.
void FreeStudioPlayers();
// Hands the settings the players take over while running to both players: the on-air
// output gain and the auto-mix threshold (which every element loaded from then on uses).
void ApplyPlayerSettings();
// Opens the on-air (and, with pre-listen on, the listen) device named in the settings;
// an open that fails shows "Error start soundcard ...".
void OpenOutputDevices();
// True when every device the settings ask for is open.
bool SoundCardsOk();

// The on-air player's DSP chain, kept in the order of the settings' plug-in list. Plug-ins
// come only from the settings' plug-in folder.
//
// Loads every plug-in of the list into the on-air player when its output is open; one that
// cannot be loaded is entered into the work monitor and dropped from the list. Runs once,
// after the on-air panel's Init: a chain that is already loaded is left as it is.
void LoadAirPlugins();
// Why a plug-in was refused, in Russian and without the plug-in folder (the settings name it),
// the names it carries marked for the work monitor's line.
TMonitorText PluginRefusalWords(const LadspaRefusal& refusal);
// Checks the plug-in file on a thread of its own, so that the player's queue is fed meanwhile
// (the check takes up to seconds), and only when it passed hands it to the chain and appends
// it to the list. `done` gets an empty text then, else why it was refused (in Russian); it is
// called on the interface thread: after AddAirPlugin returned, or at once when there is no
// on-air player.
void AddAirPlugin(const std::string& name, std::function<void(const std::string& failure)> done);
// Removes entry `row` of the list, and its plug-in from the chain when it is there.
void RemoveAirPlugin(int row);
// Swaps entry `row` with its neighbour `row + step`, in the list and in the chain.
void MoveAirPlugin(int row, int step);
// The chain position of entry `row` of the list; -1 when that plug-in is not loaded.
int AirPluginIndex(int row);
// The properties of entry `row`: its file, the plug-in's own name and its place in the chain.
std::string AirPluginProperties(int row);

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
