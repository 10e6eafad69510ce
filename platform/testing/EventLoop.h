#pragma once

// Lets the event loop run until a condition holds: what a test waits for comes from queued or
// timed work (a message shown at the next turn, a timer's tick).

#include <functional>

// Processes events until `condition` holds or ten seconds have passed; the condition's value.
bool ProcessEventsUntil(const std::function<bool()>& condition);
