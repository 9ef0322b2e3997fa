/*
 * Shows Qt's standard open and save file dialogs with no parent window and returns the chosen
 * path, or an empty string when the user cancels.
 */
#include "projects/qtfiledialogs.h"

#include <QFileDialog>

QString QtFileDialogs::chooseOpenFileName(
    const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, caption, directory, filter);
}

QString QtFileDialogs::chooseSaveFileName(
    const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getSaveFileName(nullptr, caption, directory, filter);
}
