#include "studio/panels/Fr_Text.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/ZMDialogs.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/panels/TextScr.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/StudioSettings.h"

namespace fs = std::filesystem;

namespace {

fs::path TextsFolder()
{
    return fs::path(StudioSettings.TextMsg);
}

QToolButton* ToolButton(QWidget* parent, const char* name, const char* text, const char* hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// The warning levels of the countdown as its label's colours.
const char* CueStyle(int warning)
{
    switch (warning) {
        case 3:
            return "QLabel { background: #d00000; color: white; font-weight: bold; }";
        case 2:
            return "QLabel { background: #ff8000; color: black; font-weight: bold; }";
        case 1:
            return "QLabel { background: #ffff00; color: black; font-weight: bold; }";
        default:
            return "QLabel { font-weight: bold; }";
    }
}

}  // namespace

TF_Text::TF_Text(QWidget* parent) : QFrame(parent)
{
    setObjectName("F_Text");
    // The panel place is narrow and tall: the lists above, the editor below.
    auto* row = new QVBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    PC1 = new QTabWidget(this);
    PC1->setObjectName("PC1");
    auto* scheduled = new QWidget(PC1);
    auto* scheduledGrid = new QGridLayout(scheduled);
    scheduledGrid->setContentsMargins(1, 1, 1, 1);
    SGTime = new QListWidget(scheduled);
    SGTime->setObjectName("SGTime");
    SGText = new QListWidget(scheduled);
    SGText->setObjectName("SGText");
    SBRefresh = ToolButton(scheduled, "SBRefresh", "↻", "Обновить список");
    scheduledGrid->addWidget(SGTime, 0, 0);
    scheduledGrid->addWidget(SGText, 0, 1);
    scheduledGrid->addWidget(SBRefresh, 1, 0);
    scheduledGrid->setColumnStretch(1, 2);
    PC1->addTab(scheduled, QString::fromUtf8("Назначенные"));
    auto* all = new QWidget(PC1);
    auto* allColumn = new QVBoxLayout(all);
    allColumn->setContentsMargins(1, 1, 1, 1);
    SGAllText = new QListWidget(all);
    SGAllText->setObjectName("SGAllText");
    TextFind = new QLineEdit(all);
    TextFind->setObjectName("TextFind");
    SBAllRefresh = ToolButton(all, "SBAllRefresh", "↻", "Обновить список");
    allColumn->addWidget(SGAllText, 1);
    auto* findRow = new QHBoxLayout();
    findRow->addWidget(TextFind, 1);
    findRow->addWidget(SBAllRefresh);
    allColumn->addLayout(findRow);
    PC1->addTab(all, QString::fromUtf8("Все объявления"));
    row->addWidget(PC1, 1);

    auto* right = new QVBoxLayout();
    auto* cueRow = new QHBoxLayout();
    auto* tools = new QHBoxLayout();
    SBSave = ToolButton(this, "SBSave", "Сохр.", "Сохранить объявление");
    SBZoomIn = ToolButton(this, "SBZoomIn", "A+", "Увеличить шрифт");
    SBZoomOut = ToolButton(this, "SBZoomOut", "A−", "Уменьшить шрифт");
    SBShowTEXTSCR = ToolButton(this, "SBShowTEXTSCR", "Чтение",
                               "Окно для чтения новостей и больших объявлений");
    SBCurrent = ToolButton(this, "SBCurrent", "Текущие", "Показать текущие объявления");
    SBStart = ToolButton(this, "SBStart", "Начать", "Начать текущие объявления");
    LabCue = new QLabel("---", this);
    LabCue->setObjectName("LabCue");
    LabCue->setAlignment(Qt::AlignCenter);
    LabCue->setMinimumWidth(70);
    LabCue->setToolTip(QString::fromUtf8("До назначенных объявлений"));
    cueRow->addWidget(SBCurrent);
    cueRow->addWidget(SBStart);
    cueRow->addWidget(LabCue, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{SBSave, SBZoomIn, SBZoomOut, SBShowTEXTSCR})
        tools->addWidget(w);
    tools->addStretch(1);
    right->addLayout(cueRow);
    right->addLayout(tools);
    MemoTxt = new QTextEdit(this);
    MemoTxt->setObjectName("MemoTxt");
    QFont font = MemoTxt->font();
    font.setPointSize(12);
    MemoTxt->setFont(font);
    right->addWidget(MemoTxt, 1);
    row->addLayout(right, 3);

    Timer = new QTimer(this);
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    connect(SGTime, &QListWidget::currentRowChanged, this, [this] { SGTimeClick(); });
    connect(SGText, &QListWidget::currentRowChanged, this, [this] { SGTextClick(); });
    connect(SBRefresh, &QToolButton::clicked, this, [this] {
        if (times_)
            times_->RereadSoon();
    });
    connect(PC1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0 && times_)
            times_->RereadSoon();
        else if (page == 1)
            ShowAllTexts();
    });
    connect(SBAllRefresh, &QToolButton::clicked, this, [this] { ShowAllTexts(); });
    connect(SGAllText, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QSignalBlocker quiet(TextFind);
        TextFind->setText(item->text());
        ShowTextFile((TextsFolder() / item->text().toStdString()).string());
    });
    connect(TextFind, &QLineEdit::textEdited, this,
            [this](const QString& typed) { FindText(typed); });
    connect(MemoTxt, &QTextEdit::textChanged, this, [this] {
        if (!loading_)
            modified_ = true;
    });
    connect(SBSave, &QToolButton::clicked, this, [this] { SBSaveClick(); });
    connect(SBZoomIn, &QToolButton::clicked, this, [this] {
        QFont f = MemoTxt->font();
        if (f.pointSize() < 26)
            f.setPointSize(f.pointSize() + 2);
        MemoTxt->setFont(f);
    });
    connect(SBZoomOut, &QToolButton::clicked, this, [this] {
        QFont f = MemoTxt->font();
        if (f.pointSize() > 8)
            f.setPointSize(f.pointSize() - 2);
        MemoTxt->setFont(f);
    });
    connect(SBShowTEXTSCR, &QToolButton::clicked, this, [this] { SBShowTEXTSCRClick(); });
    connect(SBCurrent, &QToolButton::clicked, this, [this] { OpenCurrentText(false); });
    connect(SBStart, &QToolButton::clicked, this, [this] {
        // Starting moves on only when the due texts are at most three minutes away.
        if (times_ && times_->Due() != 0 && times_->Due() - Now() <= 3.0 / 1440)
            OpenCurrentText(true);
    });
}

