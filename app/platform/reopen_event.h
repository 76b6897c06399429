#pragma once

#include <QEvent>

// Posted to the application object when the platform asks a running
// application to reopen (show its window).
class REOpenEvent : public QEvent
{
public:
    static const QEvent::Type Type = QEvent::Type(QEvent::User + 1); // 1001
    REOpenEvent() : QEvent(Type) {}
};
