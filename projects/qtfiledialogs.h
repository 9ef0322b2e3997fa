#pragma once
// The file dialogs as the user sees them: native dialogs without a parent, so they open even
// before the main window is shown.
//
// Thread: GUI thread only. Owner: the dialogs built on it (ProjectDialogs, QtPageDialogs).
#include "projects/ifiledialogs.h"

class QtFileDialogs : public virtual IFileDialogs
{
public:
    QString chooseOpenFileName(
        const QString& caption, const QString& directory, const QString& filter) override;
    QString chooseSaveFileName(
        const QString& caption, const QString& directory, const QString& filter) override;
};
