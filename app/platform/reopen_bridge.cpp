/*
 * Posts a reopen event to the application object it was given.
 */
#include "app/platform/reopen_bridge.h"

#include "app/platform/reopen_event.h"

#include <QCoreApplication>

ReopenBridge::ReopenBridge(QObject *application) : m_application(application) {}

ReopenBridge::~ReopenBridge() = default;

void ReopenBridge::reopen()
{
    // postEvent takes ownership of the event; a null application gets nothing.
    if (m_application)
        QCoreApplication::postEvent(m_application, new REOpenEvent);
}
