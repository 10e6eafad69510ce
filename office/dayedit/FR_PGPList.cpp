/*
 * Lets the user browse an external playlist base by date and hour and import a chosen day into the
 * target date. Setting the folder fills dates_, selecting a date reads its 24 hours into day_, and
 * the hour tabs show one hour of day_ at a time. The import works on day_ as it was read, not on
 * the grid, and so takes in hours that were never shown. Media bases and type data are loaded once
 * in the constructor and reused for each day.
 */
#include "office/dayedit/FR_PGPList.h"

#include <algorithm>

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "office/dayedit/FImportProblems.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

constexpr const char* kDefaultFolder = "C:\\Program Files\\PowerGold\\";

// The check for an empty string comes first because back() needs at least one character; an empty
// folder becomes a single backslash.
std::string WithBackslash(std::string folder)
{
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

// Asks an import question with the progress display ended first. The next hour's progress call
// brings it up again.
TModalResult AskAfterProgress(const std::string& text, TMsgDlgType type)
{
    ShowProgress("", -1);
    return DataBaseMessage(text, type, mbYesNo);
}

}  // namespace

TFR_PGPListForm::TFR_PGPListForm(TDateTime target, QWidget* parent)
    : QDialog(parent), target_(target), questions_(AskAfterProgress)
{
    setObjectName("FR_PGPListForm");
    setWindowTitle("Импорт плейлиста из базы PowerGold");
    setMinimumSize(400, 300);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().width() * 2 / 3,
               screen->availableGeometry().height() * 2 / 3);

    auto* layout = new QVBoxLayout(this);
    auto* folder = new QHBoxLayout;
    folder->addWidget(new QLabel("Путь к базам PowerGold"));
    EPath = new QLineEdit;
    folder->addWidget(EPath, 1);
    SBSet = new QPushButton("Установить");
    folder->addWidget(SBSet);
    layout->addLayout(folder);

    auto* body = new QHBoxLayout;
    SGDate = new TStringGrid;
    SGDate->SetColCount(1);
    SGDate->SetFixedCols(0);
    SGDate->SetRowCount(2);
    SGDate->SetCells(0, 0, "Дата");
    SGDate->setMaximumWidth(120);
    body->addWidget(SGDate);
    auto* right = new QVBoxLayout;
    auto* tabs = new QGridLayout;
    tabs->setSpacing(1);
    for (int h = 0; h < 24; ++h) {
        auto* tab = new QPushButton(QString::number(h));
        tab->setFlat(true);
        tab->setCheckable(true);
        tab->setAutoExclusive(true);
        tab->setObjectName(QString("TabHour%1").arg(h));
        // clicked comes only from the user and not from setChecked, so TabHourChange can check the
        // tab without calling itself again.
        connect(tab, &QPushButton::clicked, this, [this, h] { TabHourChange(h); });
        // Two rows of twelve: hour 13 goes to row 1, column 1.
        tabs->addWidget(tab, h / 12, h % 12);
        TabHour[static_cast<size_t>(h)] = tab;
    }
    TabHour[0]->setChecked(true);
    right->addLayout(tabs);
    SGPList = new TStringGrid;
    SGPList->SetColCount(3);
    SGPList->SetFixedCols(0);
    SGPList->SetRowCount(2);
    const char* titles[3] = {"№", "Наименование", "Исполнитель"};
    for (int c = 0; c < 3; ++c)
        SGPList->SetCells(c, 0, titles[c]);
    SGPList->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState state) {
        DrawCell(col, row, rect, state);
    };
    // DrawCell paints the whole cell, titles included, so the grid's own drawing is off.
    SGPList->SetDefaultDrawing(false);
    right->addWidget(SGPList, 1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);
    SBRunImport = new QPushButton("Импортировать этот плейлист");
    layout->addWidget(SBRunImport);

    connect(SBSet, &QPushButton::clicked, this, [this] { SBSetClick(); });
    connect(SGDate, &TStringGrid::SelectionChanged, this, [this] { SGDateClick(); });
    connect(SBRunImport, &QPushButton::clicked, this, [this] { SBRunImportClick(); });

    ShowProgress("Загрузка путей джинглов", 0);
    ShowProgress("Загрузка путей песен", 50);
    // The bases must exist before the types, which are built from them.
    bases_ = std::make_unique<TImportBases>(true);
    types_ = std::make_unique<TPGTypes>(*bases_);
    ShowProgress("", -1);
    if (ZMIni.StationIni)
        EPath->setText(QString::fromStdString(
            ZMIni.StationIni->ReadString("Settings", "PGPath", kDefaultFolder)));
    else
        EPath->setText(kDefaultFolder);
    SGPList->SetColWidths(0, 40);
}

TFR_PGPListForm::~TFR_PGPListForm() = default;

// Tests the folder as typed, adding the backslash to a copy, so the field stays unchanged on
// failure. An empty result from MissingPGPlaylistTable means that nothing is missing.
bool TFR_PGPListForm::CheckFolder()
{
    const std::string missing =
        MissingPGPlaylistTable(ResolveStoredPath(WithBackslash(EPath->text().toStdString())));
    if (missing.empty())
        return true;
    DataBaseMessage("Импорт невозможен: не найдена база " + missing, mtError, mbOKOnly);
    return false;
}

void TFR_PGPListForm::SBSetClick()
{
    if (!CheckFolder())
        return;
    const std::string folder = WithBackslash(EPath->text().toStdString());
    // The completed path goes back into the field before the dates are read, because
    // CreateListMenu and SGDateClick take the folder from there without adding the backslash.
    EPath->setText(QString::fromStdString(folder));
    if (ZMIni.StationIni)
        ZMIni.StationIni->WriteString("Settings", "PGPath", folder);
    CreateListMenu();
    SGDateClick();
}

