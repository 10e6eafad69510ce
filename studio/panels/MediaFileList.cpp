/*
 * Shows a folder's playable files in a list widget and hands their names back, row for row, to the
 * page that asked.
 */
#include "studio/panels/MediaFileList.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "shared/Engine.h"
#include "studio/panels/ElementBrowsers.h"

std::vector<std::string> ShowMediaFileList(const std::string& folder, QListWidget& list,
                                           QLineEdit& filter, QLabel& header)
{
    bool filtered = false;
    std::vector<std::string> files =
        ListMediaFiles(folder, UpperText(filter.text().toStdString()), filtered);
    filter.setStyleSheet(filtered ? "background: yellow;" : QString());
    header.setText(QString::fromStdString(folder));
    const QSignalBlocker quiet(&list);
    list.clear();
    for (const std::string& name : files)
        list.addItem(QString::fromStdString(name));
    // Row 0 then exists without a name behind it, so a caller must check a row against the
    // returned vector's size.
    if (files.empty())
        list.addItem(QString());
    return files;
}
