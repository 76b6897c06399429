// Files carried whole inside filter elements as base64 text.
#ifndef FILTERS_EMBEDDED_FILE_H
#define FILTERS_EMBEDDED_FILE_H

#include <QString>

// Files larger than this are not embedded: no LUT, frame or overlay image
// comes near it, and the text of a larger one might not be allocatable.
constexpr long long kMaxEmbeddedFileBytes = 256LL * 1024 * 1024;

// Base64 text of a regular file's content, allocated with malloc (release
// with free); null when the path names no readable regular file or one
// larger than kMaxEmbeddedFileBytes.
char *readFileBase64(const QString &path);

// The leaf "<name>base64 text</name>\n" carrying the file at `path`,
// appended to UTF-8 text without intermediate copies of the file's text;
// nothing is appended when the file cannot be embedded (see readFileBase64).
void appendEmbeddedFileLeaf(QByteArray &utf8, const char *name, const QString &path);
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
