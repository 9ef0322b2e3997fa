#pragma once
// Refuses every request of the module pages' web profile that does not come from the program
// itself: images, scripts, style sheets, fetches and XMLHttpRequests as well as navigations.
// The bridge gives pages file access and the unit's console, so no foreign content may ever run
// in the view, and a page of ours must not send what it knows anywhere either. Allowed are the
// program's own pages (qrc:), inline content (data:) and any scheme the profile itself serves
// through a handler the program installed. Navigations are decided first by ModuleWebPage, which
// hands links meant for the user to the desktop; this filter only ever sees what would load.
//
// Thread: the GUI thread (Qt WebEngine calls the interceptor there). Owner: the profile it
// filters (QObject parent); one per profile, installed by installOn().
#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

class PageRequestFilter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    // Installs the filter on the profile unless it has one already.
    static void installOn(QWebEngineProfile* profile);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    explicit PageRequestFilter(QWebEngineProfile* profile);

    bool isOwnContent(const QUrl& url) const;

    QWebEngineProfile* profile;
};
