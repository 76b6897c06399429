// Files carried whole inside filter elements as base64 text.
#ifndef FILTERS_EMBEDDED_FILE_H
#define FILTERS_EMBEDDED_FILE_H

#include <QString>
#include <QStringList>

// Files larger than this are not embedded: no LUT, frame or overlay image
// comes near it, and the text of a larger one might not be allocatable.
constexpr long long kMaxEmbeddedFileBytes = 256LL * 1024 * 1024;
// The files embedded in one task or profile together hold at most this many
// bytes (their base64 text a third more), so that the document stays well
// within what its readers take.
constexpr long long kMaxEmbeddedJobBytes = 256LL * 1024 * 1024;

// The room the files embedded in one document share. Files are embedded in
// the order they are written while they fit: a file larger than
// kMaxEmbeddedFileBytes or than the room left is not embedded (its path stays
// in the document) and is noted as left out.
class EmbeddedFileBudget
{
public:
    explicit EmbeddedFileBudget(long long bytes = kMaxEmbeddedJobBytes) : m_remaining(bytes) {}

    bool fits(long long fileBytes) const { return fileBytes <= kMaxEmbeddedFileBytes && fileBytes <= m_remaining; }
    void take(long long fileBytes) { m_remaining -= fileBytes; }
    void leaveOut(const QString &path);

    long long remaining() const { return m_remaining; }
    // The files left out for their size, each path once, in writing order.
    const QStringList &leftOut() const { return m_leftOut; }

private:
    long long m_remaining;
    QStringList m_leftOut;
};

// The leaf "<name>base64 text</name>\n" carrying the regular file at `path`,
// appended to UTF-8 text a part at a time, so neither the whole file nor a
// copy of its text is held besides the document. Nothing is appended when the
// file cannot be read or does not fit the budget.
void appendEmbeddedFileLeaf(QByteArray &utf8, const char *name, const QString &path, EmbeddedFileBudget &budget);
// The length of the leaf's base64 text for the file at `path` as it is now;
// 0 when it names no regular file or one too large to embed. For sizing a
// buffer up front.
qint64 embeddedTextSize(const QString &path);

// Decodes `base64` into a new file "<folder>/<uuid>.<suffix of currentPath>"
// and puts its path into `outPath`; `outPath` is empty when the file could
// not be written in full (a partial file is removed).
void writeBase64ToNewFile(const QString &currentPath, const QString &base64, const QString &folder, QString &outPath);

// The readers' rule: extract only with a folder, and only when the current
// path names no file or re-extraction is asked for. Updates `path` on success.
void extractEmbeddedFile(QString &path, const QString &base64, const QString &folder, int reextract);

#endif
