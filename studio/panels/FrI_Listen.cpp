/*
 * Shows one element's path, tags and mix times in a single dialog that is reused while open.
 * FileInfoLines produces label and value pairs in a fixed order; the constructor takes the labels
 * from it and Fill the values, matched by index. ShowFileInfo creates the dialog on demand, and
 * OpenWindow keeps track of it.
 */
#include "studio/panels/FrI_Listen.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "shared/Engine.h"
#include "shared/ZMLanguage.h"

namespace {

// The dialog deletes itself when closed. QPointer then turns null, so the next request builds a
// new window instead of using a dead pointer.
QPointer<TFi_Listen>& OpenWindow()
{
    static QPointer<TFi_Listen> window;
    return window;
}

}  // namespace

std::array<std::pair<std::string, std::string>, 14> FileInfoLines(const TMediaFileRec& e)
{
    const TMixParams& m = e.Mix;
    const auto tenths = [](double seconds) { return DurationToText(6, seconds); };
    // The last line is what remains after both ends are cut: a length of 200, a start of 2 and a
    // mix-out of 5 give 193 seconds, "03:13.0".
    return {{
        {"Путь к файлу:", std::string(e.Path.view())},
        {"Название:", std::string(e.Title.view())},
        {"Исполнитель:", std::string(e.Artist.view())},
        {"Категория:", std::string(e.Category.view())},
        {"Стиль:", std::string(e.Style.view())},
        {"Настроение:", std::string(e.Mood.view())},
        {"Темп:", std::string(e.Tempo.view())},
        {"Язык:", std::string(e.Language.view())},
        {"Пол:", std::string(e.Sex.view())},
        {"Фейд входа:", tenths(m.Start) + " (" + tenths(m.FadeIn) + ")"},
        {"Интро-Оутро:", DurationToText(3, m.Intro) + " - " + DurationToText(3, m.Outro)},
        {"Фейд выхода:", tenths(m.MixOut) + " (" + tenths(m.FadeOut) + ")"},
        {"Длина:", tenths(m.Length)},
        {"Время звучания:", tenths(m.Length - m.Start - m.MixOut)},
    }};
}

TFi_Listen::TFi_Listen(QWidget* parent) : QDialog(parent)
{
    setObjectName("Fi_Listen");
    setWindowTitle("File Info");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(this);
    // An empty element will do here, since only the labels are used.
    const auto lines = FileInfoLines(TMediaFileRec{});
    for (size_t i = 0; i < lines.size(); ++i) {
        Edits[i] = new QLineEdit(this);
        Edits[i]->setReadOnly(true);
        Edits[i]->setMinimumWidth(360);
        form->addRow(new QLabel(QString::fromStdString(lines[i].first), this), Edits[i]);
    }
}

void TFi_Listen::Fill(const TMediaFileRec& element)
{
    const auto lines = FileInfoLines(element);
    for (size_t i = 0; i < lines.size(); ++i)
        Edits[i]->setText(QString::fromStdString(lines[i].second));
}

void ShowFileInfo(const TMediaFileRec& element)
{
    QPointer<TFi_Listen>& window = OpenWindow();
    if (!window) {
        window = new TFi_Listen;
        // Translation happens once, on creation and before the values are filled in; a refill
        // keeps the translated labels.
        if (Lang)
            Lang->TranslateAs(*window, "ListenInfo");
    }
    window->Fill(element);
    window->show();
    window->raise();
}

TFi_Listen* FileInfoWindow()
{
    return OpenWindow().data();
}
