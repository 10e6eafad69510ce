#pragma once

// Test helper of the archive's tests: a work window of the office that holds rows of a table as
// it read them and writes a row back into the table when it closes, as a card saves what it
// shows; or that refuses to close, as one whose user keeps unsaved work.

#include <filesystem>
#include <string>

#include <QCloseEvent>
#include <QWidget>

#include "platform/db/paradox/ParadoxTable.h"

class TSavingWindow : public QWidget {
public:
    TSavingWindow(std::filesystem::path table, const std::string& title)
        : QWidget(nullptr, Qt::Window), table_(std::move(table))
    {
        setWindowTitle(QString::fromStdString(title));
        show();
    }

    bool Refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (Refuse) {
            event->ignore();
            return;
        }
        const auto table = paradox::ParadoxTable::Open(table_);
        paradox::WriteStatement statement(*table);
        statement.Append({paradox::Value::Text("\\SAVED.MP3")});
        statement.Commit();
        event->accept();
    }

private:
    std::filesystem::path table_;
};
