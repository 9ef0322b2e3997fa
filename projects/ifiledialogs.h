#pragma once
// The file dialogs, the one kind of question that both the project manager and the pages ask:
// an implementation shows a dialog or answers from the dialog script, nothing more. QtFileDialogs
// and ScriptedFileDialogs are the two; IProjectDialogs and IPageDialogs build on this interface
// (a virtual base, so each of their implementations takes the file dialogs from one of the two).
//
// Thread: GUI thread only. Owner: whoever owns the dialogs built on it (AppProjects, HtmlComms).
#include <QString>

class IFileDialogs
{
public:
    virtual ~IFileDialogs() = default;

    // The chosen path, or empty when the user cancelled.
    virtual QString chooseOpenFileName(
        const QString& caption, const QString& directory, const QString& filter)
        = 0;
    virtual QString chooseSaveFileName(
        const QString& caption, const QString& directory, const QString& filter)
        = 0;
};
