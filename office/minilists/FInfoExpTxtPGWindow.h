#pragma once

// The window of the minilist text export: the day files' name and field settings, the days to
// write, and "Сформировать".

#include <QDialog>

#include "office/minilists/FInfoExpTxtPG.h"
#include "shared/ZMLanguage.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TFInfoExpTxtPGForm : public QDialog {
    Q_OBJECT
public:
    TFInfoExpTxtPGForm(const TMediaPlan& plan, TDateTime first, QWidget* parent = nullptr);
    ~TFInfoExpTxtPGForm() override;

    void ReadParms();
    void ShowExample();
    void CheckDates();
    void BtnExecClick();
    TExpTxtPGSettings Settings() const;

    TMinilistTextExport Export;
    QLineEdit *E_Prefix = nullptr, *E_Root = nullptr, *E_Ends = nullptr, *E_Ext = nullptr,
              *DEOut = nullptr, *E_Test = nullptr, *E_FO_Title = nullptr, *E_FO_Desc = nullptr,
              *E_FO_Type = nullptr, *E_FO_TypeTime = nullptr;
    QDateEdit *DateStart = nullptr, *DateEnd = nullptr;
    QPushButton *BtnExec = nullptr, *BtnCancel = nullptr, *SBOutDir = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TModalResult Message(std::string_view name, TMsgDlgType type, TMsgDlgButtons buttons,
                         TFormatArgs args);
    std::filesystem::path IniFile() const;
    TLanguageListVar texts_;
    bool reading_ = false;
    QLabel *helpFormat_[4] = {}, *helpType_ = nullptr;
};

// Opens the export over the open plan for the days from `first` on.
void ShowMinilistTextExport(const TMediaPlan& plan, TDateTime first);
