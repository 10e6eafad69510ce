/*
 * Shows a large copy of a document in its own window, with a time label, font zoom and buttons
 * that report presses through callbacks. CopyText puts an empty document into the editor, and a
 * timer then adds the text slice by slice; filler_ is set exactly while that goes on. The buttons
 * have no layout: their places are computed from the panel's width at each resize. The free
 * functions hold the arithmetic apart from the window.
 */
#include "studio/panels/TextScr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/Forms.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"
#include "shared/RichText.h"
#include "shared/media/MediaFileRec.h"

namespace {

// The copy of a text is filled a slice every few milliseconds.
constexpr int FillStepMs = 2;

}  // namespace

std::string ReadingTimeText(const TMediaFileRec& element, double position)
{
    // With a length of 180, a mix-out of 5 and a position of 170 seconds, 5 are left; at 178 the
    // result is -3, whose sign is added by hand after formatting the absolute value.
    const double left = (element.Mix.Length - element.Mix.MixOut) - position;
    const std::string time = DurationToText(6, std::fabs(left));
    return left < 0 ? "-" + time : time;
}

// The limit is tested before the step, so 26 still goes to 28 and 8 to 6. Starting from 20, the
// sizes run from 6 to 28.
int ZoomedFontSize(int size, bool up)
{
    if (up)
        return size > 26 ? size : size + 2;
    return size < 8 ? size : size - 2;
}

std::array<TButtonPlace, 6> ReadingButtonPlaces(int panelWidth, int firstLeft)
{
    // For a panel width of 800 and a first left of 74, x is 724 and the step trunc(511.06 / 5) =
    // 102. The five buttons start at 74, 176, 278, 380 and 482, each 100 wide; the next button
    // starts at 584 and is 214 wide.
    const int x = panelWidth - firstLeft - 2;
    const int step = int(std::trunc((x - x / 3.4) / 5));
    std::array<TButtonPlace, 6> places;
    for (int i = 0; i < 5; ++i)
        places[size_t(i)] = {firstLeft + i * step, std::max(step - 2, 1)};
    places[5].Left = firstLeft + 5 * step;
    places[5].Width = std::max(panelWidth - places[5].Left - 2, 1);
    return places;
}

TFr_TextSCR::TFr_TextSCR(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName("Fr_TextSCR");
    setWindowTitle("Окно для чтения новостей и больших объявлений");
    // Closing deletes the object, so whoever keeps a pointer to the window must drop it; OnClosed
    // is the signal for that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Only sizes above 400 by 200 pixels are taken.
    setMinimumSize(401, 201);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(2);
    MemTScr = new QTextEdit(this);
    MemTScr->setObjectName("MemTScr");
    MemTScr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont big = MemTScr->font();
    big.setPointSize(20);
    MemTScr->setFont(big);
    column->addWidget(MemTScr, 1);
    auto* bar = new QHBoxLayout();
    PanTime = new QLabel("-00:00:0", this);
    PanTime->setObjectName("PanTime");
    PanTime->setStyleSheet(
        "QLabel { background: black; color: white; font-weight: bold; "
        "font-size: 18pt; padding: 2px 8px; }");
    bar->addWidget(PanTime);
    PanButton = new QWidget(this);
    PanButton->setObjectName("PanButton");
    PanButton->setMinimumHeight(40);
    PanButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The panel's resize events reach eventFilter, which calls LayoutButtons to place its
    // children.
    PanButton->installEventFilter(this);
    bar->addWidget(PanButton, 1);
    SBZoomIn = AddButton("SBZoomIn", "A+", "Увеличить шрифт");
    SBZoomOut = AddButton("SBZoomOut", "A−", "Уменьшить шрифт");
    for (size_t i = 0; i < SB.size(); ++i) {
        // Object names count from 0, as TextEffectIndexOfName reads them, while the first captions
        // count from 1: "SB0" shows "1".
        const std::string name = "SB" + std::to_string(i);
        SB[i] = AddButton(name.c_str(), std::to_string(i + 1).c_str(), "");
        connect(SB[i], &QToolButton::clicked, this, [this, i] {
            if (OnEffect)
                OnEffect(SB[i]);
        });
    }
    SBScrNext = AddButton("SBScrNext", "▶▶", "Начать блок / Мягкий пуск следующего файла");
    column->addLayout(bar);
    fillTimer_ = new QTimer(this);
    fillTimer_->setInterval(FillStepMs);
    connect(fillTimer_, &QTimer::timeout, this, [this] { FillStep(); });
    connect(SBZoomIn, &QToolButton::clicked, this, [this] { Zoom(true); });
    connect(SBZoomOut, &QToolButton::clicked, this, [this] { Zoom(false); });
    connect(SBScrNext, &QToolButton::clicked, this, [this] {
        if (OnNext)
            OnNext();
    });
}

