/*
 * Edits a list of artist names kept in a file, with a plain list class and a window on top of it.
 * Load fills a sorted vector, Add and Delete change it and mark it as changed, and Save writes it
 * back and clears the mark. The window refills its list box from that vector after a change, so a
 * row number in the box is also the index in the vector. The reload callback tells the owner to
 * read the file again, after a successful save and on closing.
 */
#include "studio/onair/F_ArtistExclusion.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Dialogs.h"

namespace {

// Turns null by itself when the window is destroyed, so a later call never reaches a dead window.
QPointer<TF_ArtistExclusion> openWindow;

bool AskYesNo(const std::string& text)
{
    MessageDialogRequest request;
    request.title = "Исключения";
    request.text = text;
    request.type = mtConfirmation;
    request.buttons = mbYesNo;
    // Any result other than Yes, such as closing the box, counts as a refusal.
    return Dialogs().MessageDialog(request) == mrYes;
}

// The name typed into a small form run by the dialog service; empty when cancelled.
std::string AskName()
{
    QDialog form;
    form.setObjectName("InputTextDialog");
    form.setWindowTitle(QString::fromUtf8("Исключения"));
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QLabel(QString::fromUtf8("Введите новое имя исполнителя"), &form));
    auto* edit = new QLineEdit(&form);
    // The tests find the field by this name to type into it.
    edit->setObjectName("EText");
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &form, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
    // The text is read while the form is still alive; the form and its children go when the
    // function returns.
    return Dialogs().RunModal(form) == mrOk ? edit->text().toStdString() : std::string();
}

}  // namespace

// The mark is cleared even when a missing file gives the default names, so closing straight away
// asks nothing.
void TArtistExclusionEdit::Load(const std::string& file)
{
    TArtistExclusion list;
    list.Load(file);
    names_ = list.Names();
    Changed = false;
}

bool TArtistExclusionEdit::Add(const std::string& name)
{
    // A scratch list refuses blank names and turns the rest to upper case, so a typed name takes
    // the same form as a loaded one.
    TArtistExclusion list;
    if (!list.Add(name))
        return false;
    const std::string upper = list.Names().front();
    // The comparison comes after the upper-casing: with "АРИЯ" on the list, "Ария" is refused as
    // well.
    if (std::find(names_.begin(), names_.end(), upper) != names_.end())
        return false;
    // Inserting at the upper bound keeps the vector sorted without a new sort: BETA lands between
    // ALPHA and ZETA. It relies on the names being sorted already.
    names_.insert(std::upper_bound(names_.begin(), names_.end(), upper), upper);
    Changed = true;
    return true;
}

void TArtistExclusionEdit::Delete(size_t index)
{
    if (index >= names_.size())
        return;
    names_.erase(names_.begin() + std::ptrdiff_t(index));
    Changed = true;
}

bool TArtistExclusionEdit::Save(const std::string& file)
{
    // After a failed write the changed mark stays, so the window still asks about saving when it
    // closes.
    if (!TArtistExclusion().Save(file, names_))
        return false;
    Changed = false;
    return true;
}

TF_ArtistExclusion::TF_ArtistExclusion(std::string file, std::function<void()> reload,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window),
      Label1(new QLabel(QString::fromUtf8("Список исполнителей, песни которых могут \r\nвыходить "
                                          "как добивки без учета повторений"),
                        this)),
      LBArtist(new QListWidget(this)),
      SBSave(new QPushButton(QString::fromUtf8("Сохранить"), this)),
      SBAdd(new QPushButton(QString::fromUtf8("Добавить"), this)),
      SBDel(new QPushButton(QString::fromUtf8("Удалить"), this)),
      file_(std::move(file)),
      reload_(std::move(reload))
{
    setObjectName("F_ArtistExclusion");
    setWindowTitle(QString::fromUtf8("Исключения"));
    // The window frees itself after closing, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    LBArtist->setObjectName("LBArtist");
    SBSave->setObjectName("SBSave");
    SBAdd->setObjectName("SBAdd");
    SBDel->setObjectName("SBDel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(LBArtist, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBSave);
    buttons->addStretch(1);
    buttons->addWidget(SBAdd);
    buttons->addWidget(SBDel);
    layout->addLayout(buttons);
    resize(360, 420);
    connect(SBSave, &QPushButton::clicked, this, &TF_ArtistExclusion::SBSaveClick);
    connect(SBAdd, &QPushButton::clicked, this, &TF_ArtistExclusion::SBAddClick);
    connect(SBDel, &QPushButton::clicked, this, &TF_ArtistExclusion::SBDelClick);
    edit_.Load(file_);
    ViewArtist();
}

void TF_ArtistExclusion::ViewArtist()
{
    LBArtist->clear();
    for (const std::string& name : edit_.Names())
        LBArtist->addItem(QString::fromStdString(name));
    // The selection goes back to the first row after a refill, so the delete button has a row to
    // work on while the list has names.
    if (LBArtist->count() > 0)
        LBArtist->setCurrentRow(0);
}

void TF_ArtistExclusion::SBAddClick()
{
    const std::string name = AskName();
    // A cancelled form gives an empty name, which Add refuses, so cancelling needs no check of its
    // own.
    if (edit_.Add(name))
        ViewArtist();
}

void TF_ArtistExclusion::SBDelClick()
{
    const int row = LBArtist->currentRow();
    // The current row is -1 when nothing is selected.
    if (row < 0 || size_t(row) >= edit_.Names().size())
        return;
    if (!AskYesNo("Удалить исключение " + edit_.Names()[size_t(row)] + " ?"))
        return;
    edit_.Delete(size_t(row));
    ViewArtist();
}

void TF_ArtistExclusion::SBSaveClick()
{
    if (!edit_.Save(file_)) {
        MessageDialogRequest request;
        request.title = "Исключения";
        request.text = "Не удалось записать список исключений в файл " + file_;
        request.type = mtError;
        Dialogs().MessageDialog(request);
        return;
    }
    if (reload_)
        reload_();
}

// Both fields are cleared before close() because closeEvent looks at them: the first would bring
// up the question, the second would reload the list.
void TF_ArtistExclusion::Discard()
{
    edit_.Changed = false;
    reload_ = nullptr;
    close();
}

void TF_ArtistExclusion::closeEvent(QCloseEvent* event)
{
    if (edit_.Changed && AskYesNo("Сохранить изменения?"))
        SBSaveClick();
    // Unsaved changes are dropped: the engine keeps what the file says.
    if (reload_)
        reload_();
    QWidget::closeEvent(event);
}

// While a window exists, the file and callback passed here are ignored and that window is brought
// forward. The modality is set before showing because Qt does not apply a change to a window
// already visible.
void ShowArtistExclusions(const std::string& file, std::function<void()> reload)
{
    if (!openWindow)
        openWindow = new TF_ArtistExclusion(file, std::move(reload));
    // Opened from the modal settings dialog it must take input itself, so it is modal too.
    if (QApplication::activeModalWidget() && !openWindow->isVisible())
        openWindow->setWindowModality(Qt::ApplicationModal);
    openWindow->show();
    openWindow->raise();
}

TF_ArtistExclusion* ArtistExclusionWindow()
{
    return openWindow;
}
