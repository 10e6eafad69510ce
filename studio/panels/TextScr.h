#pragma once

// The reading window: a large stay-on-top copy of the presenter text being read, with the
// time left to the mix point of the element on air and the on-air panel's next button.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

class QLabel;
class TAPHeadLabel;
class QTextDocument;
class QTextEdit;
class QTimer;
class QToolButton;
class TTextFiller;
struct TMediaFileRec;

// The time left until the element's mix point (length less mix-out) as "mm:ss.t", with a
// leading "-" once the mix point has passed.
std::string ReadingTimeText(const TMediaFileRec& element, double position);

// A font size stepped by the zoom buttons: up by 2 unless above 26, down by 2 unless below 8.
int ZoomedFontSize(int size, bool up);

// The places of the buttons "1" to "5" and of the next button in the button panel, from the
// left of "1": a step s = trunc((x - x / 3.4) / 5) with x = panel width - that left - 2;
// "1".."5" are s - 2 wide, the next button takes the rest less 2 pixels.
struct TButtonPlace {
    int Left = 0;
    int Width = 0;
};
std::array<TButtonPlace, 6> ReadingButtonPlaces(int panelWidth, int firstLeft);

class TFr_TextSCR : public QWidget {
    Q_OBJECT
public:
    explicit TFr_TextSCR(QWidget* parent = nullptr);
    ~TFr_TextSCR() override;

    QTextEdit* MemTScr;
    QLabel* PanTime;
    QToolButton* SBZoomIn;
    QToolButton* SBZoomOut;
    QToolButton* SBScrNext;
    std::array<QToolButton*, 5> SB{};  // the texts panel's effects "1" to "5"
    QWidget* PanButton;

    // An effect button pressed: the texts panel plays that effect.
    std::function<void(const QToolButton* button)> OnEffect;

    // The on-air panel's next button.
    std::function<void()> OnNext;
    // Told when the presenter closes the window.
    std::function<void()> OnClosed;

    // Copies the text with its formatting, filled a slice at a time as the texts panel fills
    // its editor.
    void CopyText(const QTextDocument& document);
    bool Filling() const;
    void ShowAphireTime(const TMediaFileRec& element, double position);
    void Zoom(bool up);
    // Takes the texts panel's captions where they differ.
    void ShowEffectCaptions(const std::array<std::string, 5>& captions);
    void LayoutButtons();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* AddButton(const char* name, const char* text, const char* hint);
    void FillStep();
    std::vector<std::pair<QToolButton*, TAPHeadLabel*>> heads_;
    std::unique_ptr<TTextFiller> filler_;
    QTimer* fillTimer_;
};
