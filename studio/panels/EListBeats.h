#pragma once

// The effects list: a dialog over the effects base in which the effects pads choose an effect
// by name; "listen" plays the chosen file on the listen player, never on air.

#include <string>
#include <vector>

#include <QDialog>

class QListWidget;
class QPushButton;

class TFBackForm : public QDialog {
    Q_OBJECT
public:
    explicit TFBackForm(QWidget* parent = nullptr);
    ~TFBackForm() override;

    QListWidget* ListBeats;
    QPushButton* BtnSave;
    QPushButton* BtnPlay;
    QPushButton* BtnCancel;
    std::string Chosen;

    // Selects the item whose text equals the name exactly (none when no item does).
    void SelectName(const std::string& name);
    void BtnSaveClick();
    void BtnPlayClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ListClick();
    std::vector<std::string> paths_;
};

// True and the chosen name on OK; false and the name unchanged otherwise.
bool ChooseEffectFile(std::string& name);

// A one-line text input; the edited text on OK, empty on cancel.
std::string AskPanelText(const std::string& text, const std::string& prompt);
