#pragma once

// The element information window: a small read-only card of one element (path, tags and mix
// times) that the pre-listen panel's info button opens; not modal, and a second request
// refills the open window.

#include <array>
#include <string>
#include <utility>

#include <QDialog>

#include "shared/media/MediaFileRec.h"

class QLineEdit;

// The fourteen lines of the card: label and value.
std::array<std::pair<std::string, std::string>, 14> FileInfoLines(const TMediaFileRec& element);

class TFi_Listen : public QDialog {
    Q_OBJECT
public:
    explicit TFi_Listen(QWidget* parent = nullptr);
    void Fill(const TMediaFileRec& element);
    std::array<QLineEdit*, 14> Edits{};
};

// Shows the element in the one information window, creating it when it is not open.
void ShowFileInfo(const TMediaFileRec& element);
// The open window, or none.
TFi_Listen* FileInfoWindow();
