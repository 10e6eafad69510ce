#pragma once

// What the page host asks of each presenter panel on its pages.

#include <cstdint>

class TPresenterPanel {
public:
    virtual ~TPresenterPanel() = default;
    virtual void Init() {}
    virtual void Run() {}
    virtual void Stop() {}
    virtual void Bye() {}
    // The host's 100 ms tick with the millisecond tick, for the panels that reload lazily.
    virtual void Tick(uint64_t) {}
    virtual void UpdateColors() {}
};
