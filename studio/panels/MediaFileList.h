#pragma once

// The file list of the folder pages (voice tracks, file guide): the playable files of a
// folder under the folder's path, narrowed by the page's filter edit.

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

// Fills the list with the folder's playable files (one empty row for none) and returns their
// names; the filter edit turns yellow when its text left a name out.
std::vector<std::string> ShowMediaFileList(const std::string& folder, QListWidget& list,
                                           QLineEdit& filter, QLabel& header);
