/*
 * Keeps one hidden window whose look-ups pass straight to global functions of the same names, and
 * supplies the media folder for each element kind.
 */
#include "office/library/FormQuery.h"

#include <QPointer>

#include "office/shell/MediaElements.h"
#include "shared/station/TheQuery.h"

namespace {

QPointer<TFormQuery> OpenForm;

}  // namespace

TFormQuery::TFormQuery(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("FormQuery");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Синхронизация данных");
    move(0, 0);
    setVisible(false);
}

std::string TFormQuery::GetRndBeats(int kind) const
{
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    return ::GetRndBeats(kind);
}

bool TFormQuery::GetBeats(TMediaFileRec& item, int kind) const
{
    return ::GetBeats(item, kind);
}

void CreateFormQuery()
{
    SetElementMediaFolders([](uint16_t kind) {
        std::string folder;
        GetMediaFolderByType(kind, folder);
        return folder;
    });
    if (!OpenForm)
        OpenForm = new TFormQuery;
}

TFormQuery* FormQuery()
{
    return OpenForm.data();
}
