#pragma once

// The clock manager: the window that holds the rule editors on its tabs. It is not modal;
// the launcher opens it or brings the open one to the front.

#include <QWidget>

class QTabWidget;
class TFr_ADJ;
class TFr_Day;
class TFr_Flow;
class TFr_Preference;
class TFr_Protect;
class TFR_Pattern;
class TFUseCategory;
class TFr_Union;

class TFUseNetBroad : public QWidget {
    Q_OBJECT
public:
    explicit TFUseNetBroad(QWidget* parent = nullptr);
    ~TFUseNetBroad() override;

    void PCNetUseChange();
    void PCCategoryChange();

    QTabWidget* PCNetUse = nullptr;
    QTabWidget* PCCategory = nullptr;
    TFr_Day* FrDay = nullptr;
    TFR_Pattern* FrPattern = nullptr;
    TFr_ADJ* FrADJ = nullptr;
    TFr_Preference* FrPreference = nullptr;
    TFr_Protect* FrProtect = nullptr;
    TFUseCategory* FrCategory = nullptr;
    TFr_Flow* FrFlow = nullptr;
    TFr_Union* FrUnion = nullptr;

    static constexpr int MinWidth = 700;
    static constexpr int MinHeight = 400;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();
    bool closed_ = false;
};

// The open clock manager, else nullptr.
TFUseNetBroad* ClockManager();
// Opens the clock manager, or brings the open one to the front.
void ShowClockManager();
// Closes the open clock manager (the program ends).
void CloseClockManager();
