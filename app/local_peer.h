#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class ProcessLock;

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

    enum class Claim {
        Taken,         // this process holds the id now (or already did)
        HeldElsewhere, // a live process holds it
        Failed         // the lock could not be made: see errorString()
    };

    // Tries to take the id. Once taken, this process acknowledges messages
    // on it until the peer is destroyed.
    Claim claim();

    // True when the id is not this process's: another process holds it, or
    // the lock could not be made (then errorString() says why).
    bool isClient() { return claim() != Claim::Taken; }

    QString errorString() const { return m_error; }

    // True when the holder of the id acknowledged the message in time.
    bool sendMessage(const QString &message, int timeoutMs);

    QString lockFilePath() const;
    QString serverName() const;

    // Messages longer than this are refused.
    static const int kMaxMessageBytes = 64 * 1024;

private:
    QString m_id;
    QString m_error;
    std::unique_ptr<ProcessLock> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
