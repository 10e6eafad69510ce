/*
 * Declares a page widget that keeps a protection template in memory and two dialogs that each edit
 * one entry of it. TFr_Protect owns the template and the value lists, and other code reads the
 * template through Current(). Dialog input arrives by const reference, while EditOthRule and
 * EditDuetPair hand results back through their non-const parameters, with the returned bool
 * telling whether to use them.
 */
#pragma once

// The protection template page of the clock manager and its two rule dialogs.

#include <QDialog>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "office/rotation/FProtect.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TStringGrid;

using TProtectValueLists = std::array<std::vector<std::string>, 6>;

// The not-after rule editor; true when saved (the rule then holds the new values).
bool EditOthRule(TProtectOth& rule, const TProtectValueLists& lists);
// The related-artist pair editor; true when saved.
bool EditDuetPair(std::string& first, std::string& second, const std::vector<std::string>& artists);

class TFr_EditOth : public QDialog {
    Q_OBJECT
public:
    TFr_EditOth(const TProtectOth& rule, const TProtectValueLists& lists, QWidget* parent = nullptr);
    void LBTypeClick();
    void SBSaveClick();

    // The dialog's own copy of the rule, so editing it leaves the caller's object alone until the
    // result is copied back.
    TProtectOth Rule;
    QListWidget *LBType = nullptr, *LBDuet = nullptr, *LBArtist = nullptr;
    QLineEdit *EDuet = nullptr, *EArtist = nullptr;
    QSpinBox *RXOth = nullptr, *RxOthPena = nullptr;
    QPushButton *SBSave = nullptr, *SBCancel = nullptr;

private:
    // A reference, not a copy: the lists given to the constructor must outlive the dialog, and a
    // temporary would dangle.
    const TProtectValueLists& lists_;
};

// No member holds the resulting pair, unlike Rule in TFr_EditOth, so it has to be read from the
// public widgets while the dialog still exists.
class TFr_EditDuet : public QDialog {
    Q_OBJECT
public:
    TFr_EditDuet(const std::string& first, const std::string& second, const std::vector<std::string>& artists,
                 QWidget* parent = nullptr);
    QListWidget *LBDuet = nullptr, *LBArtist = nullptr;
    QLineEdit *EDuet = nullptr, *EArtist = nullptr;
    QPushButton *SBSave = nullptr, *SBCancel = nullptr;
};

class TFr_Protect : public QWidget {
    Q_OBJECT
public:
    explicit TFr_Protect(QWidget* parent = nullptr);

    void Init();
    void Run();
    void Bye();

    void ViewNames();
    void SGShapeClick();
    void ViewMain();
    void Main_SetView();
    void MainSave();
    void MainDelete();
    void ViewOth();
    void ProtOthSave();
    void SBAddOthClick();
    void SBEditOthClick();
    void SBDelOthClick();
    void ViewDuet();
    void DuetSave();
    void SBAddDuetClick();
    void SBEditDuetClick();
    void SBDelDuetClick();
    void SBAddShapeClick();
    void SbDelShapeClick();

    // Returns the live member, so later edits show through it; copy it to keep a snapshot.
    const TProtect& Current() const { return protect_; }

    TStringGrid *SGShape = nullptr, *SGProtect = nullptr, *SGProtOth = nullptr, *SGDuet = nullptr;
    QTabWidget* PC1 = nullptr;
    QWidget* TabDuet = nullptr;
    QSpinBox *RSValue = nullptr, *RXPenalty = nullptr;
    QPushButton *SBAddShape = nullptr, *SbDelShape = nullptr;
    QPushButton *SBAddOth = nullptr, *SBEditOth = nullptr, *SBDelOth = nullptr;
    QPushButton *SBAddDuet = nullptr, *SBEditDuet = nullptr, *SBDelDuet = nullptr;

    // Kind, depth and penalty a new not-after rule starts with, while the program runs.
    static TProtectOth OthDefaults;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadStyles();
    TProtect protect_;
    TProtectValueLists lists_;
    int openRow_ = -1;
    bool common_ = false;
};