TF_Text::~TF_Text()
{
    if (reading_)
        reading_->close();
}

void TF_Text::Init()
{
    times_ = std::make_unique<TTextTimes>(Now());
    selected_ = 0;
    stopped_ = false;
}

void TF_Text::Run()
{
    ShowAllTexts();
    Timer->start();
}

void TF_Text::Stop()
{
    stopped_ = true;
    Timer->stop();
}

void TF_Text::Bye()
{
    times_.reset();
}

void TF_Text::UpdateColors()
{
    const uint32_t back = ThemeColors[tcBack];
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF));
    setPalette(colors);
}

void TF_Text::TimerTimer()
{
    Timer->stop();
    try {
        ShowCue();
        if (times_) {
            static std::mt19937 random{std::random_device{}()};
            const int jitter = std::uniform_int_distribution<int>(0, 179)(random);
            if (times_->TickReread(GetTablePath(kTextSetTable), TextsFolder(), Now(), jitter))
                Reread();
        }
        TMediaFileRec element;
        double position = 0;
        if (reading_ && OnAirPosition && OnAirPosition(element, position))
            reading_->ShowAphireTime(element, position);
    } catch (const std::exception&) {
        // The next tick tries again; the air goes on.
    }
    if (!stopped_)
        Timer->start();
}

void TF_Text::ShowCue()
{
    if (!times_)
        return;
    times_->UpdateDue(Now());
    cue_ = TextsCue(!times_->Times().empty(), times_->Due(), Now());
    LabCue->setText(QString::fromStdString(cue_.Caption));
    LabCue->setStyleSheet(CueStyle(cue_.Warning));
}

void TF_Text::Reread()
{
    const bool hadDue = selected_ != 0;
    ShowTimes();
    if (!hadDue && times_->Due() != 0)
        selected_ = times_->Due();
    const int index = times_->IndexOf(selected_);
    if (index < 0)
        selected_ = 0;
    SGTime->setCurrentRow(std::max(index, 0));
    SGTimeClick();
}

void TF_Text::ShowTimes()
{
    const QSignalBlocker quiet(SGTime);
    SGTime->clear();
    for (const TTextTime& time : times_->Times()) {
        const bool due = time.Moment == times_->Due();
        auto* item = new QListWidgetItem(QString::fromStdString(TimeRowText(time.Moment, due)));
        item->setTextAlignment(Qt::AlignCenter);
        QFont f = item->font();
        f.setBold(due);
        item->setFont(f);
        SGTime->addItem(item);
    }
    if (SGTime->count() == 0)
        SGTime->addItem(QString());
    const int index = times_->IndexOf(selected_);
    if (index >= 0)
        SGTime->setCurrentRow(index);
}

