#pragma once

// Lets the event loop run until a condition holds: what a test waits for comes from queued or
// timed work (a message shown at the next turn, a timer's tick).

#include <functional>

// Processes events until `condition` holds or half a minute has passed (which only a test that
// would hang reaches, however late a loaded machine runs the work); the condition's value.
bool ProcessEventsUntil(const std::function<bool()>& condition);
