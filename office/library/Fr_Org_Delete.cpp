/*
 * Builds the dialog that asks what happens to an element's row and file, and carries the answer
 * back to the caller. The answer travels through two globals: the yes buttons write OrgDeleteMode
 * and OrgDeleteFolder just before the dialog closes, and ShowOrgDeleteDialog copies them out after
 * it has run. The dialog object itself can therefore go away without losing the answer.
 */
#include "office/library/Fr_Org_Delete.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/ZMLanguage.h"

int OrgDeleteMode = 0;
std::string OrgDeleteFolder;

namespace {

QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TF_Org_Delete::TF_Org_Delete(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_Org_Delete");
    setWindowTitle(Q("Удаление файла из базы"));
    LEArt = new QLineEdit(this);
    LEArt->setObjectName("LEArt");
    LEArt->setReadOnly(true);
    LEName = new QLineEdit(this);
    LEName->setObjectName("LEName");
    LEName->setReadOnly(true);
    auto* top = new QFormLayout;
    top->addRow(Q("Исполнитель"), LEArt);
    top->addRow(Q("Наименование"), LEName);

    auto* rg = new QGroupBox(Q("Выбор режима"), this);
    rg->setObjectName("RG");
    auto* rgLayout = new QVBoxLayout(rg);
    // The position of a text is the mode number returned by Mode(): 0 and 1 need no folder, 2 and
    // 3 do. Reordering the texts would change what a stored mode means.
    const char* const items[] = {"Удалить и запись в базе и файл с диска",
                                 "Удалить Только запись, файл оставить на месте",
                                 "Удалить запись, а файл перенести в корень папки назначения",
                                 "Удалить запись, а файл перенести соблюдая структуру от корневой"};
    for (int i = 0; i < 4; ++i) {
        Modes[i] = new QRadioButton(Q(items[i]), rg);
        Modes[i]->setObjectName(QString("RG%1").arg(i));
        rgLayout->addWidget(Modes[i]);
        // The signal comes from the button going off as well as the one going on, so RGClick
        // ignores its argument and reads the whole group again.
        connect(Modes[i], &QRadioButton::toggled, this, &TF_Org_Delete::RGClick);
    }

    GB = new QGroupBox(Q("Папка назначения"), this);
    GB->setObjectName("GB");
    DE = new QLineEdit(GB);
    DE->setObjectName("DE");
    DEBrowse = new QToolButton(GB);
    DEBrowse->setObjectName("DEBrowse");
    DEBrowse->setText("...");
    auto* gbLayout = new QHBoxLayout(GB);
    gbLayout->addWidget(DE, 1);
    gbLayout->addWidget(DEBrowse);
    connect(DEBrowse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, GB->title(), DE->text());
        // The folder chooser returns an empty string when cancelled; the text already typed is
        // then kept.
        if (!folder.isEmpty())
            DE->setText(folder);
    });

    Btn_Yes = new QPushButton(Q("Да"), this);
    Btn_Yes->setObjectName("Btn_Yes");
    Btn_YesToAll = new QPushButton(Q("Да для всех"), this);
    Btn_YesToAll->setObjectName("Btn_YesToAll");
    Btn_Cancel = new QPushButton(Q("Отмена"), this);
    Btn_Cancel->setObjectName("Btn_Cancel");
    connect(Btn_Yes, &QPushButton::clicked, this, [this] { Btn_YesClick(mrYes); });
    connect(Btn_YesToAll, &QPushButton::clicked, this, [this] { Btn_YesClick(mrYesToAll); });
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Yes);
    buttons->addWidget(Btn_YesToAll);
    buttons->addWidget(Btn_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(rg);
    layout->addWidget(GB);
    layout->addLayout(buttons);
    // This fires RGClick through the connection above, so it must come after GB and DE have been
    // created.
    Modes[0]->setChecked(true);
    RGClick();
    if (Lang)
        Lang->Translate(*this);
}

int TF_Org_Delete::Mode() const
{
    for (int i = 0; i < 4; ++i)
        if (Modes[i]->isChecked())
            return i;
    return 0;
}

void TF_Org_Delete::RGClick()
{
    // Modes 2 and 3 move the file and are the ones that need a destination.
    const bool withFolder = Mode() >= 2;
    GB->setEnabled(withFolder);
    DE->setEnabled(withFolder);
}

// Confirms with either yes button. Nothing is stored until the input has passed, so a refused or
// cancelled dialog leaves the previous answer in the globals.
void TF_Org_Delete::Btn_YesClick(TModalResult result)
{
    const int mode = Mode();
    std::string folder;
    if (mode >= 2) {
        folder = DE->text().toStdString();
        // A move without a destination is refused and the dialog stays open for another try.
        if (folder.empty()) {
            MessageDialogRequest request;
            request.text = "Укажите папку назначения";
            request.type = mtWarning;
            Dialogs().MessageDialog(request);
            return;
        }
    }
    OrgDeleteMode = mode;
    // For modes 0 and 1 this stores an empty folder, even if the disabled field still holds text.
    OrgDeleteFolder = folder;
    done(result);
}

TModalResult ShowOrgDeleteDialog(const TMediaFileRec& element, int& mode, std::string& folder)
{
    TF_Org_Delete dialog;
    dialog.DE->setText(QString::fromStdString(folder));
    // The length is passed along with the data so that the conversion does not depend on a
    // terminating zero.
    dialog.LEArt->setText(QString::fromUtf8(element.Artist.view().data(), qsizetype(element.Artist.view().size())));
    dialog.LEName->setText(QString::fromUtf8(element.Title.view().data(), qsizetype(element.Title.view().size())));
    TModalResult result = Dialogs().RunModal(dialog);
    // Any way of closing other than the two yes buttons counts as a cancel, so callers have three
    // results to handle.
    if (result != mrYes && result != mrYesToAll)
        result = mrCancel;
    // Both are overwritten on a cancel too, with the last confirmed answer, so a caller has to
    // look at the result before using them.
    mode = OrgDeleteMode;
    folder = OrgDeleteFolder;
    return result;
}
