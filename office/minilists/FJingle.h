#pragma once

// The effects base: the DJ effect elements of the table Effects listed by group, with their
// deletion, and its window, opened from the launcher. Adding and editing go through the
// library's element card editor.

#include <QWidget>

#include <string>
#include <vector>

#include "office/library/ElementBase.h"

class QListWidget;
class QPushButton;
class TStringGrid;

extern const TElementBaseKind EffectBaseKind;

// The group list's first item: every group.
inline constexpr char kAllEffectGroups[] = "* (ВСЕ) *";

class TEffectBase {
public:
    // The first item for every group, then the table's groups.
    std::vector<std::string> Groups() const;
    // The effects of the group (every group for kAllEffectGroups) sorted by name; paths
    // relative to the effects folder.
    std::vector<TMediaFileRec> Effects(const std::string& group) const;
    // length − start − mix-out, seconds.
    static double NetLength(const TMediaFileRec& effect);
    // The file by the delete mode (0 deleted, 1 kept, 2 moved into the folder's root, 3 moved
    // keeping its path), then every row of that name, whatever its group. Empty on success,
    // else the message; the rows then stay.
    std::string DeleteEffect(const TMediaFileRec& effect, int mode,
                             const std::string& folder) const;
    // The element to play: its path made whole.
    TMediaFileRec Playable(const TMediaFileRec& effect) const;

private:
    TElementBase base_{EffectBaseKind};
};

class TF_Effect : public QWidget {
    Q_OBJECT
public:
    explicit TF_Effect(QWidget* parent = nullptr);
    ~TF_Effect() override;

    void ShowRoot();
    void ViewEffects();
    void SGEffectClick();
    void SBAddClick();
    void SBEditClick();
    void SBDelClick();
    // A right click on a row with an effect selects and plays it.
    void PlayRow(int row);

    TEffectBase Base;
    std::vector<TMediaFileRec> Elements;
    QListWidget* ListRoot = nullptr;
    TStringGrid* SGEffect = nullptr;
    QPushButton *SBAdd = nullptr, *SBEdit = nullptr, *SBDel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<int> SelectedElements() const;
};

// The launcher's "Редактор эффектов": opens the window, or brings the open one forward.
void ShowEffects();
// The open window, nullptr when none (the open flag).
TF_Effect* OpenEffects();
