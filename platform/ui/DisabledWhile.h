#pragma once

// A control disabled while the object lives: a button that opens a window or starts a work
// cannot be pressed again meanwhile, and is as it was again however the work ends, a failure
// that throws (a table another workplace holds) included. A control destroyed meanwhile is
// left alone.

#include <QPointer>
#include <QWidget>

class TDisabledWhile {
public:
    explicit TDisabledWhile(QWidget& control);
    ~TDisabledWhile();
    TDisabledWhile(const TDisabledWhile&) = delete;
    TDisabledWhile& operator=(const TDisabledWhile&) = delete;

private:
    QPointer<QWidget> control_;
    bool enabled_;  // its own setting, whatever its parent's
};
