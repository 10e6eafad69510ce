#pragma once

// The effects list: a dialog over the effects base in which the effects pads choose an effect
// by name; "listen" plays the chosen file on the listen player, never on air. While the base
// cannot be read the list says why and the dialog reads it again every second.

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "studio/shell/PageReading.h"

class QListWidget;
class QPushButton;
class QTimer;
class TPageNote;

class TFBackForm : public QDialog {
    Q_OBJECT
public:
    explicit TFBackForm(QWidget* parent = nullptr);
    ~TFBackForm() override;

    QListWidget* ListBeats;
    QPushButton* BtnSave;
    QPushButton* BtnPlay;
    QPushButton* BtnCancel;
    // Over the list while the effects base cannot be read.
    TPageNote* LabUnread;
    std::string Chosen;

    // Selects the item whose text equals the name exactly (none when no item does).
    void SelectName(const std::string& name);
    void BtnSaveClick();
    void BtnPlayClick();
    // The dialog's tick: a list that could not be read is read again.
    void Tick(uint64_t nowMs);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadList(uint64_t nowMs);
    void ListClick();
    std::vector<std::string> paths_;
    // The name to select, also once a list that could not be read is read.
    std::string wanted_;
    TPageReading reading_{"Список эффектов"};
    QTimer* timer_;
};

// True and the chosen name on OK; false and the name unchanged otherwise.
bool ChooseEffectFile(std::string& name);

// A one-line text input; the edited text on OK, empty on cancel.
std::string AskPanelText(const std::string& text, const std::string& prompt);
