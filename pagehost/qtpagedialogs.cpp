#include "pagehost/qtpagedialogs.h"

#ifdef VAREN_TEST_HOOKS
#include "pagehost/scriptedpagedialogs.h"
#endif

#include <QMessageBox>

namespace {

// Page texts carry what a unit or a loaded file holds (a port name, a path, a parser's message
// quoting the file), so they are shown as plain text: left to guess, Qt shows a text with a tag
// in its first line as rich text.
QMessageBox::StandardButton askPlain(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

bool QtPageDialogs::confirm(QWidget* parent, const QString& title, const QString& text)
{
    // Cancel is the escape button, so closing the box with the window's button answers no.
    return askPlain(
               parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::Cancel)
        == QMessageBox::Yes;
}

void QtPageDialogs::alert(QWidget* parent, const QString& title, const QString& text)
{
    askPlain(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

std::unique_ptr<IPageDialogs> createPageDialogs()
{
#ifdef VAREN_TEST_HOOKS
    if (std::shared_ptr<DialogScript> script = DialogScript::fromEnvironment())
        return std::make_unique<ScriptedPageDialogs>(std::move(script));
#endif
    return std::make_unique<QtPageDialogs>();
}
