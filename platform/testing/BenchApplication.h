#pragma once

// The Qt application of a benchmark program that shows windows: offscreen, made on first use.

#include <QApplication>

inline QApplication& BenchApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Left to the end of the process: destroyed among the statics at exit, it would delete
    // the window system's input devices after the platform plug-in has gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
