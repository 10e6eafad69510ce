#pragma once

// The text manager window "Менеджер объявлений": the presenter texts' editor page and the
// restore of texts set aside. Non-modal, one at a time, opened from the launcher.

#include <QWidget>

class QTabWidget;
class TTextEditor;

class TTextForm : public QWidget {
    Q_OBJECT
public:
    explicit TTextForm(QWidget* parent = nullptr);
    ~TTextForm() override;

    QTabWidget* PC1;
    TTextEditor* Editor;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The window while it is open, else nullptr.
extern TTextForm* TextForm;
// Opens the window, or brings the open one to the front.
void ShowTextManager();
