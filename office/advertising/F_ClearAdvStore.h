#pragma once

// The manager's page "Очистка": statistics of the placement archive before a chosen date and
// the deletion of its older rows.

#include <memory>

#include "platform/ui/Forms.h"

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class TAdvTexts;
class TStringGrid;

class TFr_ClearAdvStore : public TFrame {
    Q_OBJECT
public:
    explicit TFr_ClearAdvStore(QWidget* parent = nullptr);
    ~TFr_ClearAdvStore() override;

    QPlainTextEdit* Memo;
    QDateEdit* DateE;
    TStringGrid* SGStat;
    QPushButton* SBStat;
    QPushButton* SBDelete;

    void Init();
    void Run() {}
    void Close() {}
    void SBStatClick();
    void SBDeleteClick();

private:
    std::unique_ptr<TAdvTexts> texts_;
};
