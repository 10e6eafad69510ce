#pragma once

// The artist exclusion list's window: the artists whose songs may come back as fill-up
// without regard to repetition, added and deleted by hand and saved into the list's file in
// the program folder. The fill-up engine reads the list again after every save and close.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "studio/onair/BlockFillUp.h"

class QLabel;
class QListWidget;
class QPushButton;

// The list being edited: sorted, upper case, each name once; a changed flag.
class TArtistExclusionEdit {
public:
    void Load(const std::string& file);
    const std::vector<std::string>& Names() const { return names_; }
    // False for an empty name or one on the list already.
    bool Add(const std::string& name);
    void Delete(size_t index);
    bool Save(const std::string& file);
    bool Changed = false;

private:
    std::vector<std::string> names_;
};

class TF_ArtistExclusion : public QWidget {
    Q_OBJECT
public:
    // `file` is the list's file; `reload` reloads the list the fill-up engine uses.
    TF_ArtistExclusion(std::string file, std::function<void()> reload, QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* LBArtist;
    QPushButton* SBSave;
    QPushButton* SBAdd;
    QPushButton* SBDel;

    void ViewArtist();
    void SBAddClick();
    void SBDelClick();
    void SBSaveClick();
    const TArtistExclusionEdit& Edit() const { return edit_; }
    // Closes without asking and without reloading (the studio is going down).
    void Discard();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string file_;
    std::function<void()> reload_;
    TArtistExclusionEdit edit_;
};

// Opens the window (not modal), or brings the open one to the front.
void ShowArtistExclusions(const std::string& file, std::function<void()> reload);
TF_ArtistExclusion* ArtistExclusionWindow();
