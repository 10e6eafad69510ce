#pragma once

// The base-creation window: the settings window opens it when a station's database is set
// up for the first time; it creates every catalogue table, asking before it replaces one,
// and ticks each table it created.

#include <string>

#include <QDialog>

class QListWidget;

class TCreateDB : public QDialog {
    Q_OBJECT
public:
    explicit TCreateDB(QWidget* parent = nullptr);

    // One line per catalogue table with its caption, ticked once the table was created.
    QListWidget* ListBase;

    // Creates the folder and the reports folder, then every table; false when a folder
    // cannot be created (no table is touched then).
    bool CreateBases(const std::string& folder);
    // True when the table exists and stays; false when it is to be created (there was none,
    // or the user agreed to replace it and it was dropped).
    bool CheckBd(const std::string& path, int number);

private:
    void FormCreate();
};
