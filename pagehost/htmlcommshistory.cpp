// The link history slots of the page bridge (see htmlcomms.h).
#include "pagehost/htmlcomms.h"
#include "pagehost/logging.h"
#include "recording/plainoutputfile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Malformed or empty JSON gives a null document, so callers read an empty object or array and go
// on with no entries.
QJsonDocument parsed(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8());
}

// One line of JSON, the form the emitted signals carry to the page.
QString compactText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// "varen-trends-20261213-114000.csv"
QString proposedName(const QString& what, const QString& extension)
{
    // Local time to the second, so two exports in the same second propose the same name.
    return QStringLiteral("%1-%2.%3")
        .arg(what, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
            extension);
}

const QByteArray PngUrlPrefix = QByteArrayLiteral("data:image/png;base64,");
const QByteArray PngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

} // namespace

// Board and unit are joined with a newline, so "a"+"bc" and "ab"+"c" stay distinct. Only a change
// of identity clears the live history; beginning the same unit again keeps its samples and only
// replaces the series.
void HtmlComms::history_begin(const QString& unitJson)
{
    const QJsonObject unit = parsed(unitJson).object();
    const QString identity = unit.value(QLatin1String("board")).toString() + QLatin1Char('\n')
        + unit.value(QLatin1String("unit")).toString();
    if (identity != historyUnit) {
        // Read before clearing: the page is told of zero unseen alarms only if the count actually
        // drops.
        const bool hadAlarms = liveHistory.unseenAlarms() > 0;
        liveHistory.clear();
        historyUnit = identity;
        if (hadAlarms)
            emit history_unseen_changed(0);
    }
    liveHistory.setSeries(unit.value(QLatin1String("series")).toArray());
}

void HtmlComms::history_append(const QString& sampleJson)
{
    const QJsonObject sample = parsed(sampleJson).object();
    // A sample the store refuses is not echoed to the page.
    if (liveHistory.appendSample(sample))
        emit history_appended(compactText(sample));
}

void HtmlComms::history_add_events(const QString& eventsJson)
{
    // Taken once, so a batch of events sends at most one unseen-count signal, after all of them
    // are added.
    const int unseenBefore = liveHistory.unseenAlarms();
    for (const QJsonValue& value : parsed(eventsJson).array()) {
        if (liveHistory.addEvent(value.toObject()))
            emit history_event(compactText(value.toObject()));
    }
    if (liveHistory.unseenAlarms() != unseenBefore)
        emit history_unseen_changed(liveHistory.unseenAlarms());
}

void HtmlComms::history_limits(const QString& limitsJson)
{
    liveHistory.setLimits(parsed(limitsJson).object());
}

const history::HistoryStore& HtmlComms::shownHistory() const
{
    // While the player holds a recording, pages read and export that instead of the live history.
    const history::HistoryStore* recorded = player.history();
    return recorded ? *recorded : liveHistory;
}

QString HtmlComms::history_read(double fromMs, double toMs)
{
    return QString::fromUtf8(shownHistory().readJson(fromMs, toMs, !player.isActive()));
}

int HtmlComms::history_unseen_alarms()
{
    // Always the live count, even while a recording is shown.
    return liveHistory.unseenAlarms();
}

void HtmlComms::history_mark_seen()
{
    // Nothing unseen means nothing to mark and no signal.
    if (liveHistory.unseenAlarms() == 0)
        return;
    liveHistory.markSeen();
    emit history_unseen_changed(0);
}

QString HtmlComms::history_export_csv(double fromMs, double toMs, const QString& seriesKeysJson)
{
    QStringList keys;
    // A key that is not a string becomes an empty string.
    for (const QJsonValue& key : parsed(seriesKeysJson).array())
        keys << key.toString();
    return exportFile(QStringLiteral("Export CSV"), QStringLiteral("CSV files (*.csv)"),
        proposedName(QStringLiteral("varen-trends"), QStringLiteral("csv")),
        shownHistory().samplesCsv(fromMs, toMs, keys));
}

QString HtmlComms::history_export_events()
{
    return exportFile(QStringLiteral("Export Events"), QStringLiteral("CSV files (*.csv)"),
        proposedName(QStringLiteral("varen-events"), QStringLiteral("csv")),
        shownHistory().eventsCsv());
}

QString HtmlComms::save_picture(const QString& pngDataUrl)
{
    // Checked before any copy or decode, so an oversized URL is never converted.
    if (pngDataUrl.size() > MaxPictureUrlBytes)
        return QStringLiteral("The picture is too large to save");
    const QByteArray url = pngDataUrl.toLatin1();
    // A missing prefix, or base64 that fails to decode, leaves the bytes empty, and the signature
    // check below refuses them.
    const QByteArray png = url.startsWith(PngUrlPrefix)
        ? QByteArray::fromBase64(
            url.mid(PngUrlPrefix.size()), QByteArray::AbortOnBase64DecodingErrors)
        : QByteArray();
    // Only a PNG image is written: the file is named .png and opened as one.
    if (!png.startsWith(PngSignature))
        return QStringLiteral("The picture is not a PNG image");
    return exportFile(QStringLiteral("Save Picture"), QStringLiteral("PNG images (*.png)"),
        proposedName(QStringLiteral("varen-trends"), QStringLiteral("png")), png);
}

// The file replaces one the technician chose only once it is complete.
QString HtmlComms::exportFile(const QString& caption, const QString& filter,
    const QString& proposedFileName, const QByteArray& bytes)
{
    const QString path = runFileDialog(
        FileDialog::Save, caption, filter, proposedFileName, QStringLiteral("history_export"));
    // An empty path means the dialog was cancelled. Callers tell this apart by the ExportCancelled
    // text; success is an empty string, and any other text is a message.
    if (path.isEmpty())
        return QString::fromLatin1(ExportCancelled);
    QString error;
    auto file = recording::PlainOutputFile::createReplacing(path, error);
    if (file && file->write(bytes) && file->commit())
        return QString();
    // If the file could not be created, the reason comes from createReplacing's error. Otherwise
    // it comes from the failed write or commit.
    const QString reason = file ? file->errorString() : error;
    qCDebug(lcPageHost) << "Export to" << path << "failed:" << reason;
    return QStringLiteral("Could not write %1: %2").arg(path, reason);
}
