/*
 * Gives the library its shared helpers: table names, song paths, file length and date, and simple
 * dialogs. A stored song path is first resolved to a file on disk, and the duration is then read
 * from that file.
 */
#include "office/library/LibraryTables.h"

#include <filesystem>

#include <QDateTime>
#include <QFileInfo>
#include <QToolButton>

#include "office/shell/OfficeSettings.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "shared/Engine.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/media/MediaTags.h"
#include "shared/station/DataBase.h"

std::string LibraryTable(int number)
{
    return GetTablePath(number);
}

std::string BaseSongTable() { return "\"" + LibraryTable(kBaseSongTable) + "\""; }

// The column goes into the SQL as given, for both the selection and the order. Empty values are
// dropped.
std::vector<std::string> DistinctSongValues(const std::string& column)
{
    std::vector<std::string> values;
    TQuery query;
    query.SQL.Add("SELECT DISTINCT " + column + " FROM " + BaseSongTable() + " ORDER BY " + column);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        std::string value = query.Fields(0).AsString();
        if (!value.empty())
            values.push_back(std::move(value));
    }
    return values;
}

std::string SongFileOnDisk(const std::string& storedPath)
{
    if (storedPath.size() > 1 && storedPath[1] == ':')
        return ResolveStoredPath(storedPath).string();
    std::error_code error;
    // A leading slash may mean a full path or one below the music folder, so it counts as full
    // only if it exists. Otherwise "/Rock/a.mp3" is appended to the music folder.
    if (!storedPath.empty() && storedPath[0] == '/' && std::filesystem::exists(storedPath, error))
        return storedPath;
    return ResolveStoredPath(ExcludeBackslash(OfficeSettings.Music) + storedPath).string();
}

double GetFileDuration(const std::string& storedPath)
{
    const std::string file = SongFileOnDisk(storedPath);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return 0;
    // A negative result means no length was found, and the player is asked instead; zero is
    // accepted as an answer.
    const double seconds = MediaDurationSeconds(file);
    if (seconds >= 0)
        return seconds;
    TZMPlayer* player = SharedPlayer();
    return player ? player->FileDuration(file) : 0;
}

double FileDateOf(const std::string& fileOnDisk)
{
    const QFileInfo info(QString::fromStdString(fileOnDisk));
    if (!info.exists())
        return 0;
    const QDateTime modified = info.lastModified();
    // Whole days since 30 December 1899 plus the fraction of the day, in local time: 1 January
    // 1900, 18:00 gives 2.75.
    return QDate(1899, 12, 30).daysTo(modified.date()) + modified.time().msecsSinceStartOfDay() / 86400000.0;
}

QToolButton* NamedToolButton(QWidget* parent, const char* name, const char* text, const char* hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(hint));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

void LibraryMessage(const std::string& text, TMsgDlgType type)
{
    MessageDialogRequest request;
    request.text = text;
    request.type = type;
    request.buttons = mbOKOnly;
    Dialogs().MessageDialog(request);
}

bool LibraryConfirm(const std::string& text, TMsgDlgType type)
{
    MessageDialogRequest request;
    request.text = text;
    request.type = type;
    request.buttons = mbYesNo;
    // Any result other than "yes" counts as a refusal.
    return Dialogs().MessageDialog(request) == mrYes;
}
