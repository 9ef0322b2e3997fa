#pragma once
// Tells the page of a web view whether anyone can see it: hidden while the view's window is
// minimised or not exposed (unmapped), shown again as soon as it is. A hidden page draws no
// frames and its scripts see document.hidden, while it goes on taking the unit's replies for the
// cache and the recordings. QWebEngineView itself follows only its own show and hide events.
//
// Thread: GUI thread. Owner: the web view it watches (its QObject parent).
#include <QObject>
#include <QPointer>

class QWebEngineView;
class QWidget;
class QWindow;

class PageVisibility : public QObject
{
    Q_OBJECT
public:
    explicit PageVisibility(QWebEngineView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The view's top-level widget and its native window change when the view is reparented or
    // the window is created; both are watched.
    void watchWindow();
    void update();

    QWebEngineView* view;
    QPointer<QWidget> topLevel;
    QPointer<QWindow> window;
};
