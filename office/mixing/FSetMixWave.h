#pragma once

// The fade and cue editor with the waveform: the file drawn from the shared renderer with its
// fade curve and cue marks, played through the office's shared player with the edited fades
// applied live, points set by keys and mouse, automatic fades from a mix shape, the auto-mix
// toggle, and the amplification measured and set.

#include <functional>
#include <memory>

#include <QDialog>

#include "office/mixing/FadeEdit.h"
#include "office/mixing/FadeWaveImage.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class TLedMetter;
class TPaintBox;
class TZMPlayer;
class TZMRender;
struct TRenderData;

class TFSetMixWave : public QDialog {
public:
    static constexpr int TimerInterval = 20;  // ms
    // An edited amplification is heard and drawn this long after the last change, so that
    // typing or holding an arrow does not re-gain the channel at every step.
    static constexpr int AmplificationDelay = 100;  // ms
    static constexpr int RulerHeight = 14;          // the time ruler below the waveform

    TFSetMixWave(const TMediaFileRec& item, TZMPlayer& player, bool autoMixPanel,
                 QWidget* parent = nullptr);
    ~TFSetMixWave() override;

    TFadeEditModel Model;

    // Transport.
    void RunPlay(double t);
    void PlayClick();
    void PauseClick();
    void StopClick();
    int PlayState() const { return playState_; }
    int PlayChannel() const { return repeat_.PlayId; }
    int SpareChannel() const { return repeat_.SpareId; }
    // Repeat play: the element loops through its own transition on the two channels.
    void SetRepeat(bool on);
    void SetScrollMode(bool on);
    void SetOriginalSound(bool on);
    void SetRmsMode(bool on);
    // A value's label: the view centred on its time, which becomes the play-from point.
    void GoTo(double t);
    // The waveform's amplitudes are drawn with this factor: the amplification unless the
    // original sound is shown.
    double DisplayGain() const;
    // The settings and level targets as they are now (written on saving).
    TFadeEditSettings Settings() const;
    const TFadeLevelTargets& LevelTargets() const { return levels_; }
    void SaveClick();
    double Position() const { return position_; }
    // The buttons and keys.
    void SetPoint(char key);
    void AutoFades();
    void ToggleAutoMix();
    // Measures at once when every second is rendered; otherwise renders the rest with the
    // progress window "Анализ файла" open, and closing that window cancels.
    void MeasureLevel();
    int AnalysisState() const { return analysis_.State; }
    // The waveform's image, kept between repaints.
    const TFadeWaveImage& WaveImage() const { return waveImage_; }
    double ViewStart() const { return viewStart_; }
    void SetAmplification(double db);
    bool AmplificationPending() const { return amplificationDue_ != 0; }
    void Zoom(double factor, int anchorX);
    void ShowFade(bool fadeOut);
    void TimerTick();
    // The waveform's geometry.
    int XOf(double t) const { return int((t - viewStart_) * pps_); }
    double TimeOfX(int x) const { return x / pps_ + viewStart_; }
    int HitTest(int x, int y) const;
    void MouseDown(int x, int y);
    void MouseMove(int x, int y, bool ctrl);
    void MouseUp();

    // The transport buttons, enabled only for a file with a stored length.
    QWidget* PanPlay;
    // The buttons that set a point at the playing position, enabled once playing has started.
    QWidget* PanPoints;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;
    QPushButton* BtnAuto;
    QPushButton* BtnAutoMix;
    QPushButton* BtnRms;
    QPushButton* BtnRepeat;
    QPushButton* BtnScroll;
    QPushButton* BtnRender;
    QPushButton* BtnOriginal;
    QPushButton* BtnShapeEdit;
    QSlider* SBRmsBlock;
    QLabel* LabRmsBlock;
    QDoubleSpinBox* SETarget;
    QDoubleSpinBox* SEAmplif;
    QDoubleSpinBox* SEStart;
    QDoubleSpinBox* SEFadeIn;
    QSpinBox* SEStartVol;
    QDoubleSpinBox* SEMixIn;
    QDoubleSpinBox* SEIntro;
    QDoubleSpinBox* SEOutro;
    QDoubleSpinBox* SELiner;
    QDoubleSpinBox* SEMixOut;
    QDoubleSpinBox* SEFadeOut;
    QSpinBox* SEEndVol;
    QComboBox* CBShape;
    QLabel* LabLength;
    QLabel* LabPlayed;
    QLabel* LabLeft;
    QLabel* LabRender;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The value edits keep what edits a number; every other key is the editor's.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Synhro();
    void ShowValues();
    void EditChanged();
    void ShowAutoMix();
    void ShowRenderMode();
    void EditShape();
    // The shapes' names, the element type's shape chosen.
    void ShowShapes();
    // The repeat mode on the channels: the spare waits at the start, or is stopped.
    void ApplyRepeat();
    QLabel* Link(const QString& caption, std::function<double()> time);
    void QueueVisible();
    const TRenderData* RenderData() const;
    // The renderer made for a file with a stored length, its seconds queued.
    void CreateRender();
    // A second or a range rendered: its columns drawn, the analysis told.
    void ReadXA(int second);
    void CompleteXA();
    void ApplyMeasuredLevel();
    // The pending amplification change, when due (or at once when `now`).
    void ApplyPendingAmplification(bool now);
    // A running analysis shows its share; a finished one sets the amplification.
    void AnalysisTick();
    void Draw(QPainter& p, int w, int h);
    void DrawOverview(QPainter& p, int w, int h);
    void DrawScale(QPainter& p, int w, int h);
    void KeepViewInRange();
    int WaveWidth() const;
    // The waveform's picture above the time ruler.
    int ImageHeight() const;

    TZMPlayer& player_;
    std::unique_ptr<TZMRender> render_;
    TFadeWaveImage waveImage_;
    TFadeLevelAnalysis analysis_;
    TFadeFollow follow_;
    int renderId_ = 0;
    TFadeRepeat repeat_;
    // The channel that played before the roles changed goes behind the new play channel
    // after the player's pass, not inside it.
    bool moveSpare_ = false;
    TFadeEditSettings settings_;
    TFadeEditSettings read_;
    TFadeLevelTargets levels_;
    TFadeLevelTargets levelsRead_;  // the type's level targets as the window read them
    int playState_ = 0;  // 0 stopped, 1 paused, 2 playing
    uint64_t amplificationDue_ = 0;  // tick of the pending amplification change, 0: none
    double position_ = 0;
    double viewStart_ = 0;
    double pps_ = 20;
    bool filling_ = false;
    bool rmsMode_ = false;
    // The shape becomes the type's own only when the user chose it and fades were picked.
    bool shapeChanged_ = false;
    bool autoPicked_ = false;
    int dragMode_ = fhNone;
    int hover_ = fhNone;
    int lastX_ = 0;
    TPaintBox* wave_;
    TPaintBox* overview_;
    TPaintBox* scale_;
    TLedMetter* led_;
    QTimer* timer_;
};
