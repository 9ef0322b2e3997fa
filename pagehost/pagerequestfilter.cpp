/*
 * Blocks each request of one web profile unless its scheme is qrc, data or one the profile has a
 * handler for. installOn() attaches at most one filter per profile, and interceptRequest() then
 * decides each request through isOwnContent().
 */
#include "pagehost/pagerequestfilter.h"

#include "pagehost/logging.h"

#include <QWebEngineProfile>

PageRequestFilter::PageRequestFilter(QWebEngineProfile* profile)
    : QWebEngineUrlRequestInterceptor(profile)
    , profile(profile)
{
}

void PageRequestFilter::installOn(QWebEngineProfile* profile)
{
    // The constructor makes each filter a direct child of its profile, so finding such a child
    // means the profile is already filtered.
    if (!profile || profile->findChild<PageRequestFilter*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    profile->setUrlRequestInterceptor(new PageRequestFilter(profile));
}

void PageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (isOwnContent(url))
        return;
    qCDebug(lcPageHost) << "Request refused:" << url.toDisplayString();
    info.block(true);
}

bool PageRequestFilter::isOwnContent(const QUrl& url) const
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("data")
        || profile->urlSchemeHandler(scheme.toLatin1()) != nullptr;
}
