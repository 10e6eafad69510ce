#pragma once

// The text manager window "Менеджер объявлений": the presenter texts' editor page and their
// schedule page. Non-modal, one at a time, opened from the launcher.

#include <QPointer>
#include <QWidget>

class QTabWidget;
class TTextEditor;
class TTextSet;

class TTextForm : public QWidget {
    Q_OBJECT
public:
    explicit TTextForm(QWidget* parent = nullptr);

    QTabWidget* PC1;
    TTextEditor* Editor;
    TTextSet* Schedule;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The window while it is open, else nullptr.
extern QPointer<TTextForm> TextForm;
// Opens the window, or brings the open one to the front.
void ShowTextManager();
