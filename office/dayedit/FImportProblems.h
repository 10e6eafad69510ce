#pragma once

// "Не импортированные записи": the entries of a playlist import that did not become songs or
// jingles of the day, each with where it stood and why.

#include <QDialog>

#include <vector>

#include "office/dayedit/PlaylistImport.h"

class TStringGrid;

class TFR_ImportProblems : public QDialog {
    Q_OBJECT
public:
    explicit TFR_ImportProblems(const std::vector<TImportProblem>& problems,
                                QWidget* parent = nullptr);
    TStringGrid* SGProblems = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Lists the problems modally; nothing when there are none.
void ShowImportProblems(const std::vector<TImportProblem>& problems);
