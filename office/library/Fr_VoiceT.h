#pragma once

// The voice-track page of the library window: the voice-track folder as a tree, the playable
// files of the chosen folder with a filter and a search, the chosen file's length, pre-listening
// and dragging a file into the playlists, which then ask the page for its element.

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "office/library/DragSource.h"
#include "shared/media/MediaFileRec.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QTreeWidget;
class TZMFolder;

struct TVoiceFiles {
    std::vector<std::string> Names;  // sorted, letter case ignored
    bool Hidden = false;             // the filter hid at least one file
};
// The playable files of a folder on disk whose upper-cased names hold the filter (upper-cased).
TVoiceFiles ListVoiceFiles(const std::string& folder, const std::string& filter);
// The element of a voice-track file: title from its name, artist "VoiceTrack", kind 3, the
// measured length and short fades; all zero when the file is not there.
TMediaFileRec PrepareVoiceElement(const std::string& file);
// What a playlist takes: the prepared element with the default mix of voice tracks (its length
// kept), the station's ducking of the programme as its liner mute, kind 3.
TMediaFileRec VoiceForPlaylist(const TMediaFileRec& prepared);

class TF_Voice : public QWidget {
    Q_OBJECT
public:
    explicit TF_Voice(QWidget* parent = nullptr);
    ~TF_Voice() override;

    QTreeWidget* DLBT;
    QToolButton* SBRefresh;
    QListWidget* SGFiles;
    QLineEdit* EFind;
    QLineEdit* EFilter;
    QLabel* LabDir;
    QLabel* LBFile;
    QLabel* LbTime;

    std::string SelectedFile;
    TMediaFileRec Prepared;
    bool PreparePending = false;
    int ReloadCountdown = 0;

    void Init();
    void Bye();
    void Tick();
    void ShowFiles(const std::string& folder);
    bool GetSelectedVoice(TMediaFileRec& element) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show1File();
    void SelectRow(int row);

    std::unique_ptr<TZMFolder> folders_;
    std::string filter_;
    TDragArm arm_;
};
