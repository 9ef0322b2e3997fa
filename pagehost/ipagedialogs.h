#pragma once
// The dialogs a page opens through qtobj: native file dialogs and the confirm and alert boxes.
// HtmlComms decides what is asked; an implementation only shows it. The application uses
// QtPageDialogs; test builds (VAREN_TEST_HOOKS) also have ScriptedPageDialogs, which
// createPageDialogs() picks when VAREN_DIALOG_SCRIPT names a file.
//
// Thread: GUI thread only. Owner: HtmlComms (std::unique_ptr).
#include "projects/ifiledialogs.h"

#include <QString>

#include <memory>

class QWidget;

// The file dialogs come from IFileDialogs.
class IPageDialogs : public virtual IFileDialogs
{
public:
    // A question with Yes and Cancel; true only for Yes (the close button is Cancel).
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text) = 0;
    // A warning the user acknowledges with OK.
    virtual void alert(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The dialogs HtmlComms uses unless told otherwise.
std::unique_ptr<IPageDialogs> createPageDialogs();
