#pragma once

// The effects page of the page host: ten pages of pads (a grid of 30 buttons and a list of
// 20), five fixed pads, the stop button, the duck depth and the assign, hot-key and delete
// modes. The logic is TEffectPad's; list pads are dragged or double-clicked into the hour
// playlist. While the pads' tables cannot be read the page's pads say why and the page reads
// them again every second.

#include <functional>
#include <memory>
#include <vector>

#include <QFont>
#include <QFrame>
#include <QString>

#include "shared/ZMLanguage.h"
#include "studio/panels/EffectPad.h"
#include "studio/panels/PresenterPanel.h"
#include "studio/shell/PageReading.h"

class QListWidget;
class QShortcut;
class QSpinBox;
class QTabBar;
class QTimer;
class QToolButton;
class QLabel;
class TImageBtn;
class TPageNote;

class TF_Effect : public QFrame, public TPresenterPanel {
    Q_OBJECT
public:
    explicit TF_Effect(QWidget* parent = nullptr);
    ~TF_Effect() override;

    TEffectPad Pad;
    // A list pad double-clicked: its block goes to the hour playlist's selected row.
    std::function<void(TAirBlockPtr block)> InsertBlock;

    QTabBar* TabEffect;
    QToolButton* SBRename;
    TImageBtn* PanEffects;
    QListWidget* SGEffects;
    TImageBtn* PanBtnFix;
    QToolButton* SBStopLiner;
    QLabel* LabMutes;
    QSpinBox* RXMuteAir;
    QToolButton* SBModeAdd;
    QToolButton* SBModeHotKey;
    QToolButton* SBModeDel;
    // Over the page's pads while their tables cannot be read.
    TPageNote* LabUnread;
    QTimer* Timer;

    void Init() override;
    void Run() override;
    void Stop() override;
    void Bye() override;
    void UpdateColors() override;

    void TabEffectChange();
    void PlayEffect_Now(int pad, bool fromHotKey);
    // A click on a pad in the current mode.
    void RunEffect(int pad);
    void RightEffect(int pad);
    void SBStopLinerClick();
    void SBRenameClick();
    void SetMode(int mode);
    // The selected list pad's effect block for a drop on the hour playlist.
    TAirBlockPtr _GetToPlayList() const;
    void ViewEffects();
    void ViewMutesByMode();
    void RegHotKeys();
    void UnRegHotKeys();

    // A page tab's caption as drawn in `width` pixels: at point size 10, else 8, else 6 with
    // letters dropped from its end until it fits.
    struct TTabCaption {
        int PointSize = 10;
        QString Text;
    };
    static TTabCaption FitTabCaption(const QString& caption, const QFont& font, int width);
    // The list pads' point size for rows of `rowHeight` pixels: the largest even size from
    // 10 to 26 whose letters fit the row less 6 pixels, else 8.
    static int ListFontSize(const QFont& font, int rowHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page's own 70 ms tick: the playing pad's time, the modes, a page read again.
    void TimerTick();
    // The 20 list rows share the list's height, in the font that fits them.
    void FitListRows();
    void ViewPad(int pad);
    void SelectOtherFile(int pad);
    void DeleteEffect(int pad);
    void SetHotKeyEffect(int tag);
    std::vector<std::unique_ptr<QShortcut>> shortcuts_;
    TPageReading reading_{"Страница эффектов"};
    TLanguageListVar texts_;
    QPoint pressPoint_;
    int pressedRow_ = -1;
};
