/*
 * Appends one Chromium switch to the web engine's flags variable, and leaves the variable alone
 * when a switch of that name is already there.
 */
#include "app/chromiumswitches.h"

#include <QList>

namespace ChromiumSwitches {

namespace {

bool isSet(const QByteArray& flags, const QByteArray& name)
{
    const QList<QByteArray> switches = flags.simplified().split(' ');
    for (const QByteArray& entry : switches) {
        // This matches "--x" and "--x=1" but not "--xy", so a longer switch that shares the prefix
        // does not count as set.
        if (entry == name || entry.startsWith(name + '='))
            return true;
    }
    return false;
}

} // namespace

void add(const QByteArray& name, const QByteArray& value)
{
    QByteArray flags = qgetenv(FlagsVariable);
    if (isSet(flags, name))
        return;
    if (!flags.trimmed().isEmpty())
        flags += ' ';
    qputenv(FlagsVariable, flags + name + '=' + value);
}

} // namespace ChromiumSwitches
