/*
 * Shows folders in a tree and reads them from disk step by step: opening or selecting a folder
 * reads its subfolders, and each of those is only probed for subfolders of its own. Every node
 * carries its full path with a closing slash, and searches compare these paths. RescanNode empties
 * a node and FillNode fills it; while filling_ is set, the tree's signals are ignored. Other
 * selection changes reach TreeChange, which records the path and calls OnFolderChange. Long scans
 * let the program handle events through YieldStep.
 */
#include "shared/ZMFolder.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QStorageInfo>
#include <QTreeWidget>

#include "platform/rtl/Clock.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/PlainFileName.h"

namespace fs = std::filesystem;

namespace {

// The path is kept apart from the shown text, which has no closing slash and below the top level
// is only the folder's name.
constexpr int PathRole = Qt::UserRole;
constexpr uint32_t YieldIntervalMs = 1000;
constexpr uint32_t YieldSleepMs = 20;

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string PathOf(const QTreeWidgetItem* node) { return node ? node->data(0, PathRole).toString().toStdString() : ""; }

// With a closing slash on both paths this means "is or lies under": "/home/a/" is no prefix of
// "/home/ab/".
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// File systems that hold no user files.
bool IsSystemVolume(const QStorageInfo& volume)
{
    static const char* const pseudo[] = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "securityfs",
                                         "pstore", "bpf", "tracefs", "debugfs", "mqueue", "hugetlbfs", "configfs",
                                         "fusectl", "autofs", "binfmt_misc", "overlay", "squashfs", "nsfs", "ramfs"};
    const QByteArray type = volume.fileSystemType();
    if (std::any_of(std::begin(pseudo), std::end(pseudo), [&](const char* name) { return type == name; }))
        return true;
    const std::string path = volume.rootPath().toStdString();
    // The slash added to the prefix limits the match to whole names: "/dev/shm" is left out,
    // "/devices" is not.
    for (const char* system : {"/proc", "/sys", "/dev", "/boot", "/snap", "/var/lib", "/etc"})
        if (path == system || StartsWith(path, std::string(system) + "/"))
            return true;
    // Of the volumes under /run only those in /run/media count as the user's own.
    return path.rfind("/run/", 0) == 0 && path.rfind("/run/media/", 0) != 0;
}

// Whether the folder has at least one subfolder; stops at the first.
bool HasSubfolder(const std::string& folder, const std::function<void()>& step)
{
    // A folder that may not be opened gives an empty listing, and other errors end the loop, so
    // both answer false. The step is called for each entry because a folder with many files and no
    // subfolder is read to its end.
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        step();
        std::error_code kind;
        if (it->is_directory(kind))
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> FileSystemRoots()
{
    // "/" comes first, then the home folder, then the mounted volumes; add() drops repeats, such
    // as a home folder that is itself a mounted volume.
    std::vector<std::string> roots{"/"};
    auto add = [&](const std::string& path) {
        const std::string folder = WithSlash(path);
        if (std::find(roots.begin(), roots.end(), folder) == roots.end())
            roots.push_back(folder);
    };
    add(QDir::homePath().toStdString());
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !volume.isRoot() && !IsSystemVolume(volume))
            add(volume.rootPath().toStdString());
    return roots;
}

bool ListSubfolders(const std::string& folder, std::vector<std::string>& names, std::string& error)
{
    names.clear();
    error.clear();
    std::error_code code;
    fs::directory_iterator it(folder, code);
    for (; !code && it != fs::directory_iterator(); it.increment(code)) {
        // A separate code for the entry's kind: an entry that cannot be examined is passed over
        // and does not end the listing.
        std::error_code kind;
        if (it->is_directory(kind))
            names.push_back(it->path().filename().string());
    }
    if (code) {
        error = FileFailureReason(code.value());
        // An error halfway through discards the names already found, so the caller gets a complete
        // list or none.
        names.clear();
        return false;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    return true;
}

std::string FolderOnDisk(const std::string& path)
{
    if (Trim(path).empty())
        return "";
    // The path is normalised as text, without asking the disk: "/a/../b" becomes "/b/". The
    // closing slash makes it comparable with the paths in the nodes.
    return WithSlash(ResolveStoredPath(path).lexically_normal().string());
}

TZMFolder::TZMFolder(QTreeWidget* tree) : tree_(tree)
{
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, tree_, [this] {
        if (!filling_)
            TreeChange();
    });
    // The tree does not expand a folder itself: the folder is read again, which expands and
    // selects it.
    QObject::connect(tree_, &QTreeWidget::itemExpanded, tree_, [this](QTreeWidgetItem* node) {
        if (!filling_)
            RescanNode(node, true);
    });
}

TZMFolder::~TZMFolder()
{
    // The handlers hold a pointer to this object and clearing the tree could call them, so they
    // are disconnected first. The tree itself must still exist here.
    QObject::disconnect(tree_, nullptr, tree_, nullptr);
    tree_->clear();
}

// A blank root leads to the list of starting points with nothing selected; any other root becomes
// the single top node, which is opened and selected.
void TZMFolder::SetRoot(const std::string& root)
{
    filling_ = true;
    tree_->clear();
    filling_ = false;
    root_ = root;
    FillNode(nullptr, true);
}

QTreeWidgetItem* TZMFolder::AddFolderNode(QTreeWidgetItem* parent, const std::string& path, const std::string& text)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    node->setText(0, QString::fromStdString(text));
    node->setData(0, PathRole, QString::fromStdString(path));
    static const QFileIconProvider icons;
    node->setIcon(0, icons.icon(QFileIconProvider::Folder));
    return node;
}

