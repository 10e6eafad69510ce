#pragma once

// The two small dialogs of the transition editor: choosing a liner from the liners folder
// with pre-listening, and the muffle level under a liner or a voice track.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QTreeWidget;
class TImage;
class TLedMetter;
class TZMFolder;
class TZMPlayer;

// The media files of a folder, sorted by name.
std::vector<std::string> ListLinerFiles(const std::string& folder);
// The answer for a file of a folder: its path below the liners folder, beginning with "/".
std::string LinerAnswer(const std::string& folder, const std::string& file,
                        const std::string& linersFolder);

class TFrmSelLiner : public QDialog {
public:
    TFrmSelLiner(TZMPlayer* player, const std::string& linersFolder, QWidget* parent = nullptr);
    ~TFrmSelLiner() override;

    QTreeWidget* DLBT;
    QLineEdit* EFind;
    QListWidget* SGFiles;
    QToolButton* SBPlayStop;
    // The pre-listened liner's position; a click or a drag on it plays on from there.
    TImage* PlayImg;
    TLedMetter* iLed;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    void ShowFiles();
    void SGFilesClick();
    void DoPlay();
    void StopPlayer();
    void BtnSaveClick();
    const std::string& Answer() const { return answer_; }
    // The 20 ms timer's work: the player pumped, the meter and the position bar drawn.
    void Tick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearPosition();

    TZMPlayer* player_;
    std::string linersFolder_;
    std::unique_ptr<TZMFolder> folder_;
    QTimer* timer_;
    std::string choice_;
    std::string answer_;
    bool playing_ = false;
    bool dragging_ = false;
    double seekTarget_ = 0;  // seconds
};

// The chosen liner below the liners folder; empty when cancelled.
std::string ShowLinerChooser(TZMPlayer* player, const std::string& linersFolder);

class TTBMuffle : public QDialog {
public:
    explicit TTBMuffle(QWidget* parent = nullptr);
    QLabel* LabPercent;
    QSlider* TB;
    QCheckBox* CBDefault;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;
};

// True on "Сохранить": the value and whether it becomes the default.
bool ShowMuffleDialog(int& value, bool& asDefault);
