/*
 * Maps the project questions to script questions of kinds "project", "error" and "unsaved" and
 * turns the scripted answers back into the interface's results. File questions go through the
 * ScriptedFileDialogs base.
 */
#include "projects/scriptedprojectdialogs.h"

#include "projects/projectdialogs.h"

ScriptedProjectDialogs::ScriptedProjectDialogs(std::shared_ptr<DialogScript> script)
    : ScriptedFileDialogs(std::move(script))
{
}

IProjectDialogs::SaveChoice ScriptedProjectDialogs::askSaveChanges(
    const QString& title, const QString& text, const QString& informativeText)
{
    const std::optional<QString> answer
        = dialogScript().ask(QStringLiteral("project"), title, text, informativeText);
    // An empty optional, or any answer other than save or discard, falls through to Cancel, as a
    // dialog closed without an answer does.
    if (answer == QLatin1String("save"))
        return SaveChoice::Save;
    if (answer == QLatin1String("discard"))
        return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

void ScriptedProjectDialogs::showError(const QString& title, const QString& text)
{
    // Any answer acknowledges the message; the record is what a test looks at.
    dialogScript().ask(QStringLiteral("error"), title, text);
}

bool ScriptedProjectDialogs::confirmCloseWithoutSaving(const QString& title, const QString& text)
{
    // Only the answer close confirms; anything else, including no answer at all, counts as Cancel.
    return dialogScript().ask(QStringLiteral("unsaved"), title, text) == QLatin1String("close");
}