void TFR_PGPListForm::CreateListMenu()
{
    try {
        dates_ = ReadPGDates(ResolveStoredPath(EPath->text().toStdString()));
    } catch (const std::exception& e) {
        // After a failed read the old dates must go, or they would be offered for the new folder.
        dates_.clear();
        DataBaseMessage("Даты плейлистов не прочитаны: " + FailureText(e), mtError, mbOKOnly);
    }
    // Changing rows here could emit SelectionChanged and read a day while the list is half filled.
    // SBSetClick calls SGDateClick itself once the list is complete.
    const QSignalBlocker quiet(SGDate);
    // At least the title row and one more, which is blanked first so that no old date stays when
    // the list is empty.
    SGDate->SetRowCount(std::max<int>(static_cast<int>(dates_.size()) + 1, 2));
    SGDate->SetCells(0, 1, "");
    for (size_t k = 0; k < dates_.size(); ++k)
        SGDate->SetCells(0, static_cast<int>(k) + 1, DateToStr(dates_[k]));
    SGDate->SetRow(1);
}

void TFR_PGPListForm::SGDateClick()
{
    // Row 1 is dates_[0]. The title row gives -1, and the blank row of an empty list gives 0 with
    // no dates; both fail the range check below.
    const int index = SGDate->Row() - 1;
    // Cleared before reading: if ReadPGDay throws, the assignment never happens and the hours stay
    // empty instead of showing the previous day.
    day_ = TPGDay{};
    if (index >= 0 && index < static_cast<int>(dates_.size())) {
        SGDate->setEnabled(false);
        ShowProgress("Чтение суток", 0);
        try {
            day_ = ReadPGDay(ResolveStoredPath(EPath->text().toStdString()),
                             dates_[static_cast<size_t>(index)], *types_, [](int percent) {
                                 ShowProgress("Чтение суток", static_cast<float>(percent));
                             });
        } catch (const std::exception& e) {
            // Progress ends before the message appears; the call after the catch serves the
            // successful read.
            ShowProgress("", -1);
            DataBaseMessage("Сутки не прочитаны: " + FailureText(e), mtError, mbOKOnly);
        }
        ShowProgress("", -1);
        SGDate->setEnabled(true);
    }
    // Runs in each case, so the grid follows day_ even when it is empty, and the chosen hour is
    // kept across dates.
    TabHourChange(shownHour_);
}

void TFR_PGPListForm::TabHourChange(int hour)
{
    // The clamped hour indexes both TabHour and day_, which hold hours 0 to 23.
    shownHour_ = std::clamp(hour, 0, 23);
    TabHour[static_cast<size_t>(shownHour_)]->setChecked(true);
    const std::vector<TPGEntry>& entries = day_[static_cast<size_t>(shownHour_)];
    SGPList->SetRowCount(std::max<int>(static_cast<int>(entries.size()) + 1, 2));
    // Blanks the first row, which remains visible when the hour has no entries.
    for (int c = 0; c < 3; ++c)
        SGPList->SetCells(c, 1, "");
    for (size_t k = 0; k < entries.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        SGPList->SetCells(0, row, std::to_string(entries[k].Number));
        SGPList->SetCells(1, row, entries[k].Title);
        SGPList->SetCells(2, row, entries[k].Artist);
    }
    SGPList->update();
}

void TFR_PGPListForm::DrawCell(int col, int row, const TRect& rect, uint8_t state)
{
    TCanvas& canvas = SGPList->Canvas();
    const std::vector<TPGEntry>& entries = day_[static_cast<size_t>(shownHour_)];
    TColor background = SGPList->Color();
    if (state & gdFixed) {
        // Entry k is drawn in row k + 1. The blank row of an empty hour lies outside this range
        // and keeps the plain background.
        background = SGPList->FixedColor();
    } else if (row >= 1 && row <= static_cast<int>(entries.size())) {
        const int type = entries[static_cast<size_t>(row - 1)].Type;
        // Jingles are pale cyan and entries with a negative type pale red; other types keep the
        // grid's colour.
        if (type == etJingle)
            background = RGB(0xA0, 0xFF, 0xFF);
        else if (type < 0)
            background = RGB(0xFF, 0xA0, 0xA0);
    }
    canvas.Brush.Color = background;
    canvas.Font.Color = ContrastTextColor(ColorToRGB(background));
    canvas.TextRect(rect, rect.Left + 2, rect.Top + 1, SGPList->Cells(col, row));
}

void TFR_PGPListForm::SBRunImportClick()
{
    TPlaylistImportResult result;
    try {
        result = ImportPGDay(day_, *bases_, questions_, [](int hour) {
            // Integer percent of the hours done: hour 0 gives 100 / 24 = 4, hour 11 gives 50 and
            // hour 23 gives 100.
            ShowProgress("Процесс импорта", static_cast<float>((hour * 100 + 100) / 24));
        });
        // Reached only when ImportPGDay has returned, so an exception during the conversion leaves
        // the target day unwritten.
        WriteImportedDay(target_, result.Rows);
    } catch (const std::exception& e) {
        ShowProgress("", -1);
        DataBaseMessage("Импорт не выполнен: " + FailureText(e), mtError, mbOKOnly);
        // The window stays open after a failure, so the user can pick another date or try again.
        return;
    }
    ShowProgress("", -1);
    ShowImportProblems(result.Problems);
    done(mrOk);
}

bool ShowPowerGoldImport(TDateTime target)
{
    TFR_PGPListForm form(target);
    // With a table missing, the user gets the message and then the window without dates, where the
    // folder can be corrected. The result is true after an import closed the form with mrOk.
    if (form.CheckFolder())
        form.SBSetClick();
    return Dialogs().RunModal(form) == mrOk;
}
