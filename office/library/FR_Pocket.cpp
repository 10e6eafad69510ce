#include "office/library/FR_Pocket.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/F_SmallPlayer.h"
#include "office/library/LibraryTables.h"
#include "office/shell/MediaElements.h"
#include "shared/Engine.h"

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QColor RowColour(uint16_t kind)
{
    switch (kind) {
        case etVoiceTrack:
            return QColor(0x80, 0xFF, 0x80);
        case etJingle:
            return QColor(0xA0, 0xFF, 0xFF);
        case etUnderlay:
            return QColor(0xC0, 0xC0, 0x40);
        case etCommand:
            return QColor(0xFF, 0xC0, 0xC0);
        default:
            return {};
    }
}

}  // namespace

std::string PocketFullFileName(const TMediaFileRec& element)
{
    if (element.Kind == etMusic)
        return ExpandMusicPath(element.Path.view());
    std::string folder;
    GetMediaFolderByType(element.Kind, folder);
    return ExcludeBackslash(folder) + element.Path.str();
}

TFrPocket::TFrPocket(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrPocket");
    SBDelete = NamedToolButton(this, "SBDelete", "Удалить", "Удалить выделенные элементы");
    SBCopy = NamedToolButton(this, "SBCopy", "Копировать", "Оставлять элементы в кармане");
    SBCopy->setCheckable(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBCopy);
    buttons->addWidget(SBDelete);
    SGPocket = new QTableWidget(0, 4, this);
    SGPocket->setObjectName("SGPocket");
    SGPocket->setHorizontalHeaderLabels({"Наименование", "Исполнитель", "Категория", "Длина"});
    SGPocket->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGPocket->setSelectionMode(QAbstractItemView::SingleSelection);
    SGPocket->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGPocket->verticalHeader()->hide();
    SGPocket->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    SGPocket->setAcceptDrops(true);
    SGPocket->viewport()->installEventFilter(this);
    auto* info = new QGridLayout;
    QLabel** labels[] = {&LPath, &LArt, &LTime, &LCat, &LIOu, &LSty, &LLang, &LMoo, &LTemp};
    for (size_t i = 0; i < std::size(labels); ++i) {
        *labels[i] = new QLabel(this);
        if (i == 0)
            info->addWidget(*labels[i], 0, 0, 1, 2);
        else
            info->addWidget(*labels[i], 1 + static_cast<int>(i - 1) / 2,
                            static_cast<int>(i - 1) % 2);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(buttons);
    layout->addWidget(SGPocket, 1);
    layout->addLayout(info);
    connect(SBDelete, &QToolButton::clicked, this, [this] {
        if (!Pocket)
            return;
        Pocket->DeleteSelected();
        ShowPocketList();
    });
    connect(SBCopy, &QToolButton::clicked, this, [this] {
        if (Pocket)
            Pocket->CopyMode = !Pocket->CopyMode;
        ShowModeCopy();
    });
    connect(SGPocket, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (Pocket)
            Pocket->Selected = row;
        EchoFileParam();
    });
}

TFrPocket::~TFrPocket() = default;

void TFrPocket::Init()
{
    if (Pocket)
        return;
    Pocket = std::make_unique<TPocket>(PocketFileName());
    if (const std::string damage = Pocket->Read(); !damage.empty())
        LibraryMessage(damage, mtWarning);
    ShowModeCopy();
    ShowPocketList();
}

void TFrPocket::Bye()
{
    Pocket.reset();
}

void TFrPocket::AppendFile(const TMediaFileRec& element)
{
    if (!Pocket)
        return;
    Pocket->AppendFile(element);
    ShowPocketList();
}

bool TFrPocket::GetSelectFile(TMediaFileRec& element)
{
    if (!Pocket || !Pocket->GetSelectFile(element))
        return false;
    ShowPocketList();
    return true;
}

