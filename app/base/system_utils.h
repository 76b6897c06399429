#pragma once

#include <QString>
#include <QtGlobal>

class QMutex;
class QWaitCondition;

// Number of processors; 1 when it cannot be read.
int getCpuCount();

// The primary network interface's hardware address as 6 raw bytes; false,
// `mac` untouched, when it cannot be read.
bool getPrimaryMacAddress(unsigned char mac[6]);

// Moves the descriptor to an absolute position; false when the seek fails.
bool seekFile64(int fd, qint64 position);

// "24.00" -> "23.98", "30.00" -> "29.97", "60.00" -> "59.94"; others unchanged.
QString toNtscRate(const QString &rate);

// Lowercase hexadecimal without leading zeros, in a static buffer that the
// next call of the same function overwrites (each function has its own).
const char *formatHex64(quint64 value);
const char *formatHex64Alt(quint64 value);

// Waits on the condition for at most `timeoutMs` with `mutex` (or a private
// mutex when null) locked; true when woken in time.
bool timedWait(QWaitCondition &condition, unsigned long timeoutMs, QMutex *mutex);

// Frees a malloc-style buffer and nulls the pointer; always 0.
int freeAndNull(void **buffer);

void noOp(const QString &path);
void noOpSpare();
int returnZero();
