#include "filters/embedded_file.h"

#include "app/base/fd_io.h"
#include "app/base/regular_file.h"
#include <zovadu/dci_base64.h>

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes read and encoded at a time: a multiple of 3, so the parts' texts
// join into the text of the whole file.
constexpr size_t kEncodedPartBytes = 3 * 1024 * 1024;

template <typename T>
using MallocPtr = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

void EmbeddedFileBudget::leaveOut(const QString &path)
{
    if (!m_leftOut.contains(path))
        m_leftOut.append(path);
}

void appendEmbeddedFileLeaf(QByteArray &utf8, const char *name, const QString &path, EmbeddedFileBudget &budget)
{
    if (path.isEmpty())
        return;
    // Only regular files are embedded; a FIFO or device never stalls the writer.
    const OpenFd fd(openRegularFd(path));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || st.st_size < 0)
        return;
    if (!budget.fits(st.st_size)) {
        budget.leaveOut(path);
        return;
    }
    const size_t size = size_t(st.st_size);
    const MallocPtr<unsigned char> part(
        static_cast<unsigned char *>(std::malloc(std::min(size, kEncodedPartBytes) + 1)), &std::free);
    if (!part)
        return;
    // Base64 text holds nothing that XML escapes. A file that grew meanwhile
    // is embedded up to the size it was given room for, one that shrank as
    // far as it goes; a failed read embeds nothing rather than a cut copy.
    const int start = utf8.size();
    utf8 += '<';
    utf8 += name;
    utf8 += '>';
    for (size_t done = 0; done < size;) {
        const size_t want = std::min(size - done, kEncodedPartBytes);
        const ssize_t got = readFully(fd.get(), part.get(), want);
        if (got == 0)
            break;
        const MallocPtr<char> text(got > 0 ? dci_base64_encode(part.get(), int(got)) : nullptr, &std::free);
        if (!text) {
            utf8.truncate(start);
            return;
        }
        utf8 += text.get();
        done += size_t(got);
        if (size_t(got) < want)
            break; // the file ended early
    }
    utf8 += "</";
    utf8 += name;
    utf8 += ">\n";
    budget.take(st.st_size);
}

qint64 embeddedTextSize(const QString &path)
{
    struct stat st;
    // A file too large to embed is not embedded: it adds nothing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || st.st_size > kMaxEmbeddedFileBytes)
        return 0;
    return (qint64(st.st_size) + 2) / 3 * 4;
}

void writeBase64ToNewFile(const QString &currentPath, const QString &base64, const QString &folder, QString &outPath)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    outPath = QStringLiteral("%1/%2.%3").arg(folder, uuid, QFileInfo(currentPath).completeSuffix());

    const QByteArray text = base64.toLatin1();
    // 3 bytes per started group of 4 characters, plus the closing zero.
    const size_t capacity = size_t(text.size()) / 4 * 3 + 3 + 1;
    unsigned char *buffer = static_cast<unsigned char *>(std::calloc(capacity, 1));
    if (!buffer) {
        outPath.clear();
        return;
    }
    const QByteArray local = QFile::encodeName(outPath);
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::free(buffer);
        outPath.clear();
        return;
    }
    int count = 0;
    dci_base64_decode_all(buffer, &count, text.constData());
    const bool written = writeFully(fd, buffer, size_t(count));
    const bool closed = ::close(fd) == 0;
    std::free(buffer);
    if (!written || !closed) {
        // Never leave a truncated copy behind or point the record at it.
        ::unlink(local.constData());
        outPath.clear();
    }
}

void extractEmbeddedFile(QString &path, const QString &base64, const QString &folder, int reextract)
{
    if (folder.isEmpty())
        return;
    if (QFile::exists(path) && !reextract)
        return;
    QString outPath;
    writeBase64ToNewFile(path, base64, folder, outPath);
    if (!outPath.isEmpty())
        path = outPath;
}
