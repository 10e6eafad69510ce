#pragma once

// The office's hidden query window, made at program start right after the launcher: it
// answers the look-ups of one element by its name and of a random name of an element table.

#include <string>

#include <QWidget>

#include "shared/media/MediaFileRec.h"

class TFormQuery : public QWidget {
    Q_OBJECT
public:
    explicit TFormQuery(QWidget* parent = nullptr);

    std::string GetRndBeats(int kind) const;
    bool GetBeats(TMediaFileRec& item, int kind) const;
};

// Makes the window (hidden) and points the element look-ups at the office's media folders.
void CreateFormQuery();
// The window while the program runs; null before CreateFormQuery and after it closed.
TFormQuery* FormQuery();
