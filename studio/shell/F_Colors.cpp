/*
 * Edits a working copy of one colour theme in a modal dialog. Fill loads the copy into Colors, and
 * SelectColor makes one entry the edited one. The sliders and both palettes then send their colour
 * through SetEditedColor, which stores it, brings the sliders into line and has ShowColor repaint
 * the list and the preview. Since sliders are both input and output, syncing_ marks the moments
 * when the code itself moves them. The copy reaches the theme file through SaveAsClick, and
 * EditColorTheme reports whether that happened.
 */
#include "studio/shell/F_Colors.h"

#include <algorithm>

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"

namespace {

// The column counts divide the palettes evenly: 32 main colours make 4 rows of 8, and 696 further
// ones make 29 rows of 24.
constexpr int MainColumns = 8;
constexpr int MoreColumns = 24;

// Red goes into the low byte, so Bgr(255, 16, 0) is 0x0010FF. The parts are not masked: a value
// above 255 would spill into the next component.
uint32_t Bgr(uint32_t r, uint32_t g, uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

// Index 0 is red, 1 green and 2 blue, the same order as the Sliders array, so a slider's index can
// be passed straight in.
uint32_t Component(uint32_t color, int index)
{
    return (color >> (8 * index)) & 0xFF;
}

QColor QColorOf(uint32_t color)
{
    return ToQColor(static_cast<TColor>(color));
}

// Builds a read-only grid of colour cells filled row by row; with 8 columns, colour 9 lands in row
// 1, column 1. The number is also kept under Qt::UserRole, where the click handlers read it back
// exactly instead of converting it from the brush.
QTableWidget* SwatchGrid(QWidget* parent, const std::vector<uint32_t>& colors, int columns, int cell)
{
    // Rounds up so that a partly filled last row still gets its place: 33 colours in 8 columns
    // give (33 + 7) / 8 = 5 rows. The unused cells of such a row hold no item, which is why the
    // click handlers test for null.
    const int rows = static_cast<int>((colors.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(cell);
    grid->verticalHeader()->setDefaultSectionSize(cell);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (size_t i = 0; i < colors.size(); ++i) {
        auto* item = new QTableWidgetItem;
        item->setBackground(QColorOf(colors[i]));
        item->setData(Qt::UserRole, static_cast<uint>(colors[i]));
        grid->setItem(static_cast<int>(i) / columns, static_cast<int>(i) % columns, item);
    }
    return grid;
}

// Returns after the message has been answered. A caller that has nothing to decide leaves answer
// null and the result is dropped.
void Message(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, TModalResult* answer = nullptr)
{
    MessageDialogRequest request;
    request.text = text;
    request.type = type;
    request.buttons = buttons;
    const TModalResult result = Dialogs().MessageDialog(request);
    if (answer)
        *answer = result;
}

} // namespace

std::vector<uint32_t> MainThemePalette()
{
    std::vector<uint32_t> colors;
    // The greys end at 32 * 7 = 224, so white is not among them.
    for (uint32_t i = 0; i < 8; ++i)
        colors.push_back(Bgr(32 * i, 32 * i, 32 * i));
    // Three steps for three components give 27 combinations; leaving out the 3 greys keeps 24,
    // which brings the palette to 32.
    const uint32_t steps[] = {0, 128, 255};
    for (uint32_t r : steps)
        for (uint32_t g : steps)
            for (uint32_t b : steps)
                if (!(r == g && g == b))
                    colors.push_back(Bgr(r, g, b));
    return colors;
}

std::vector<uint32_t> MoreThemePalette()
{
    const std::vector<uint32_t> main = MainThemePalette();
    std::vector<uint32_t> colors;
    // The ninth step would be 32 * 8 = 256, which does not fit a byte and is therefore capped at
    // 255.
    const auto step = [](uint32_t i) { return std::min<uint32_t>(255, 32 * i); };
    for (uint32_t r = 0; r < 9; ++r)
        for (uint32_t g = 0; g < 9; ++g)
            for (uint32_t b = 0; b < 9; ++b) {
                const uint32_t color = Bgr(step(r), step(g), step(b));
                // Of the 9 * 9 * 9 = 729 combinations 9 are grey. The 24 coloured entries of the
                // main palette also lie on these steps (128 is step 4, 255 is step 8), so 696
                // remain.
                if (!(r == g && g == b) && std::find(main.begin(), main.end(), color) == main.end())
                    colors.push_back(color);
            }
    return colors;
}

// Builds the widgets and connects them, but loads no theme: Fill has to run before the dialog
// shows real colours.
TF_Colors::TF_Colors(QWidget* parent) : QDialog(parent)
{
    setObjectName("Colors");
    setWindowTitle("Edit color theme");
    resize(760, 560);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    EName = new QLineEdit(this);
    EName->setReadOnly(true);
    left->addWidget(EName);
    ListGrid = new QTableWidget(ThemeColorCount, 2, this);
    ListGrid->horizontalHeader()->hide();
    ListGrid->verticalHeader()->hide();
    ListGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ListGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListGrid->setColumnWidth(1, 60);
    for (int i = 0; i < ThemeColorCount; ++i) {
        std::string caption = ThemeColorCaption(i);
        // The language keys count from 1, so row 0 looks up "Modes.1". The built-in caption is
        // passed along as the fallback.
        if (Lang)
            caption = Lang->GetConst("Modes." + std::to_string(i + 1), caption);
        ListGrid->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(caption)));
        // ShowColor paints this item without a null check, so it has to exist for each row even
        // though it has no text.
        ListGrid->setItem(i, 1, new QTableWidgetItem);
    }
    left->addWidget(ListGrid, 1);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    Preview = new QFrame(this);
    Preview->setMinimumHeight(70);
    Preview->setAutoFillBackground(true);
    auto* previewLayout = new QVBoxLayout(Preview);
    LabHex = new QLabel(Preview);
    LabHex->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(LabHex);
    right->addWidget(Preview);
    auto* sliders = new QFormLayout;
    const char* names[] = {"R", "G", "B"};
    for (size_t i = 0; i < Sliders.size(); ++i) {
        Sliders[i] = new QSlider(Qt::Horizontal, this);
        Sliders[i]->setRange(0, 255);
        sliders->addRow(names[i], Sliders[i]);
        // One moved slider rebuilds the whole colour from the three positions. While syncing_ is
        // set the move came from the code, and storing it would overwrite the colour being shown.
        connect(Sliders[i], &QSlider::valueChanged, this, [this] {
            if (!syncing_)
                SetEditedColor(Bgr(static_cast<uint32_t>(Sliders[0]->value()), static_cast<uint32_t>(Sliders[1]->value()),
                                   static_cast<uint32_t>(Sliders[2]->value())));
        });
    }
    right->addLayout(sliders);

    Pages = new QStackedWidget(this);
    auto* mainPage = new QWidget;
    auto* mainLayout = new QVBoxLayout(mainPage);
    MainGrid = SwatchGrid(mainPage, MainThemePalette(), MainColumns, 30);
    auto* more = new QPushButton("More colors", mainPage);
    more->setObjectName("BMore");
    auto* autoColors = new QPushButton("Auto colors", mainPage);
    autoColors->setObjectName("BAuto");
    mainLayout->addWidget(MainGrid);
    mainLayout->addWidget(more);
    mainLayout->addWidget(autoColors);
    auto* morePage = new QWidget;
    auto* moreLayout = new QVBoxLayout(morePage);
    MoreGrid = SwatchGrid(morePage, MoreThemePalette(), MoreColumns, 12);
    BSelect = new QPushButton("Select", morePage);
    BSelect->setObjectName("BSelect");
    // Stays disabled until a swatch is clicked, because moreChosen_ starts at 0 and Select would
    // otherwise store black.
    BSelect->setEnabled(false);
    auto* cancelMore = new QPushButton("Cancel", morePage);
    cancelMore->setObjectName("BCancel");
    moreLayout->addWidget(MoreGrid);
    auto* moreButtons = new QHBoxLayout;
    moreButtons->addWidget(BSelect);
    moreButtons->addWidget(cancelMore);
    moreLayout->addLayout(moreButtons);
    // The order of adding fixes the page numbers used by setCurrentIndex: 0 is the main palette, 1
    // the larger one.
    Pages->addWidget(mainPage);
    Pages->addWidget(morePage);
    right->addWidget(Pages, 1);

    auto* bottom = new QHBoxLayout;
    auto* saveAs = new QPushButton("Save as", this);
    saveAs->setObjectName("BSaveAs");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("BClose");
    bottom->addWidget(saveAs);
    bottom->addWidget(close);
    right->addLayout(bottom);
    layout->addLayout(right, 1);
    // Has to follow the creation of the widgets, since it replaces captions they already carry.
    // Without a language object the English texts stay.
    if (Lang)
        Lang->TranslateAs(*this, "Colors");

    // Qt reports row -1 when the table loses its current cell; the edited colour then stays as it
    // was.
    connect(ListGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            SelectColor(row);
    });
    connect(MainGrid, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (QTableWidgetItem* item = MainGrid->item(row, col))
            SetEditedColor(item->data(Qt::UserRole).toUInt());
    });
    connect(more, &QPushButton::clicked, this, [this] { Pages->setCurrentIndex(1); });
    // A click here just remembers the colour. The theme changes when Select is pressed, so Cancel
    // has nothing to undo.
    connect(MoreGrid, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (QTableWidgetItem* item = MoreGrid->item(row, col)) {
            moreChosen_ = item->data(Qt::UserRole).toUInt();
            BSelect->setEnabled(true);
        }
    });
    connect(BSelect, &QPushButton::clicked, this, [this] {
        SetEditedColor(moreChosen_);
        Pages->setCurrentIndex(0);
    });
    connect(cancelMore, &QPushButton::clicked, this, [this] { Pages->setCurrentIndex(0); });
    connect(autoColors, &QPushButton::clicked, this, &TF_Colors::AutoColorsClick);
    connect(saveAs, &QPushButton::clicked, this, &TF_Colors::SaveAsClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_Colors::Fill(const std::string& name)
{
    // The name is taken from the loader's result, not from the argument: an empty name, for
    // example, comes back as "Default".
    ThemeName = LoadColorTheme(name, &Colors);
    EName->setText(QString::fromStdString(ThemeName));
    Pages->setCurrentIndex(0);
    // Called directly because selectRow signals a change only if the current cell really moves; on
    // a second Fill with row 0 already current the sliders would keep the old theme's values. When
    // the signal does come, the repeated call does no harm.
    SelectColor(0);
    ListGrid->selectRow(0);
}

// Makes one theme entry the edited one; an index out of range is clamped to the nearest valid
// entry.
void TF_Colors::SelectColor(int index)
{
    Edited = std::clamp(index, 0, ThemeColorCount - 1);
    // Without the guard the first setValue would spoil the entry. With the sliders at 0, 0, 0 and
    // the colour 0x0010FF, setting red to 255 would store 0x0000FF, and the green 16 would be lost
    // before its slider was set.
    syncing_ = true;
    for (size_t i = 0; i < Sliders.size(); ++i)
        Sliders[i]->setValue(static_cast<int>(Component(Colors[static_cast<size_t>(Edited)], static_cast<int>(i))));
    syncing_ = false;
    ShowColor();
}

// The common path for slider moves and palette picks. The mask keeps the top byte zero, so the
// stored value stays in the 0x00BBGGRR form.
void TF_Colors::SetEditedColor(uint32_t color)
{
    Colors[static_cast<size_t>(Edited)] = color & 0xFFFFFF;
    syncing_ = true;
    for (size_t i = 0; i < Sliders.size(); ++i)
        Sliders[i]->setValue(static_cast<int>(Component(color, static_cast<int>(i))));
    syncing_ = false;
    ShowColor();
}

void TF_Colors::ShowColor()
{
    // The whole list is repainted, not just the edited row, because the automatic button colours
    // change entries other than the selected one.
    for (int i = 0; i < ThemeColorCount; ++i)
        ListGrid->item(i, 1)->setBackground(QColorOf(Colors[static_cast<size_t>(i)]));
    const uint32_t color = Colors[static_cast<size_t>(Edited)];
    QString style;
    // The two button colours are ends of one gradient, so editing either shows both. y runs from 1
    // to 0, which puts stop 0, the bottom colour, at the lower edge.
    if (Edited == tcBtnTop || Edited == tcBtnBot)
        style = QString("QFrame { background: qlineargradient(x1:0, y1:1, x2:0, y2:0, stop:0 %1, stop:1 %2); }")
                    .arg(QColorOf(Colors[tcBtnBot]).name(), QColorOf(Colors[tcBtnTop]).name());
    else
        style = QString("QFrame { background: %1; }").arg(QColorOf(color).name());
    Preview->setStyleSheet(style);
    LabHex->setStyleSheet(QString("color: %1;").arg(ToQColor(ContrastTextColor(static_cast<TColor>(color))).name()));
    // Red, green, blue: the reverse of the file's order.
    LabHex->setText(QString::asprintf("#00%02X%02X%02X", Component(color, 0), Component(color, 1), Component(color, 2)));
}

void TF_Colors::AutoColorsClick()
{
    AutoButtonColors(Colors);
    // Selecting the same entry again reloads the sliders, which matters when the edited entry is
    // itself one of the button colours, and repaints the list.
    SelectColor(Edited);
}

// Asks for a name, settles reserved and existing names, then writes the theme. An early return
// leaves the dialog open with the edited colours intact, so the user can try again.
void TF_Colors::SaveAsClick()
{
    QInputDialog query;
    query.setWindowTitle(
        QString::fromStdString(LanguageText("Colors", "MSG.SaveTheme", "Save theme")));
    query.setLabelText(
        QString::fromStdString(LanguageText("Colors", "MSG.ThemeName", "Enter a theme name")));
    query.setTextValue(QString::fromStdString(ThemeName));
    if (Dialogs().RunModal(query) != mrOk)
        return;
    // A name of nothing but spaces becomes empty here and is dropped without a message.
    const std::string name = Trim(query.textValue().toStdString());
    if (name.empty())
        return;
    // This comparison is exact. "default" passes it and meets the case-insensitive search below,
    // which finds the existing theme and asks.
    if (name == "Default") {
        Message(LanguageText("Colors", "Dialog.Reserved",
                             "Default theme is reserved name. Please enter other theme name."),
                mtError, mbOKOnly);
        return;
    }
    // Saving under the theme's own name replaces it without a question.
    if (name != ThemeName) {
        bool exists = false;
        for (const std::string& theme : ListColorThemes())
            exists = exists || AnsiCompareText(theme, name) == 0;
        if (exists) {
            TModalResult answer = mrNo;
            Message(LanguageText("Colors", "Dialog.Exists", "A theme %s already exists! Replace?",
                                 {name}),
                    mtConfirmation, mbYesNo, &answer);
            if (answer != mrYes)
                return;
        }
    }
    // On failure neither ThemeName nor Saved changes, and the dialog stays open.
    if (!SaveColorTheme(name, Colors))
        return;
    ThemeName = name;
    Saved = true;
    Message(LanguageText("Colors", "Dialog.Saved", "A theme %s saved!", {name}), mtInformation,
            mbOKOnly);
    done(mrOk);
}

bool EditColorTheme(const std::string& name)
{
    TF_Colors editor;
    editor.Fill(name);
    Dialogs().RunModal(editor);
    // The answer comes from Saved, not from the modal result.
    return editor.Saved;
}
