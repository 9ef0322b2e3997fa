#pragma once
// Every question the project manager puts to the user. AppProjects decides what is asked and
// with which texts; an implementation only shows it. The application uses ProjectDialogs; tests
// answer from a script (ScriptedProjectDialogs, in test builds only), so no project operation
// needs a person.
//
// Thread: GUI thread only. Owner: AppProjects (std::unique_ptr).
#include "projects/ifiledialogs.h"

#include <QString>

#include <memory>

// The file dialogs come from IFileDialogs.
class IProjectDialogs : public virtual IFileDialogs
{
public:
    enum class SaveChoice { Save, Discard, Cancel };

    // Save, Discard or Cancel; closing the question without an answer is Cancel.
    virtual SaveChoice askSaveChanges(
        const QString& title, const QString& text, const QString& informativeText)
        = 0;
    // A critical message that the user acknowledges.
    virtual void showError(const QString& title, const QString& text) = 0;
    // "Close without saving" (true) or Cancel; closing the question without an answer is Cancel.
    virtual bool confirmCloseWithoutSaving(const QString& title, const QString& text) = 0;
};

// What the application hands to AppProjects: the real dialogs, or in a test build the scripted
// ones when VAREN_DIALOG_SCRIPT names a file.
std::unique_ptr<IProjectDialogs> createProjectDialogs();
