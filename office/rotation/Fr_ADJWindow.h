#pragma once

// The music hour editor page of the clock manager: hours, their parameters, their slots and
// the clock pie of the chosen hour.

#include <QWidget>

#include <string>
#include <vector>

#include "office/rotation/Fr_ADJ.h"
#include "platform/ui/Graphics.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;
class TStringGrid;

// The hour as a clock face: each slot a sector of its mean length from the top, clockwise.
class TClockPie : public QWidget {
    Q_OBJECT
public:
    explicit TClockPie(QWidget* parent = nullptr);
    struct Sector {
        double From = 0, To = 0;  // minutes
        TColor Color = 0;
        bool Hatched = false;
    };
    std::vector<Sector> Sectors;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The sectors of the slots: a slot's mean from where the last ended, up to minute 60.
std::vector<TClockPie::Sector> PieSectors(const THourNameLists& lists, const std::vector<TSlotRec>& hourSlots);

class TFr_ADJ : public QWidget {
    Q_OBJECT
public:
    explicit TFr_ADJ(QWidget* parent = nullptr);

    void Init();
    void Run();
    void Bye();

    void ViewFormats();
    void SGPatternHourClick();
    void ReadPatternHour();
    void ViewPatternHour();
    void SGFormatClick();
    void RGTypeClick();
    void StorePatternRecord();
    void SBAddPHRClick();
    void SBDelPHRClick();
    void MovePHR(int from, int to);
    void SBAddBlkClick();
    void SBCopyClick();
    void SBDelBlkClick();
    void ReadAndViewParamHour();
    void StoreParamHour();
    void TypeBrdClick();
    void Show_AddShape();
    void SBEditAddShapeClick();
    void CheckViewAutoSNH();

    const std::string& ChosenHour() const { return hour_; }
    const std::vector<TSlotRec>& SlotList() const { return slotList_; }

    TStringGrid* SGPatternHour = nullptr;
    TStringGrid* SGFormat = nullptr;
    QPushButton *SBAddBlk = nullptr, *SBCopy = nullptr, *SBDelBlk = nullptr;
    QPushButton *SBAddPHR = nullptr, *SBDelPHR = nullptr;
    QWidget* PanParm = nullptr;
    QWidget* PanR = nullptr;
    QWidget* PanHour = nullptr;
    QRadioButton* TypeBrd[2] = {};
    QCheckBox *CDrop = nullptr, *CBRegion = nullptr, *CBGetDuty = nullptr, *CBNoClearHour = nullptr, *CBAutoSNH = nullptr;
    QSpinBox *RxMeetBefore = nullptr, *RxMeetWait = nullptr, *RxBlock = nullptr;
    QComboBox *CBRunInfo = nullptr, *CBAddShape = nullptr;
    QToolButton* SBEditAddShape = nullptr;
    QWidget* AddShapePanel = nullptr;
    QRadioButton* RGType[siCount] = {};
    QButtonGroup* RGTypeGroup = nullptr;
    QListWidget* LBCategory = nullptr;
    QComboBox *CBPrefMain = nullptr, *CBPrefAlt = nullptr, *CBProtect = nullptr;
    QGroupBox *GBBlock = nullptr, *GBParm = nullptr, *GBProtect = nullptr;
    TClockPie* ImgPie = nullptr;

    // Wide enough for the slot list to show every caption whole.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int TypeItem() const;
    // The slot the controls show; false after the message when the kind or the name is missing.
    bool SlotFromControls(TSlotRec& slot) const;
    void FillCombos();
    std::string hour_;
    std::vector<THourName> hours_;
    std::vector<TSlotRec> slotList_;
    THourNameLists lists_;
    THourParams params_;
    bool busy_ = false;
    int dragRow_ = -1;
    int slotColumnsWidth_ = 0;
};
