#pragma once
// The page dialogs answered from the dialog script (see projects/dialogscript.h for the syntax):
// "open", "save", "confirm" and "alert" lines. A question the script cannot answer is recorded
// and answered as a cancel.
//
// Built only into test builds (VAREN_TEST_HOOKS), where createPageDialogs() picks them when
// VAREN_DIALOG_SCRIPT names a file.
//
// Thread: GUI thread only. Owner: HtmlComms (std::unique_ptr); the script is shared.
#include "pagehost/ipagedialogs.h"
#include "projects/scriptedfiledialogs.h"

#include <memory>

class ScriptedPageDialogs : public IPageDialogs, public ScriptedFileDialogs
{
public:
    explicit ScriptedPageDialogs(std::shared_ptr<DialogScript> script);

    bool confirm(QWidget* parent, const QString& title, const QString& text) override;
    void alert(QWidget* parent, const QString& title, const QString& text) override;
};

// Scripted dialogs when the environment names a dialog script, else the real ones.
