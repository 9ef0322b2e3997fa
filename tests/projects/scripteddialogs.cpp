/*
 * Answers each dialog call from the front of its own queue: file names for open and save, choices
 * for the save-changes question, and booleans for closing without saving. Every call, answered or
 * not, appends an entry with its texts to shown. An empty queue gives the cancel answer (an empty
 * name, Cancel or false) and leaves the entry unanswered, which allAnswered() then reports.
 * ofKind() picks entries of one kind in call order.
 */
#include "scripteddialogs.h"

#include <algorithm>

QString ScriptedDialogs::chooseOpenFileName(
    const QString& caption, const QString& directory, const QString& filter)
{
    return nextName(openNames, "open", caption, directory, filter);
}

QString ScriptedDialogs::chooseSaveFileName(
    const QString& caption, const QString& directory, const QString& filter)
{
    return nextName(saveNames, "save", caption, directory, filter);
}

IProjectDialogs::SaveChoice ScriptedDialogs::askSaveChanges(
    const QString& title, const QString& text, const QString& informativeText)
{
    const bool answered = !choices.isEmpty();
    shown.push_back({ "ask", title, text, informativeText, {}, {}, answered });
    return answered ? choices.takeFirst() : SaveChoice::Cancel;
}

void ScriptedDialogs::showError(const QString& title, const QString& text)
{
    // An error takes no answer, so it always counts as answered.
    shown.push_back({ "error", title, text, {}, {}, {}, true });
}

bool ScriptedDialogs::confirmCloseWithoutSaving(const QString& title, const QString& text)
{
    const bool answered = !closeWithoutSaving.isEmpty();
    shown.push_back({ "unsaved", title, text, {}, {}, {}, answered });
    // Without a scripted answer the result is false, so the window stays open.
    return answered && closeWithoutSaving.takeFirst();
}

QVector<ScriptedDialogs::Shown> ScriptedDialogs::ofKind(const QString& kind) const
{
    QVector<Shown> found;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(found),
        [&](const Shown& entry) { return entry.kind == kind; });
    return found;
}

bool ScriptedDialogs::allAnswered() const
{
    return std::all_of(
        shown.begin(), shown.end(), [](const Shown& entry) { return entry.answered; });
}

// The caption goes into title and the directory and filter are kept, so tests can check where a
// file dialog started.
QString ScriptedDialogs::nextName(QStringList& names, const QString& kind, const QString& caption,
    const QString& directory, const QString& filter)
{
    const bool answered = !names.isEmpty();
    shown.push_back({ kind, caption, {}, {}, directory, filter, answered });
    return answered ? names.takeFirst() : QString();
}
