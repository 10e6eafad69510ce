#pragma once

// "Обмен базами данных в сети": loads the tables from another station's folder, unloads
// them there, or packs them into a ZIP for sending, each for all tables, the music side or
// the advertising side. A tool window, one at a time.

#include <QWidget>

#include "office/archive/BaseExchange.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TFrmChange : public QWidget {
    Q_OBJECT
public:
    explicit TFrmChange(QWidget* parent = nullptr);
    ~TFrmChange() override;

    QLineEdit* EPath;
    QCheckBox* CBHistory;
    QPushButton* SBI0;
    QPushButton* SBI1;
    QPushButton* SBI2;
    QPushButton* SBE0;
    QPushButton* SBE1;
    QPushButton* SBE2;
    QPushButton* SBET;
    QPushButton* SBZ0;
    QPushButton* SBZ1;
    QPushButton* SBZ2;
    QLabel* LProgress;
    QProgressBar* PBar;

    void Import(TExchangeKind kind);
    void Export(TExchangeKind kind);
    void CreateZipFile(TExchangeKind kind);

private:
    TExchangeModes Modes() const;
    bool Ask(const char* question);
    bool CheckExists(const std::filesystem::path& folder, TExchangeKind kind);
    void CopyFiles(const std::filesystem::path& from, const std::filesystem::path& to,
                   TExchangeKind kind);
    void WritePath();
};

extern TFrmChange* FrmChange;
void ShowExchangeWindow();
