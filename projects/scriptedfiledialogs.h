#pragma once
// The file dialogs answered from the dialog script (see dialogscript.h): "open" and "save" lines.
// The scripted project and page dialogs build on it and ask their other questions through the
// same script.
//
// Thread: GUI thread only. Owner: the dialogs built on it (ScriptedProjectDialogs,
// ScriptedPageDialogs); the script is shared.
#include "projects/dialogscript.h"
#include "projects/ifiledialogs.h"

#include <memory>

class ScriptedFileDialogs : public virtual IFileDialogs
{
public:
    explicit ScriptedFileDialogs(std::shared_ptr<DialogScript> script);

    QString chooseOpenFileName(
        const QString& caption, const QString& directory, const QString& filter) override;
    QString chooseSaveFileName(
        const QString& caption, const QString& directory, const QString& filter) override;

protected:
    DialogScript& dialogScript() const { return *script; }

private:
    std::shared_ptr<DialogScript> script;
};
