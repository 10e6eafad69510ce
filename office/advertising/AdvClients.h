#pragma once

// The client card ("Редактирование информации о клиенте"): edits one client, new or existing,
// and saves it through SaveClientCard.

#include <QDialog>

#include "office/advertising/AdvLists.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class TAClient : public QDialog {
    Q_OBJECT
public:
    TAClient(const TAdvCatalogue& lists, std::string advFolder, QWidget* parent = nullptr);

    QLineEdit* ESName;
    QLineEdit* EName;
    QLineEdit* EFIO;
    QLineEdit* EAddres;
    QLineEdit* EPhone;
    QLineEdit* EFAX;
    QLineEdit* EComment;
    QComboBox* CBPayList;
    QDoubleSpinBox* RxDiscount;
    QLineEdit* EOKPO;
    QComboBox* CBAgent;
    QComboBox* CBContract;
    QCheckBox* CBCreateDir;
    QListWidget* LBClients;
    QTimer* ETimer;
    QPushButton* SBEdit;  // the station's own requisites

    void ShowPayList();
    void LoadInfo(const TAdvClientRec& record);
    void ShowHaveClients();
    void SBSaveClick();

    TAdvClientRec Record;

private:
    const TAdvCatalogue& lists_;
    std::string advFolder_;
};

// Opens the card on the record (an empty short name: a new client); on OK the record takes
// the saved card, and a client the card read again ("Перечитать") takes the row as read also
// when the card is closed unsaved. True when saved.
bool EditAdvClient(const TAdvCatalogue& lists, const std::string& advFolder, TAdvClientRec& record);
