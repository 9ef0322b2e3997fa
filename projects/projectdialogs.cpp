#include "projects/projectdialogs.h"

#ifdef VAREN_TEST_HOOKS
#include "projects/scriptedprojectdialogs.h"
#endif

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Project texts carry file names and paths, which are never markup: left to guess, Qt shows a
// text with a tag in its first line as rich text.
void showAsPlainText(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    // The box has no format of its own for the informative text; its label is known by name.
    for (QLabel* label : box.findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

} // namespace

IProjectDialogs::SaveChoice ProjectDialogs::askSaveChanges(
    const QString& title, const QString& text, const QString& informativeText)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    box.setInformativeText(informativeText);
    showAsPlainText(box);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    // Escape and the window's close button give Cancel, the one answer that changes nothing.
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

void ProjectDialogs::showError(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    showAsPlainText(box);
    box.exec();
}

bool ProjectDialogs::confirmCloseWithoutSaving(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Cancel);
    showAsPlainText(box);
    QPushButton* close
        = box.addButton(QObject::tr("Close without saving"), QMessageBox::DestructiveRole);
    // Cancel, the answer that loses nothing, is also what Escape and the close button give.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == close;
}

std::unique_ptr<IProjectDialogs> createProjectDialogs()
{
#ifdef VAREN_TEST_HOOKS
    if (std::shared_ptr<DialogScript> script = DialogScript::fromEnvironment())
        return std::make_unique<ScriptedProjectDialogs>(std::move(script));
#endif
    return std::make_unique<ProjectDialogs>();
}
