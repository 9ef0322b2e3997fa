/*
 * Keeps a web view's page visibility in step with whether its window can be seen. One filter
 * object watches the view, its top-level widget and that widget's native window. It moves to a new
 * top-level widget or native window on show, reparent or window-id events, and recomputes
 * visibility on each relevant event.
 */
#include "pagehost/pagevisibility.h"

#include <QEvent>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>

PageVisibility::PageVisibility(QWebEngineView* view)
    : QObject(view)
    , view(view)
{
    view->installEventFilter(this);
    watchWindow();
}

void PageVisibility::watchWindow()
{
    QWidget* top = view->window();
    if (top != topLevel) {
        if (topLevel)
            topLevel->removeEventFilter(this);
        topLevel = top;
        top->installEventFilter(this);
    }
    QWindow* handle = top->windowHandle();
    if (handle != window) {
        if (window)
            window->removeEventFilter(this);
        window = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

bool PageVisibility::eventFilter(QObject* /*watched*/, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::WinIdChange:
        watchWindow();
        update();
        break;
    case QEvent::Hide:
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        update();
        break;
    default:
        break;
    }
    return false;
}

void PageVisibility::update()
{
    QWebEnginePage* page = view->page();
    if (!page)
        return;
    // The page counts as seen only when the view is shown, the top-level widget is not minimised,
    // and the native window exists and is exposed; a null pointer counts as hidden.
    const bool seen = view->isVisible() && topLevel && !topLevel->isMinimized() && window
        && window->isExposed();
    if (page->isVisible() != seen)
        page->setVisible(seen);
}
