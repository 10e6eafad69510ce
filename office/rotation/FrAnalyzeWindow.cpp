/*
 * Shows the candidates judged for one position in an upper grid and the penalties of the selected
 * one in a lower grid, with a prefix search on title and artist. LoadPosition has to succeed
 * before the window is shown; it fills the upper grid, and each change of selection refills the
 * lower one through SGClick. Grid rows count from 1 below the header while the view counts from 0,
 * so calls to the view subtract one and its results add one.
 */
#include "office/rotation/FrAnalyzeWindow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "office/rotation/RotationGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

TFrAnalyze::TFrAnalyze(const TPlayListerData& data, QWidget* parent) : QDialog(parent), view_(data)
{
    setObjectName("FrAnalyze");
    setWindowTitle("Анализ постановки файла");
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);
    auto* top = new QWidget(splitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    SG = MakeListGrid(top, "SG", {"№№", "Наименование", "Исполнитель", "Штраф"});
    topLayout->addWidget(SG, 1);
    auto* search = new QHBoxLayout;
    SBTop = new QPushButton(top);
    SBTop->setObjectName("SBTop");
    EFndName = new QLineEdit(top);
    EFndName->setObjectName("EFndName");
    EFndArt = new QLineEdit(top);
    EFndArt->setObjectName("EFndArt");
    SBNext = new QPushButton("Дальше", top);
    SBNext->setObjectName("SBNext");
    search->addWidget(SBTop);
    search->addWidget(EFndName, 1);
    search->addWidget(EFndArt, 1);
    search->addWidget(SBNext);
    topLayout->addLayout(search);
    SGDetails = MakeListGrid(splitter, "SGDetails", {"Детали нарушения", "Штраф"});
    connect(SG, &TStringGrid::SelectionChanged, this, [this] { SGClick(); });
    // Typing searches from the current row, so a row that still matches stays selected; the next
    // button starts one row further on.
    connect(EFndName, &QLineEdit::textChanged, this, [this] { FindInSG(SG->Row()); });
    connect(EFndArt, &QLineEdit::textChanged, this, [this] { FindInSG(SG->Row()); });
    connect(SBNext, &QPushButton::clicked, this, [this] { FindInSG(SG->Row() + 1); });
    connect(SBTop, &QPushButton::clicked, this, [this] { SBTopClick(); });
}

bool TFrAnalyze::LoadPosition(int hour, int position)
{
    if (!view_.LoadPosition(hour, position))
        return false;
    const auto& rows = view_.Rows();
    SG->SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        SG->SetCells(0, row, rows[i].Number);
        SG->SetCells(1, row, rows[i].Title);
        SG->SetCells(2, row, rows[i].Artist);
        SG->SetCells(3, row, rows[i].Total);
    }
    GridSetColPercents(SG, {0, 50, 50, 0});
    GridSelectRow(*SG, 1);
    // Called directly so that the details belong to the new position even if row 1 was already
    // selected.
    SGClick();
    return true;
}

void TFrAnalyze::SGClick()
{
    const auto details = view_.Details(SG->Row() - 1);
    // The lower grid keeps one row under the header. It is blanked first, so a candidate without
    // penalties does not show the first penalty of the one selected before.
    SGDetails->SetRowCount(std::max<int>(2, static_cast<int>(details.size()) + 1));
    SGDetails->SetCells(0, 1, "");
    SGDetails->SetCells(1, 1, "");
    for (size_t i = 0; i < details.size(); ++i) {
        SGDetails->SetCells(0, static_cast<int>(i) + 1, details[i].Text);
        SGDetails->SetCells(1, static_cast<int>(i) + 1, details[i].Value);
    }
    GridSetColPercents(SGDetails, {100, 0});
}

bool TFrAnalyze::FindInSG(int from)
{
    const std::string name = EFndName->text().toStdString();
    const std::string artist = EFndArt->text().toStdString();
    if (name.empty() && artist.empty())
        return false;
    // A new search enables the button again, and a search without a result disables it, since the
    // view does not wrap round to the top.
    SBNext->setEnabled(true);
    // With row 3 selected, the next button passes 4, which is index 3 and so grid row 4; a hit at
    // index 5 selects row 6.
    const int found = view_.Find(std::max(0, from - 1), name, artist);
    if (found < 0) {
        SBNext->setEnabled(false);
        return false;
    }
    GridSelectRow(*SG, found + 1);
    SGClick();
    return true;
}

void TFrAnalyze::SBTopClick()
{
    // Clearing a filled field fires textChanged and may run a search with the text left in the
    // other field. Row 1 is therefore selected and the button enabled only after both are empty.
    EFndName->clear();
    EFndArt->clear();
    GridSelectRow(*SG, 1);
    SBNext->setEnabled(true);
    SGClick();
}

void TFrAnalyze::resizeEvent(QResizeEvent* event)
{
    // The column shares are applied again after the base class has handled the new size, so the
    // columns follow the width of the window.
    QDialog::resizeEvent(event);
    GridSetColPercents(SG, {0, 50, 50, 0});
    GridSetColPercents(SGDetails, {100, 0});
}

void ShowPlacementAnalysis(int hour, int position)
{
    TFrAnalyze window;
    // A position without a record opens no window.
    if (window.LoadPosition(hour, position))
        Dialogs().RunModal(window);
}
