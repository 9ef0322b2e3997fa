#pragma once
// The page dialogs as the user sees them: native file dialogs without a parent (QtFileDialogs),
// and message boxes modal to the parent the bridge passes (the main window).
//
// Thread: GUI thread only. Owner: HtmlComms.
#include "pagehost/ipagedialogs.h"
#include "projects/qtfiledialogs.h"

class QtPageDialogs : public IPageDialogs, public QtFileDialogs
{
public:
    bool confirm(QWidget* parent, const QString& title, const QString& text) override;
    void alert(QWidget* parent, const QString& title, const QString& text) override;
};
