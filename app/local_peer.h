#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLockFile;

// One single-instance id of the program family, seen from outside its
// application object: ask whether another process holds it, or hand the
// holder a message. Uses the same per-user lock file and local socket as
// QtSingleApplication, so the two meet.
class QtLocalPeer : public QObject
{
    Q_OBJECT

public:
    explicit QtLocalPeer(QObject *parent, const QString &id);
    ~QtLocalPeer() override;

    // True when another process holds the id. Otherwise this process takes
    // it and acknowledges messages on it until the peer is destroyed.
    bool isClient();

    // True when the holder of the id acknowledged the message in time.
    bool sendMessage(const QString &message, int timeoutMs);

    QString lockFilePath() const;
    QString serverName() const;

private:
    QString m_id;
    QLockFile *m_lock = nullptr;
    QLocalServer *m_server = nullptr;
};
