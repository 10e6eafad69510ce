#pragma once

// The window of a day text export (the minilists' or the advertising's): the day files' name
// and field settings, the days to write, and "Сформировать". An export gives the period
// checks and the writing; the window keeps the settings of its kind.

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/ExpTxtPG.h"
#include "shared/ZMLanguage.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The folder on disk a stored output folder stands for when that reads otherwise ("C:\\" is a
// folder of the user's data); else empty.
std::string ExpTxtPGFolderOnDisk(const std::string& stored);
// A stored output folder as the user is told of it: with the folder on disk it stands for
// when that reads otherwise.
std::string ExpTxtPGFolderText(const std::string& stored);
// What an export tells when it is done: how many day files it wrote, where, and their names.
std::string ExpTxtPGWrittenText(const std::vector<std::filesystem::path>& files);

class TExpTxtPGForm : public QDialog {
    Q_OBJECT
public:
    TExpTxtPGForm(const TExpTxtPGKind& kind, const char* name, QWidget* parent = nullptr);
    ~TExpTxtPGForm() override;

    void ReadParms();
    void ShowExample();
    void CheckDates();
    void BtnExecClick();
    // The settings as the edits show them (the output folder as a folder on disk).
    TExpTxtPGSettings Settings() const;
    // The settings to store: the output folder as it was read while it is shown unchanged.
    TExpTxtPGSettings StoredSettings() const;

    QLineEdit *E_Prefix = nullptr, *E_Root = nullptr, *E_Ends = nullptr, *E_Ext = nullptr,
              *DEOut = nullptr, *E_Test = nullptr, *E_FO_Title = nullptr, *E_FO_Desc = nullptr,
              *E_FO_Type = nullptr, *E_FO_TypeTime = nullptr;
    // Under the output folder: the folder on disk the files go to, where the folder's text
    // reads otherwise (hidden when it does not).
    QLabel* LOutOnDisk = nullptr;
    QDateEdit *DateStart = nullptr, *DateEnd = nullptr;
    QPushButton *BtnExec = nullptr, *BtnCancel = nullptr, *SBOutDir = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called by the export's window once its export exists: shows the days it offers.
    void Start(TDateTime dateStart, TDateTime dateEnd);
    // The chosen days; whether "Сформировать" may run for them.
    virtual bool SetPeriod(TDateTime dateStart, TDateTime dateEnd) = 0;
    virtual bool Execute(const TExpTxtPGSettings& settings, const TExpTxtPGPrompts& prompts) = 0;

private:
    TModalResult Message(std::string_view name, TMsgDlgType type, TMsgDlgButtons buttons,
                         TFormatArgs args);
    std::filesystem::path IniFile() const;
    const TExpTxtPGKind& kind_;
    TLanguageListVar texts_;
    bool reading_ = false;
    std::string storedOutDir_;  // the output folder as read from the settings
    std::string shownOutDir_;   // and as the window first showed it
    QLabel *helpFormat_[4] = {}, *helpType_ = nullptr;
};
