/*
 * Registers the compiled resource file named by VAREN_EXTRA_PAGES, if one is named, and logs
 * whether the registration worked.
 */
#include "app/extrapages.h"

#include "app/logging.h"

#include <QResource>
#include <QString>

namespace ExtraPages {

void registerFromEnvironment()
{
    const QString file = qEnvironmentVariable("VAREN_EXTRA_PAGES");
    // When the variable is unset or empty, no pages are added and nothing is logged.
    if (file.isEmpty())
        return;
    if (QResource::registerResource(file))
        qCDebug(lcApp).noquote() << "Extra pages registered from" << file;
    else
        qCWarning(lcApp).noquote() << "Extra pages could not be registered from" << file;
}

} // namespace ExtraPages
