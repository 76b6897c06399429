#pragma once

class QObject;

// Turns the platform's "reopen" request into an REOpenEvent posted to the
// application object. The Linux desktop has no such request, so the bridge
// registers nothing; reopen() posts the event as the handler would.
class ReopenBridge
{
public:
    explicit ReopenBridge(QObject *application);
    ~ReopenBridge();

    ReopenBridge(const ReopenBridge &) = delete;
    ReopenBridge &operator=(const ReopenBridge &) = delete;

    void reopen();

private:
    QObject *m_application;
};
