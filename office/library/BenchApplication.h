#pragma once

// The one Qt application of the library's benchmark binary. Each benchmark file's data is made
// after it and so goes before it at exit; two applications (one a file) tore each other
// down at exit.

#include <QApplication>

inline void EnsureBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}