void TF_Text::SGTimeClick()
{
    if (!times_)
        return;
    const int row = SGTime->currentRow();
    const auto& times = times_->Times();
    selected_ = row >= 0 && size_t(row) < times.size() ? times[size_t(row)].Moment : 0;
    const QSignalBlocker quiet(SGText);
    SGText->clear();
    if (selected_ != 0)
        for (const std::string& name : times[size_t(row)].Names)
            SGText->addItem(QString::fromStdString(name));
    if (SGText->count() == 0)
        SGText->addItem(QString());
    SGText->setCurrentRow(0);
    SGTextClick();
}

void TF_Text::SGTextClick()
{
    const QListWidgetItem* item = SGText->currentItem();
    if (item && !item->text().isEmpty() && PC1->currentIndex() == 0)
        ShowTextFile((TextsFolder() / item->text().toStdString()).string());
}

void TF_Text::ShowAllTexts()
{
    const QSignalBlocker quiet(SGAllText);
    SGAllText->clear();
    const QDir folder(QString::fromStdString(TextsFolder().string()));
    QStringList names = folder.entryList({"*.txt", "*.TXT", "*.rtf", "*.RTF", "*.Txt", "*.Rtf"},
                                         QDir::Files, QDir::Name);
    names.removeDuplicates();
    SGAllText->addItems(names);
    const QString current = QString::fromStdString(fs::path(current_).filename().string());
    for (int i = 0; i < SGAllText->count(); ++i)
        if (SGAllText->item(i)->text() == current)
            SGAllText->setCurrentRow(i);
}

void TF_Text::FindText(const QString& typed)
{
    const QString upper = typed.toUpper();
    for (int i = 0; i < SGAllText->count(); ++i)
        if (!upper.isEmpty() && SGAllText->item(i)->text().toUpper().startsWith(upper)) {
            SGAllText->setCurrentRow(i);
            ShowTextFile((TextsFolder() / SGAllText->item(i)->text().toStdString()).string());
            return;
        }
}

void TF_Text::ShowTextFile(const std::string& path)
{
    if (path == current_)
        return;
    CheckChange();
    current_ = path;
    loading_ = true;
    const std::string error = LoadPresenterText(path, *MemoTxt->document());
    if (!error.empty())
        MemoTxt->setPlainText(QString::fromStdString("Ошибка открытия: " + error));
    loading_ = false;
    MemoTxt->moveCursor(QTextCursor::Start);
    MemoTxt->setEnabled(error.empty());
    SBSave->setEnabled(error.empty());
    modified_ = false;
}

void TF_Text::CheckChange()
{
    if (!modified_ || current_.empty())
        return;
    const std::string question = "Сохранить изменения в тексте " + current_ + "?";
    if (ZMMessageDlgTimed(question, mtConfirmation, mbYesNo, mrYes, 10) == mrYes)
        SBSaveClick();
}

void TF_Text::SBSaveClick()
{
    if (current_.empty())
        return;
    const std::string error = SavePresenterText(current_, *MemoTxt->document());
    if (!error.empty()) {
        ZMMessageDlgTimed("Ошибка записи: " + error, mtError, mbOK, mrOk, 10);
        return;
    }
    modified_ = false;
}

void TF_Text::OpenCurrentText(bool advance)
{
    if (!times_ || times_->UpdateDue(Now()) == 0)
        return;
    if (ShowPage)
        ShowPage();
    PC1->setCurrentIndex(0);
    const TDateTime due = times_->Due();
    if (advance)
        times_->Advance(Now());
    ShowTimes();
    selected_ = due;
    SGTime->setCurrentRow(std::max(times_->IndexOf(due), 0));
    SGTimeClick();
    SGText->setFocus();
}

void TF_Text::SBShowTEXTSCRClick()
{
    if (!reading_) {
        reading_ = new TFr_TextSCR(nullptr);
        reading_->OnNext = [this] {
            if (OnNext)
                OnNext();
        };
        // Placed over the panel host: the main window's top and height, the host's width.
        if (QWidget* main = window()) {
            const QPoint hostLeft =
                parentWidget() ? parentWidget()->mapTo(main, QPoint(0, 0)) : QPoint(0, 0);
            reading_->setGeometry(main->geometry().left() + hostLeft.x(), main->geometry().top(),
                                  std::max(401, parentWidget() ? parentWidget()->width() : width()),
                                  std::max(201, main->geometry().height()));
        }
    }
    reading_->show();
    reading_->raise();
    reading_->CopyText(*MemoTxt->document());
}

TFr_TextSCR* TF_Text::ReadingWindow() const
{
    return reading_;
}
