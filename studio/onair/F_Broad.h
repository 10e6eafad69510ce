#pragma once

// The hour clock's band across the top of the main window: the current and the next clock
// with their types, the count-down to the hour's end and the button that ends the hour early
// inside the joining window.

#include <QFrame>

class QLabel;
class QPushButton;
class THourClock;

class TF_Broad : public QFrame {
    Q_OBJECT
public:
    explicit TF_Broad(QWidget* parent = nullptr);

    // The clock the band shows; none unbinds it.
    void Bind(THourClock* clock);
    // Every tick of the clock.
    void View();

    QLabel* LabNHour;
    QLabel* Lab_Active;
    QLabel* LabNextHour;
    QLabel* Lab_Next;
    QLabel* PanCHour;
    QLabel* PanNHour;
    QLabel* HDCountDown;
    QPushButton* SBRunNextHour;

    void SBRunNextHourClick();

private:
    THourClock* clock_ = nullptr;
    int lastSeconds_ = -1;
};
