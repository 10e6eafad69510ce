#pragma once

// "Список нарушений  роликов": the placed spots the spot check found without a row in the
// spot base or without their file.

#include <vector>

#include <QDialog>

#include "office/advertising/AdvRollOps.h"

class TStringGrid;

class TFAdvCheck : public QDialog {
    Q_OBJECT
public:
    explicit TFAdvCheck(const std::vector<TAdvCheckItem>& items, QWidget* parent = nullptr);

    TStringGrid* SGList;
};

void ShowAdvCheck(const std::vector<TAdvCheckItem>& items);
