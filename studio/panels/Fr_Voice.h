#pragma once

// The voice-track page: a tree of the voice-track folder and the playable files of the chosen
// folder; a file becomes a voice-track element with fixed mix settings, pre-listened on a
// right press or dragged into the hour playlist. No table stands behind it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QFrame>

#include "shared/ZMLanguage.h"
#include "studio/onair/AirBlocks.h"
#include "studio/panels/PresenterPanel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QTreeWidget;
class TZMFolder;

class TFrVoice : public QFrame, public TPresenterPanel {
    Q_OBJECT
public:
    explicit TFrVoice(QWidget* parent = nullptr);
    ~TFrVoice() override;

    QTreeWidget* DLBT;
    QListWidget* SGFiles;
    QLabel* Header;
    QLineEdit* EFind;
    QLineEdit* EFilter;
    QLabel* LBFile;
    QLabel* LBTime;
    QToolButton* SBUpdate;

    std::vector<std::string> Files;
    TMediaFileRec Element;
    uint64_t LastTick = 0;
    uint64_t ReloadTime = 0;

    void Init() override;
    void Run() override;
    void Bye() override;
    void Tick(uint64_t now) override;
    void ShowFiles(const std::string& folder);
    void SGFilesClick();
    TAirBlockPtr _GetToPlayList() const;

private:
    std::string Text(const char* key, const char* fallback) const;
    std::unique_ptr<TZMFolder> tree_;
    std::string folder_;
    TLanguageListVar texts_;
};
