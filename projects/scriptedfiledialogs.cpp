/*
 * Answers the open and save file questions from the shared dialog script instead of showing a
 * dialog. The caption, directory and filter are passed along with the question's kind.
 */
#include "projects/scriptedfiledialogs.h"

ScriptedFileDialogs::ScriptedFileDialogs(std::shared_ptr<DialogScript> script)
    : script(std::move(script))
{
}

QString ScriptedFileDialogs::chooseOpenFileName(
    const QString& caption, const QString& directory, const QString& filter)
{
    return script->askForPath(QStringLiteral("open"), caption, directory, filter);
}

QString ScriptedFileDialogs::chooseSaveFileName(
    const QString& caption, const QString& directory, const QString& filter)
{
    return script->askForPath(QStringLiteral("save"), caption, directory, filter);
}
