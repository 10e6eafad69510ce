#pragma once

// The explorer page of the library window: the file system as a folder tree, the playable
// files of the chosen folder with a mark for those already in the music base, the chosen
// file turned into a playlist element (from its element base, else from its tags), its
// pre-listening, and adding a song file of the music folder to the base.

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "office/library/DragSource.h"
#include "platform/ui/Graphics.h"
#include "shared/media/MediaFileRec.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class TStringGrid;
class TZMFolder;
struct ID3TAGs;

// The file chosen in the explorer (a file on disk) and the element prepared for it.
extern std::string GuideSelectedFile;
extern TMediaFileRec GuideSelectedItem;

// The element kind of a file by the media folder it lies in: 0 music, 5 jingles, 3 voice
// tracks, 6 DJ effects, 7 beds, 32 none.
int GuideFileKind(const std::string& file);
// The stored path of a file below the media folder (upper-cased, from a backslash); empty
// when it lies elsewhere.
std::string GuideRelativePath(const std::string& file, const std::string& mediaFolder);

// One playable file of the listed folder: 0 not in the music base, 1 in it, 2 in it with its
// automatic mixing off.
struct TGuideFile {
    std::string Name;
    uint8_t State = 0;
};
struct TGuideListing {
    std::vector<TGuideFile> Files;
    bool Filtered = false;  // the filter hid a file
    std::string Error;      // why the folder could not be read
};
// The playable files of the folder, those whose upper-cased name holds `filter` (upper-cased),
// sorted by name.
TGuideListing ListGuideFiles(const std::string& folder, const std::string& filter);
// Marks the files found in BaseSong; false (states left 0) when the folder is not below the
// music folder.
bool LoadGuideBaseStates(const std::string& folder, std::vector<TGuideFile>& files);
// The element of GuideSelectedFile: the song card, the element table's row, else the tags
// with the kind's default mix; zeroed (and the file cleared) when it has no length.
void GuidePrepareFileItem(TMediaFileRec& item);

class TFrGuide : public QWidget {
    Q_OBJECT
public:
    explicit TFrGuide(QWidget* parent = nullptr);
    ~TFrGuide() override;

    QTreeWidget* DLBT;
    QToolButton* SBRefresh;
    QLabel* LabDir;
    QToolButton* SBAddBase;
    QLineEdit* EFind;
    QLineEdit* EFilter;
    TStringGrid* SGFiles;
    QLabel* LBFile;
    QLabel* LBName;
    QLabel* LBArtist;
    QLabel* LbGenre;
    QLabel* LbTime;
    std::vector<TGuideFile> Files;

    void Init();
    void Bye();
    void Tick();
    void ShowFiles();
    void Show1File();
    void LoadInfo_AfterEdit(int index);
    void SGFilesClick();
    void SBAddBaseClick();
    // Pre-listens to the file of the data row.
    void PlayRow(int row);
    // The explorer's own tag reader: the file's ID3v2 tag, else its ID3v1 block.
    static bool ZMReadTag(const std::string& file, ID3TAGs& tags);
    TZMFolder* Folders() const { return folders_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawCell(int col, int row, const TRect& rect, uint8_t state);
    std::string RowFile(int row) const;
    std::unique_ptr<TZMFolder> folders_;
    std::string filter_;
    int reloadCountdown_ = 0;
    bool preparePending_ = false;
    TDragArm fileDrag_;
};