// Without a node it builds the top level from root_; with one it adds children to it, so the
// caller must have removed the old ones. The handlers stay off until the node has been expanded.
void TZMFolder::FillNode(QTreeWidgetItem* node, bool select)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    filling_ = true;
    const std::string path = node ? PathOf(node) : FolderOnDisk(root_);
    if (!path.empty()) {
        if (!node) {
            std::string text = path.size() > 1 ? path.substr(0, path.size() - 1) : path;
            node = AddFolderNode(nullptr, path, text);
        }
        std::vector<std::string> names;
        if (!ListSubfolders(path, names, lastError_))
            node->setToolTip(0, QString::fromStdString("Папка не читается: " + lastError_));
        for (const std::string& name : names) {
            YieldStep();
            QTreeWidgetItem* child = AddFolderNode(node, path + name + "/", name);
            // The child has no nodes below it yet, so its expander must be forced. Opening it then
            // reads the folder through the itemExpanded handler.
            if (HasSubfolder(path + name + "/", [this] { YieldStep(); }))
                child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        // An unreadable folder also ends up here with no names and so loses its expander.
        node->setChildIndicatorPolicy(names.empty() ? QTreeWidgetItem::DontShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    } else {
        for (const std::string& folder : FileSystemRoots()) {
            const std::string text = folder == "/" ? folder : folder.substr(0, folder.size() - 1);
            AddFolderNode(nullptr, folder, text)->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            YieldStep();
        }
    }
    if (node) {
        // Expanded while filling_ is still set, or the itemExpanded handler would read the folder
        // again. The flag is cleared before the selection, so that TreeChange does run for it.
        node->setExpanded(true);
        filling_ = false;
        if (select)
            tree_->setCurrentItem(node);
    }
    filling_ = false;
    QApplication::restoreOverrideCursor();
}

void TZMFolder::RescanNode(QTreeWidgetItem* node, bool select)
{
    tree_->setUpdatesEnabled(false);
    // Removing children can move the current item, which must not be reported as the user's
    // choice. Pointers to nodes below this one are invalid afterwards; the node itself stays.
    filling_ = true;
    qDeleteAll(node->takeChildren());
    filling_ = false;
    FillNode(node, select);
    tree_->setUpdatesEnabled(true);
}

void TZMFolder::TreeChange()
{
    current_ = PathOf(tree_->currentItem());
    // The last real selection outlives an empty one, so Refresh can return to it.
    if (!current_.empty())
        lastSelected_ = current_;
    if (OnFolderChange)
        OnFolderChange();
}

// Called for every entry scanned, but acts at most once a second: after acting at 5000 ms it
// returns at once until 6000 ms. Events are handled in here, in the middle of a scan.
void TZMFolder::YieldStep()
{
    const uint64_t now = GetTickCount();
    if (now < nextYield_)
        return;
    if (OnScanProgress)
        OnScanProgress();
    Sleep(YieldSleepMs);
    QApplication::processEvents();
    nextYield_ = now + YieldIntervalMs;
}

// Searches downwards for the target, which must end in a slash. A match is read again and
// selected; a node whose path does not begin the target is dropped at once.
bool TZMFolder::SelectUnder(QTreeWidgetItem* node, const std::string& target)
{
    const std::string path = PathOf(node);
    if (!StartsWith(target, path))
        return false;
    if (path == target) {
        RescanNode(node, true);
        return true;
    }
    // The first pass uses the nodes already present. The second reads this folder again, which
    // finds folders not loaded yet or created since; the children are fetched anew by index
    // because the reading replaced them.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            RescanNode(node, false);
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            const std::string childPath = PathOf(child);
            if (childPath == target) {
                RescanNode(child, true);
                return true;
            }
            if (StartsWith(target, childPath) && SelectUnder(child, target))
                return true;
        }
    }
    return false;
}

bool TZMFolder::SelectFolder(const std::string& target)
{
    if (target.empty())
        return false;
    // The deepest starting point that holds the folder is searched first, so a folder of the
    // home folder is found below it rather than below "/".
    std::vector<QTreeWidgetItem*> tops;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        tops.push_back(tree_->topLevelItem(i));
    // Starting points that hold the same target are all prefixes of it, so the longer path is the
    // deeper one.
    std::stable_sort(tops.begin(), tops.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return PathOf(a).size() > PathOf(b).size();
    });
    for (QTreeWidgetItem* top : tops)
        if (SelectUnder(top, target))
            return true;
    return false;
}

void TZMFolder::SelectPath(const std::string& path)
{
    // The callback is set aside so that selections made on the way stay silent; the TreeChange at
    // the end reports the outcome once, even when nothing has changed.
    std::function<void()> notify = std::move(OnFolderChange);
    OnFolderChange = nullptr;
    // Copied because the selections made during the search overwrite current_.
    const std::string before = current_;
    // Folders read again on the way may have taken the selected node with them: a folder
    // that is not found leaves the selection where it was.
    if (!SelectFolder(FolderOnDisk(path)) && PathOf(tree_->currentItem()) != before && !SelectFolder(before))
        tree_->setCurrentItem(nullptr);
    OnFolderChange = std::move(notify);
    TreeChange();
}

void TZMFolder::Refresh()
{
    // Read before SetRoot, which may select the root and so replace both values.
    const std::string wanted = current_.empty() ? lastSelected_ : current_;
    // Selecting a folder reads it again, so the selected one is not read first as well: only
    // a tree without a selection is rebuilt before.
    if (!tree_->currentItem())
        SetRoot(root_);
    SelectPath(wanted);
}
