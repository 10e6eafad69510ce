#pragma once

// The file guide page: a tree of the guide folder and the playable files of the chosen
// folder; the chosen file becomes the guide's element (a known song from the music base,
// any other file from its tags) with the mix style chosen on the page, pre-listened on a
// right press and dragged into the hour playlist. While the music base cannot be read a chosen
// song is taken from its tags, the page says why and reads the base again every second.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QFrame>

#include "shared/ZMLanguage.h"
#include "studio/onair/AirBlocks.h"
#include "studio/panels/GuideEffects.h"
#include "studio/panels/GuideFileInfo.h"
#include "studio/panels/PresenterPanel.h"
#include "studio/shell/PageReading.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QTableWidget;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class TElidedLabel;
class TPageNote;
class TZMFolder;

// The element kind of a file outside the media folders, chosen by the presenter.
class TFGuideSelectType : public QDialog {
    Q_OBJECT
public:
    explicit TFGuideSelectType(QWidget* parent = nullptr);
    QButtonGroup* RGType;
    // Shows the dialog on the kind's item; on "Выбрать" the chosen kind is written back.
    static bool SelectGuideKind(uint16_t& kind, QWidget* parent = nullptr);
};

class TFrGuide : public QFrame, public TPresenterPanel {
    Q_OBJECT
public:
    explicit TFrGuide(QWidget* parent = nullptr);
    ~TFrGuide() override;

    QTreeWidget* DLBT;
    QTableWidget* SGFiles;                 // name, length, date
    std::array<QToolButton*, 3> SBSort{};  // "Имя", "Время", "Дата"
    std::array<QToolButton*, GuideEffectCount> SBEffect{};
    QToolButton* SBStopLiner;
    TElidedLabel* Header;
    QLineEdit* EFilter;
    std::array<QToolButton*, 5> SBMix{};  // "Automix" .. "Smooth mix", modes -1..3
    std::array<QLabel*, 5> Labels{};      // path, title, artist, style, time
    // Under the element's lines while the music base cannot be read.
    TPageNote* LabUnread;

    std::vector<TGuideFileRow> Files;
    TGuideEffects Effects;
    TMediaFileRec Element;
    std::string SelectedPath;
    int MixMode = -1;
    uint64_t LastTick = 0;
    uint64_t ReloadTime = 0;
    // Asks the kind of a file outside the media folders (the program shows the dialog).
    std::function<bool(uint16_t& kind)> AskKind;

    void Init() override;
    void Run() override;
    void Bye() override;
    void Tick(uint64_t now) override;
    void ShowFiles(const std::string& folder);
    void SGFilesClick();
    void SetFileDragMode(int mode);
    void SortFiles(TGuideSortKey key);
    // Lengths and dates measured since the last call go into their rows; true when done.
    bool ShowLoadedInfo();
    void SBPlayEffect(int index, Qt::KeyboardModifiers keys);
    void SBEClickRight(int index);
    void ViewEffects();
    TAirBlockPtr _GetToPlayList() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show1File();
    void FillGrid();
    void FitColumns();
    void StartBackgroundLoading();
    std::unique_ptr<TFileInfoLoader> loader_;
    TPageReading reading_{"Страница проводника"};
    Qt::KeyboardModifiers pressKeys_;
    // The width of the longest file name listed, in the list's font.
    int widestName_ = 0;
    std::string Text(const char* key, const char* fallback) const;
    std::unique_ptr<TZMFolder> tree_;
    std::string folder_;
    TLanguageListVar texts_;
};