void TFrPocket::ShowPocketList()
{
    const int selected = Pocket && Pocket->HasSelection() ? Pocket->Selected : 0;
    {
        const QSignalBlocker block(SGPocket);
        SGPocket->setRowCount(0);
        if (Pocket)
            for (const TMediaFileRec& e : Pocket->Items) {
                const int row = SGPocket->rowCount();
                SGPocket->insertRow(row);
                const QString texts[] = {Q(e.Title.str()), Q(e.Artist.str()), Q(e.Category.str()),
                                         Q(DurationToText(6, std::max(GetPlayLength(e), 0.0)))};
                for (int col = 0; col < 4; ++col) {
                    auto* cell = new QTableWidgetItem(texts[col]);
                    if (const QColor colour = RowColour(e.Kind); colour.isValid()) {
                        cell->setBackground(colour);
                        cell->setForeground(Qt::black);
                    }
                    SGPocket->setItem(row, col, cell);
                }
            }
        if (SGPocket->rowCount() > 0)
            SGPocket->selectRow(std::min(selected, SGPocket->rowCount() - 1));
    }
    if (Pocket)
        Pocket->Selected = SGPocket->currentRow();
    EchoFileParam();
}

void TFrPocket::EchoFileParam()
{
    TMediaFileRec e;
    if (Pocket && Pocket->HasSelection())
        e = Pocket->Items[static_cast<size_t>(Pocket->Selected)];
    LPath->setText(Q("Путь к файлу:" + e.Path.str()));
    LArt->setText(Q("Испол.:" + e.Artist.str()));
    LCat->setText(Q("Категория: " + e.Category.str()));
    LSty->setText(Q("Стиль: " + e.Style.str()));
    LMoo->setText(Q("Настроение: " + e.Mood.str()));
    LTemp->setText(Q("Темп: " + e.Tempo.str()));
    LLang->setText(Q("Язык/Пол: " + (e.Language.empty() && e.Sex.empty()
                                         ? std::string()
                                         : e.Language.str() + "/" + e.Sex.str())));
    LIOu->setText(Q("Интро-Оутро:" +
                    (e.Kind == etMusic && !e.Path.empty()
                         ? DurationToText(3, e.Mix.Intro) + " - " + DurationToText(3, e.Mix.Outro)
                         : std::string())));
    LTime->setText(
        Q("Время звучания:" +
          (e.Path.empty() ? std::string() : DurationToText(6, std::max(GetPlayLength(e), 0.0)))));
}

void TFrPocket::ShowModeCopy()
{
    const bool on = Pocket && Pocket->CopyMode;
    SBCopy->setChecked(on);
    SBCopy->setStyleSheet(on ? "background: #A0FFA0;" : "");
}

void TFrPocket::Player()
{
    if (!Pocket || !Pocket->HasSelection())
        return;
    TMediaFileRec element = Pocket->Items[static_cast<size_t>(Pocket->Selected)];
    element.Path = PocketFullFileName(element);
    PlaySmallPlayer(element);
}

bool TFrPocket::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != SGPocket->viewport() || !Pocket)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int row = SGPocket->indexAt(mouse->pos()).row();
        if (row < 0 || row >= static_cast<int>(Pocket->Items.size()))
            return false;
        Pocket->CtrlCopy = mouse->modifiers() & Qt::ControlModifier;
        SGPocket->selectRow(row);
        Pocket->Selected = row;
        EchoFileParam();
        if (mouse->button() == Qt::LeftButton)
            arm_.Arm(mouse->pos());
        else
            Player();
        return mouse->button() != Qt::LeftButton;
    }
    if (event->type() == QEvent::MouseMove && arm_.Reached(*static_cast<QMouseEvent*>(event))) {
        StartSourceDrag(SGPocket, DragPocket, Qt::MoveAction | Qt::CopyAction);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        arm_.Disarm();
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const int row = SGPocket->indexAt(drag->position().toPoint()).row();
        AnswerDrag(*drag, DragSourceOf(drag->mimeData()) == DragPocket && row >= 0);
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const int row = SGPocket->indexAt(drop->position().toPoint()).row();
        if (DragSourceOf(drop->mimeData()) == DragPocket && row >= 0) {
            drop->acceptProposedAction();
            Pocket->MoveSelected(row);
            ShowPocketList();
        }
        DragSourceKind = -1;
        return true;
    }
    return false;
}
