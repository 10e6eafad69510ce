#pragma once

// The reading window: a large stay-on-top copy of the presenter text being read, with the
// time left to the mix point of the element on air and the on-air panel's next button.

#include <functional>
#include <string>

#include <QWidget>

class QLabel;
class QTextDocument;
class QTextEdit;
class QToolButton;
struct TMediaFileRec;

// The time left until the element's mix point (length less mix-out) as "mm:ss.t", with a
// leading "-" once the mix point has passed.
std::string ReadingTimeText(const TMediaFileRec& element, double position);

// A font size stepped by the zoom buttons: up by 2 unless above 26, down by 2 unless below 8.
int ZoomedFontSize(int size, bool up);

class TFr_TextSCR : public QWidget {
    Q_OBJECT
public:
    explicit TFr_TextSCR(QWidget* parent = nullptr);

    QTextEdit* MemTScr;
    QLabel* PanTime;
    QToolButton* SBZoomIn;
    QToolButton* SBZoomOut;
    QToolButton* SBScrNext;

    // The on-air panel's next button.
    std::function<void()> OnNext;
    // Told when the presenter closes the window.
    std::function<void()> OnClosed;

    // Copies the text with its formatting.
    void CopyText(const QTextDocument& document);
    void ShowAphireTime(const TMediaFileRec& element, double position);
    void Zoom(bool up);

protected:
    void closeEvent(QCloseEvent* event) override;
};
