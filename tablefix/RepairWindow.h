#pragma once

#include <QMainWindow>

#include <memory>

#include "tablefix/TableRepair.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TStringGrid;

// The repair tool's one window: the table file, its header as stored and as analysed, the
// block headers, the log and the repair buttons. The analysis and the repairs are done by
// TTableRepair; the window only shows what it found.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by their names in the form.
    QLineEdit* FE;
    QPushButton* ButOpen;
    QTableWidget* SGHdr;
    QPlainTextEdit* Memo;
    QPushButton* ButAnalyse;
    QPushButton* ButWrite;
    QPushButton* ButCorrect;
    QPushButton* ButImport;
    QPushButton* ButClearData;
    QPushButton* ButClearStruct;
    QPushButton* ButShow;
    TStringGrid* SGBlocks;
    TStringGrid* SGData;

    const TTableRepair& Repair() const { return *repair_; }

    void FEChange();
    void ButOpenClick();
    void ButAnalyseClick();
    void ButWriteClick();
    void ButCorrectClick();
    void ButClearDataClick();
    void ButClearStructClick();
    void ButImportClick();
    void ButShowClick();
    void SGHdrSetEditText(int row, const std::string& text);

    void _Out(const std::string& line);

private:
    class TMemoLog;

    void ReadData();
    // Shows the analysis: both header copies, the block grid and the buttons it allows.
    void ShowAnalysis();
    void ShowHeader(const TTableHeader& header, int column);
    void TryShowBase();

    std::unique_ptr<TMemoLog> log_;
    std::unique_ptr<TTableRepair> repair_;
    bool showing_ = false;
};
