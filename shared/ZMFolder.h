#pragma once

// A lazy folder browser on a tree view: one root folder with its subfolders, or, with an
// empty root, the starting points of this machine's file system (the root "/", the home
// folder and the mounted volumes). A folder's subfolders are read only when it is expanded;
// long scans let the interface breathe at most once a second.
//
// Paths on the nodes are folders on disk ending with "/". Paths handed in may also be stored
// paths of the system ("D:\MUSIC\"), which are resolved through the one stored-path resolver.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class TZMFolder {
public:
    explicit TZMFolder(QTreeWidget* tree);
    ~TZMFolder();
    TZMFolder(const TZMFolder&) = delete;
    TZMFolder& operator=(const TZMFolder&) = delete;

    // Rebuilds the tree from `root` (empty: every starting point).
    void SetRoot(const std::string& root);
    // Selects the folder, expanding the folders on the way; fires OnFolderChange once with the
    // resulting selection, also when the folder is under no node.
    void SelectPath(const std::string& path);
    // Re-reads the selected folder, or the whole tree when none is selected, and selects the
    // current path again.
    void Refresh();

    // The selected folder with a trailing "/", or empty.
    const std::string& CurrentPath() const { return current_; }
    // Why the last folder read could not be listed (empty when it could).
    const std::string& LastError() const { return lastError_; }

    std::function<void()> OnFolderChange;
    std::function<void()> OnScanProgress;

private:
    // Reads the node's folder (the starting points without a node); the node is then expanded
    // and, when asked, selected.
    void FillNode(QTreeWidgetItem* node, bool select);
    QTreeWidgetItem* AddFolderNode(QTreeWidgetItem* parent, const std::string& path, const std::string& text);
    void RescanNode(QTreeWidgetItem* node, bool select);
    bool SelectFolder(const std::string& target);
    bool SelectUnder(QTreeWidgetItem* node, const std::string& target);
    void TreeChange();
    void YieldStep();

    QTreeWidget* tree_;
    std::string root_;
    std::string current_;
    std::string lastSelected_;
    std::string lastError_;
    uint64_t nextYield_ = 0;
    bool filling_ = false;
};

// The starting points of the file system: "/", the home folder and the mounted volumes
// (removable media, network and other disks), each once and with a trailing "/".
std::vector<std::string> FileSystemRoots();
// The subfolders of a folder, sorted without regard to letter case; false when it cannot be
// listed (`error` then says why).
bool ListSubfolders(const std::string& folder, std::vector<std::string>& names, std::string& error);
// A folder path on disk from a path on disk or a stored path, with a trailing "/".
std::string FolderOnDisk(const std::string& path);
