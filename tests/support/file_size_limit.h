#pragma once

#include <sys/resource.h>

#include <csignal>

// Holds the process's file-size limit at `bytes` for the object's lifetime,
// with SIGXFSZ ignored, so a write past the limit fails with EFBIG the way a
// full disk makes it fail; the old limit and handler come back afterwards.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_haveOld = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (!m_haveOld)
            return;
        struct rlimit small = m_old;
        small.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        // Without the old limit there is nothing to restore, and nothing was set.
        if (m_haveOld)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the limit could not be set (the test cannot show anything).
    bool active() const { return m_ok; }

private:
    struct rlimit m_old = {};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_haveOld = false;
    bool m_ok = false;
};
