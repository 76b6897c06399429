#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLockFile;

// One single-instance id of the program family: a per-user lock file and a
// local socket (restricted to the current user) named from the id. Ask
// whether another process holds the id, or hand the holder a message. The
// application object (QtSingleApplication) holds its own id through one, and
// the sibling-program launches use it to find the family's other programs.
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

    // Messages longer than this are refused.
    static const int kMaxMessageBytes = 64 * 1024;

private:
    QString m_id;
    QLockFile *m_lock = nullptr;
    QLocalServer *m_server = nullptr;
};
