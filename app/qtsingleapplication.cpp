/*
 * Hands the single-instance work to a QtLocalPeer made for the id. isRunning claims that peer once
 * and caches the answer, while sendMessage and the two names pass straight through.
 */
#include "app/qtsingleapplication.h"

#include "app/local_peer.h"

QtSingleApplication::QtSingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv),
      m_id(id),
      m_peer(new QtLocalPeer(nullptr, id))
{}

QtSingleApplication::~QtSingleApplication()
{
    // The socket and the lock go before the application object itself.
    m_peer.reset();
}

QString QtSingleApplication::lockFilePath() const
{
    return m_peer->lockFilePath();
}

QString QtSingleApplication::serverName() const
{
    return m_peer->serverName();
}

bool QtSingleApplication::isRunning()
{
    if (!m_asked) {
        m_asked = true;
        const QtLocalPeer::Claim claim = m_peer->claim();
        // Any claim other than Taken, a failure included, reports another instance as running.
        m_otherRunning = claim != QtLocalPeer::Claim::Taken;
        if (claim == QtLocalPeer::Claim::Failed)
            m_checkError = m_peer->errorString();
    }
    return m_otherRunning;
}

bool QtSingleApplication::sendMessage(const QString &message, int timeoutMs)
{
    return m_peer->sendMessage(message, timeoutMs);
}
