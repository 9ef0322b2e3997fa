#pragma once
// The project dialogs as the user sees them: native file dialogs (QtFileDialogs) and modal
// message boxes, all without a parent, so they open even before the main window is shown.
//
// Thread: GUI thread only. Owner: AppProjects.
#include "projects/iprojectdialogs.h"
#include "projects/qtfiledialogs.h"

class ProjectDialogs : public IProjectDialogs, public QtFileDialogs
{
public:
    SaveChoice askSaveChanges(
        const QString& title, const QString& text, const QString& informativeText) override;
    void showError(const QString& title, const QString& text) override;
    bool confirmCloseWithoutSaving(const QString& title, const QString& text) override;
};
