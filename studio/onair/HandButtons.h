#pragma once

// The three block buttons of the on-air panel (advertising blocks, information blocks,
// presenter texts): whether a due block waits for the presenter, the count-down the Put button
// shows, and the hold that ends by itself after the station's delay. The scheduler reads the
// state before it puts a block on air and sets the hold again afterwards.

#include <array>
#include <cstdint>
#include <string>

enum THandIndex : uint8_t { hbAdvert = 0, hbInfo = 1, hbTexts = 2 };

// States: 0 off (blocks go on air at their time), 1 automatic hold (a due block waits for the
// presenter), 2 released by hand.
enum THandState : uint8_t { hsOff = 0, hsHold = 1, hsReleased = 2 };
// Displays: 0 plain, 1 under a minute, 2 under 16 s, 3 holding.
enum THandDisplay : uint8_t { hdPlain = 0, hdMinute = 1, hdSoon = 2, hdHolding = 3 };

struct THandButton {
    uint8_t State = hsOff;
    bool Ready = false;
    double HoldUntil = 0;
    uint8_t Display = hdPlain;
    std::string Text;
    int32_t Number = 0;  // the count-down last sent to the remote peer
};

// What one count-down step looks at.
struct THandCountDown {
    double Insert = 0;     // the insert moment (date-time); 0 none
    double BlockTime = 0;  // the block's air time
    bool Empty = false;    // the block has no elements
    bool Measuring = false;
    int DelaySeconds = 0;  // the station's hold delay
    double Now = 0;
};

// The count-down number of a block with no start time and of one too far ahead.
inline constexpr int32_t kHandNoStart = -86402;
inline constexpr int32_t kHandFarAhead = 86401;

class THandButtons {
public:
    std::array<THandButton, 3> Buttons{};

    void Reset() { Buttons = {}; }
    THandButton& operator[](THandIndex index) { return Buttons[index]; }
    const THandButton& operator[](THandIndex index) const { return Buttons[index]; }

    // Auto: off and automatic hold in turn; a delay of 0 keeps the button off.
    void ToggleAuto(THandIndex index, int delaySeconds);
    // Put: a due block held automatically is released; false when nothing was held.
    bool Release(THandIndex index);
    // The block was put on air: the next one is held again unless the button is off.
    void BlockInserted(THandIndex index);
    // True while a due block must wait for the presenter.
    bool Holds(THandIndex index) const { return Buttons[index].State == hsHold; }
    // One step of the count-down; true when the number changed (it goes to the remote peer).
    bool CountDown(THandIndex index, const THandCountDown& in);

private:
    void SetState(THandButton& button, uint8_t state);
};
