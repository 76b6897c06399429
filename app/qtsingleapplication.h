#pragma once

#include <QApplication>
#include <QString>

#include <memory>

class QtLocalPeer;

// An application of which one instance runs per user and id. Nothing is
// locked or listened to until isRunning() is first asked: the first caller
// that gets the per-user lock for the id holds it until it ends and answers
// on a local socket (restricted to the current user), acknowledging every
// message and otherwise ignoring it. The lock and the socket are those of
// the id's QtLocalPeer, so the family's other programs find this one.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(const QString &id, int &argc, char **argv);
    ~QtSingleApplication() override;

    QString id() const { return m_id; }

    // True when another process holds the id, or when the id's lock could
    // not be made (runningCheckError() then says why). Otherwise this process
    // takes the id (once) and keeps it. The first answer stands for the process.
    bool isRunning();

    // Why the id could not be checked; empty when the check itself worked.
    QString runningCheckError() const { return m_checkError; }

    // Sends a message to the instance holding the id; true when it was
    // acknowledged within the timeout.
    bool sendMessage(const QString &message, int timeoutMs = 5000);

    // The folder and names used for the id (the user's runtime folder).
    QString lockFilePath() const;
    QString serverName() const;

private:
    QString m_id;
    std::unique_ptr<QtLocalPeer> m_peer;
    QString m_checkError;
    bool m_asked = false;
    bool m_otherRunning = false;
};
