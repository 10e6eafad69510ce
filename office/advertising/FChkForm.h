#pragma once

// "Настройка детектора рекламы": the detector samples of each kind (block start, block end,
// clock reduction), and which of them each music clock or sample set listens for. Every
// change is written at once.

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTabBar;
class QTabWidget;

class TChkForm : public QWidget {
    Q_OBJECT
public:
    explicit TChkForm(QWidget* parent = nullptr);

    QTabWidget* PCBroad;
    QListWidget* ListBroad;
    QPushButton* SBAddSh;
    QPushButton* SBDelSh;
    QLabel* LSetSamp;
    QListWidget* LSetList;
    QPushButton* SBSet;
    QPushButton* SBDeSet;
    QTabBar* TabKind;
    QListWidget* ListBrd;
    QPushButton* SBAdd;
    QPushButton* SBEdit;
    QPushButton* SBDel;

    int Page() const;
    int Kind() const;
    void ViewBroad();
    void ViewAllRoll();
    void ViewSetSamp();
    void VerifyBtn();
    void SBAddClick();
    void SBEditClick();
    void SBDelClick();
    void SBSetClick();
    void SBDeSetClick();
    void SBAddShClick();
    void SBDelShClick();

private:
    std::string Chosen(const QListWidget& list) const;
};

void ShowDetectorSetup();
