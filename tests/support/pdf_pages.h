#pragma once
// The pages of a PDF file, counted from the file's own structure as a
// reader finds them: the header, the cross-reference table that
// "startxref" points at, the trailer's document catalog and its page tree,
// each object at the offset the table gives. A reader of its own, for tests
// that check a PDF the build makes, where no PDF tool is installed. It
// reads what a writer makes in one go (one classic cross-reference table,
// no object streams), which is what Qt's PDF writer makes.

#include <QByteArray>
#include <QString>

// The number of pages of the tree when it is whole and its root's /Count
// says as many; -1 otherwise, with what is wrong in `problem`.
int pdfPageCount(const QByteArray &pdf, QString *problem);
