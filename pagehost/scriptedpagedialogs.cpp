#include "pagehost/scriptedpagedialogs.h"

#include "pagehost/qtpagedialogs.h"

ScriptedPageDialogs::ScriptedPageDialogs(std::shared_ptr<DialogScript> script)
    : ScriptedFileDialogs(std::move(script))
{
}

bool ScriptedPageDialogs::confirm(QWidget*, const QString& title, const QString& text)
{
    return dialogScript().ask(QStringLiteral("confirm"), title, text) == QLatin1String("yes");
}

void ScriptedPageDialogs::alert(QWidget*, const QString& title, const QString& text)
{
    // Any answer acknowledges the warning; the record is what a test looks at.
    dialogScript().ask(QStringLiteral("alert"), title, text);
}