QToolButton* TFr_TextSCR::AddButton(const char* name, const char* text, const char* hint)
{
    // Each button has a gradient header label of its size behind it.
    auto* head = new TAPHeadLabel(PanButton);
    head->setObjectName(QString("Lab") + name);
    SetComponentClass(*head, "TAPHeadLabel");
    head->SetAutoBounds(false);
    head->Gradient().SetStyle(gsTop);
    // Created after the label under the same parent, so Qt stacks it on top; the transparent
    // background lets the gradient show through.
    auto* button = new QToolButton(PanButton);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(true);
    button->setStyleSheet("QToolButton { background: transparent; font-weight: bold; }");
    heads_.emplace_back(button, head);
    return button;
}

void TFr_TextSCR::LayoutButtons()
{
    const int height = PanButton->height();
    const int zoom = 36;
    SBZoomIn->setGeometry(0, 0, zoom, height);
    SBZoomOut->setGeometry(zoom + 1, 0, zoom, height);
    // The first effect button starts at 2 * (36 + 1) = 74, after the two zoom buttons and a
    // one-pixel gap behind each.
    const auto places = ReadingButtonPlaces(PanButton->width(), 2 * (zoom + 1));
    for (size_t i = 0; i < SB.size(); ++i)
        SB[i]->setGeometry(places[i].Left, 0, places[i].Width, height);
    SBScrNext->setGeometry(places[5].Left, 0, places[5].Width, height);
    // The labels copy their buttons' geometry, so this has to come after all the buttons are
    // placed.
    for (auto& [button, head] : heads_)
        head->setGeometry(button->geometry());
}

bool TFr_TextSCR::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanButton && event->type() == QEvent::Resize)
        LayoutButtons();
    return QWidget::eventFilter(watched, event);
}

void TFr_TextSCR::ShowEffectCaptions(const std::array<std::string, 5>& captions)
{
    for (size_t i = 0; i < SB.size(); ++i) {
        const QString caption = QString::fromStdString(captions[i]);
        // Comparing first keeps repeated calls with the same captions from touching the buttons.
        if (SB[i]->text() != caption) {
            SB[i]->setText(caption);
            SB[i]->setToolTip(caption);
        }
    }
}

// Defined here because the header only declares TTextFiller, and unique_ptr needs the complete
// type to delete it.
TFr_TextSCR::~TFr_TextSCR() = default;

void TFr_TextSCR::CopyText(const QTextDocument& document)
{
    auto copy = std::make_unique<QTextDocument>();
    QFont big = document.defaultFont();
    // The size comes from the editor, not from the source document, so a zoom chosen earlier
    // carries over to the next text.
    big.setPointSize(MemTScr->font().pointSize());
    copy->setDefaultFont(big);
    // Without this, each slice added would also be recorded for undo.
    copy->setUndoRedoEnabled(false);
    ShowTextDocument(*MemTScr, std::move(copy));
    // Replacing the filler abandons a fill still under way, so a new text can be copied at any
    // moment.
    filler_ = std::make_unique<TTextFiller>(DocumentRuns(document));
    // The first slice goes in at once. If it completes the text, FillStep clears filler_ and the
    // timer need not start.
    FillStep();
    if (filler_)
        fillTimer_->start();
}

bool TFr_TextSCR::Filling() const
{
    return filler_ != nullptr;
}

void TFr_TextSCR::FillStep()
{
    if (filler_ && filler_->Step(*MemTScr->document())) {
        filler_.reset();
        fillTimer_->stop();
        // The reader begins at the top of the finished text.
        MemTScr->moveCursor(QTextCursor::Start);
    }
}

void TFr_TextSCR::ShowAphireTime(const TMediaFileRec& element, double position)
{
    PanTime->setText(QString::fromStdString(ReadingTimeText(element, position)));
}

void TFr_TextSCR::Zoom(bool up)
{
    QFont font = MemTScr->document()->defaultFont();
    // Qt reports -1 as the point size of a font set in pixels, in which case the editor's own size
    // is used.
    const int size = font.pointSize() > 0 ? font.pointSize() : MemTScr->font().pointSize();
    font.setPointSize(ZoomedFontSize(size, up));
    // The document's font changes the text on show, and the editor's font is where CopyText looks
    // up the size later.
    MemTScr->document()->setDefaultFont(font);
    MemTScr->setFont(font);
}

void TFr_TextSCR::closeEvent(QCloseEvent* event)
{
    // Called before the base handler, while the window and its widgets still exist.
    if (OnClosed)
        OnClosed();
    QWidget::closeEvent(event);
}
