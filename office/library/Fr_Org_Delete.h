#pragma once

// The dialog that asks how an element leaves its base: row and file, row only, or row with
// the file moved to another folder (into its root, or keeping the structure below the root).

#include <string>

#include <QDialog>

#include "platform/ui/Dialogs.h"
#include "shared/media/MediaFileRec.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TF_Org_Delete : public QDialog {
    Q_OBJECT
public:
    explicit TF_Org_Delete(QWidget* parent = nullptr);

    QLineEdit* LEArt;
    QLineEdit* LEName;
    QRadioButton* Modes[4];
    QGroupBox* GB;
    QLineEdit* DE;
    QToolButton* DEBrowse;
    QPushButton* Btn_Yes;
    QPushButton* Btn_YesToAll;
    QPushButton* Btn_Cancel;

    int Mode() const;
    void RGClick();
    void Btn_YesClick(TModalResult result);
};

// The last confirmed answer (kept also when the dialog is cancelled).
extern int OrgDeleteMode;
extern std::string OrgDeleteFolder;

// Yes (6), Yes to all (10) or Cancel (2); the mode and folder are those of the last
// confirmed answer.
TModalResult ShowOrgDeleteDialog(const TMediaFileRec& element, int& mode, std::string& folder);
