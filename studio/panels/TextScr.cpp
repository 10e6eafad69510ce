#include "studio/panels/TextScr.h"

#include <cmath>
#include <cstdlib>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/Engine.h"
#include "shared/media/MediaFileRec.h"

std::string ReadingTimeText(const TMediaFileRec& element, double position)
{
    const double left = (element.Mix.Length - element.Mix.MixOut) - position;
    const std::string time = DurationToText(6, std::fabs(left));
    return left < 0 ? "-" + time : time;
}

int ZoomedFontSize(int size, bool up)
{
    if (up)
        return size > 26 ? size : size + 2;
    return size < 8 ? size : size - 2;
}

TFr_TextSCR::TFr_TextSCR(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName("Fr_TextSCR");
    setWindowTitle("Окно для чтения новостей и больших объявлений");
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
    const auto button = [this, bar](const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setMinimumHeight(32);
        bar->addWidget(b);
        return b;
    };
    SBZoomIn = button("SBZoomIn", "A+", "Увеличить шрифт");
    SBZoomOut = button("SBZoomOut", "A−", "Уменьшить шрифт");
    bar->addStretch(1);
    SBScrNext = button("SBScrNext", "▶▶", "Начать блок / Мягкий пуск следующего файла");
    SBScrNext->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addLayout(bar);
    connect(SBZoomIn, &QToolButton::clicked, this, [this] { Zoom(true); });
    connect(SBZoomOut, &QToolButton::clicked, this, [this] { Zoom(false); });
    connect(SBScrNext, &QToolButton::clicked, this, [this] {
        if (OnNext)
            OnNext();
    });
}

void TFr_TextSCR::CopyText(const QTextDocument& document)
{
    MemTScr->setDocument(document.clone(MemTScr));
    QFont big = MemTScr->document()->defaultFont();
    big.setPointSize(MemTScr->font().pointSize());
    MemTScr->document()->setDefaultFont(big);
}

void TFr_TextSCR::ShowAphireTime(const TMediaFileRec& element, double position)
{
    PanTime->setText(QString::fromStdString(ReadingTimeText(element, position)));
}

void TFr_TextSCR::Zoom(bool up)
{
    QFont font = MemTScr->document()->defaultFont();
    const int size = font.pointSize() > 0 ? font.pointSize() : MemTScr->font().pointSize();
    font.setPointSize(ZoomedFontSize(size, up));
    MemTScr->document()->setDefaultFont(font);
    MemTScr->setFont(font);
}

void TFr_TextSCR::closeEvent(QCloseEvent* event)
{
    if (OnClosed)
        OnClosed();
    QWidget::closeEvent(event);
}
