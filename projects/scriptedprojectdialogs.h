#pragma once
// The project manager's questions answered from the dialog script (see dialogscript.h for the
// answer syntax): "open", "save", "project", "error" and "unsaved" lines. A question the script
// cannot answer is recorded and answered as a cancel.
//
// Built only into test builds (VAREN_TEST_HOOKS), where createProjectDialogs() picks them when
// VAREN_DIALOG_SCRIPT names a file.
//
// Thread: GUI thread only. Owner: AppProjects (std::unique_ptr); the script is shared.
#include "projects/iprojectdialogs.h"
#include "projects/scriptedfiledialogs.h"

#include <memory>

class ScriptedProjectDialogs : public IProjectDialogs, public ScriptedFileDialogs
{
public:
    explicit ScriptedProjectDialogs(std::shared_ptr<DialogScript> script);

    SaveChoice askSaveChanges(
        const QString& title, const QString& text, const QString& informativeText) override;
    void showError(const QString& title, const QString& text) override;
    bool confirmCloseWithoutSaving(const QString& title, const QString& text) override;
};

// Scripted dialogs when the environment names a dialog script, else the real ones.
