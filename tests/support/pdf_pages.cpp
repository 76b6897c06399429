/*
 * Counts a PDF's pages by walking its structure. Reader::readCrossReferences checks the header,
 * follows the startxref offset at the tail to a classic cross-reference table, records the byte
 * offset of each in-use object, and keeps the text after the table as the trailer. pdfPageCount
 * then takes /Root from the trailer, checks that that object is a catalog with /Pages, and
 * countPages walks the page tree from there, checking each node's /Count against the leaves found
 * below it. Every failed check goes through fail, which keeps only the first problem, and any
 * problem makes the result -1.
 */
#include "pdf_pages.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// Deeper page trees than any writer makes are taken as a loop.
const int kMostDepth = 64;
// "startxref", its offset and "%%EOF" lie within the file's last bytes.
const int kTailBytes = 1024;

class Reader
{
public:
    explicit Reader(const QByteArray &pdf) : m_pdf(pdf) {}

    const QString &problem() const { return m_problem; }
    const QString &trailer() const { return m_trailer; }

    // Keeps only the first reason, so that later failures caused by it (an empty object text, say)
    // do not hide it. It returns false so that callers can write return fail(...).
    bool fail(const QString &why)
    {
        if (m_problem.isEmpty())
            m_problem = why;
        return false;
    }

    // The text of object `number`, from "obj" to "endobj".
    QByteArray object(int number)
    {
        if (!m_offsets.contains(number)) {
            fail(QStringLiteral("object %1 is not in the cross-reference table").arg(number));
            return QByteArray();
        }
        const int at = m_offsets.value(number);
        // The space after the number keeps object 1 from matching at an offset that holds "12 0
        // obj": the first two bytes there are "12", not "1 ".
        const QByteArray head = QByteArray::number(number) + ' ';
        // The text runs from the offset to the first "endobj" after it.
        const int end = m_pdf.indexOf("endobj", at);
        if (m_pdf.mid(at, head.size()) != head || end < 0) {
            fail(QStringLiteral("object %1 is not at offset %2").arg(number).arg(at));
            return QByteArray();
        }
        const QByteArray text = m_pdf.mid(at, end - at);
        if (!QRegularExpression("^\\d+\\s+\\d+\\s+obj\\b").match(QString::fromLatin1(text)).hasMatch()) {
            fail(QStringLiteral("offset %1 holds no object header").arg(at));
            return QByteArray();
        }
        return text;
    }

    bool readCrossReferences()
    {
        if (!m_pdf.startsWith("%PDF-1."))
            return fail(QStringLiteral("no %PDF-1. header"));
        const QString tail = QString::fromLatin1(m_pdf.right(kTailBytes));
        // Anchored at the end, allowing only trailing whitespace, so a file cut short fails here.
        const QRegularExpressionMatch start = QRegularExpression("startxref\\s+(\\d+)\\s+%%EOF\\s*$").match(tail);
        if (!start.hasMatch())
            return fail(QStringLiteral("no startxref and %%EOF at the end"));
        const int at = start.captured(1).toInt();
        // An offset of 0 is refused because the header stands there; the four bytes at the offset
        // must read "xref".
        if (at <= 0 || at >= m_pdf.size() || m_pdf.mid(at, 4) != "xref")
            return fail(QStringLiteral("startxref %1 points at no cross-reference table").arg(at));
        // Subsections "first count", each with `count` entries "offset
        // generation n|f", then the trailer.
        const QString table = QString::fromLatin1(m_pdf.mid(at + 4));
        // \G pins each match to pos, so subsections and entries must follow one another directly.
        // The lookahead for a line end keeps an entry such as "0000000000 65535 f" from being read
        // as a subsection header, and the loop ends when "trailer" comes.
        QRegularExpression section("\\G\\s*(\\d+)\\s+(\\d+)\\s*(?=\\r|\\n)");
        QRegularExpression entry("\\G\\s*(\\d{10})\\s(\\d{5})\\s([nf])");
        int pos = 0;
        for (QRegularExpressionMatch s = section.match(table, pos); s.hasMatch(); s = section.match(table, pos)) {
            pos = s.capturedEnd();
            const int first = s.captured(1).toInt();
            for (int i = 0; i < s.captured(2).toInt(); ++i) {
                const QRegularExpressionMatch e = entry.match(table, pos);
                if (!e.hasMatch())
                    return fail(QStringLiteral("entry %1 of the cross-reference table is malformed").arg(first + i));
                pos = e.capturedEnd();
                // Only in-use entries are recorded, so a reference to a free object, such as
                // object 0, fails in object(). QMap::insert replaces, so a later entry for the
                // same number wins.
                if (e.captured(3) == "n")
                    m_offsets.insert(first + i, e.captured(1).toInt());
            }
        }
        // The trailer must follow the last entry with only whitespace between.
        if (!QRegularExpression("\\G\\s*trailer\\b").match(table, pos).hasMatch())
            return fail(QStringLiteral("no trailer after the cross-reference table"));
        m_trailer = table.mid(pos);
        return true;
    }

    // The object number of the reference `key` makes in `text`, or -1.
    static int reference(const QString &text, const char *key)
    {
        // Takes the first match: for "/Root 1 0 R" the result is 1. The key goes into the pattern
        // unescaped.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("/%1\\s+(\\d+)\\s+\\d+\\s+R").arg(QLatin1String(key))).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The leaves below page tree node `number`.
    int countPages(int number, int depth, QSet<int> &seen)
    {
        // seen is shared across the whole walk, so any object reached twice is refused, whether
        // through a loop or through a kid shared by two nodes. With node 4's kids [5 0 R 2 0 R],
        // object 2 is already in seen.
        if (depth > kMostDepth || seen.contains(number)) {
            fail(QStringLiteral("the page tree loops at object %1").arg(number));
            return -1;
        }
        seen.insert(number);
        const QString node = QString::fromLatin1(object(number));
        // A node with no /Type captures empty and fails the check below. A leaf counts as 1
        // without further checks.
        const QRegularExpressionMatch type = QRegularExpression("/Type\\s*/(\\w+)").match(node);
        if (type.captured(1) == "Page")
            return 1;
        if (type.captured(1) != "Pages") {
            fail(QStringLiteral("object %1 of the page tree is neither a page nor a node").arg(number));
            return -1;
        }
        // The kids run up to the first ']'.
        const QRegularExpressionMatch kids = QRegularExpression("/Kids\\s*\\[([^\\]]*)\\]").match(node);
        if (!kids.hasMatch()) {
            fail(QStringLiteral("page tree node %1 has no /Kids").arg(number));
            return -1;
        }
        int pages = 0;
        QRegularExpressionMatchIterator kid = QRegularExpression("(\\d+)\\s+\\d+\\s+R").globalMatch(kids.captured(1));
        while (kid.hasNext()) {
            const int below = countPages(kid.next().captured(1).toInt(), depth + 1, seen);
            // A failure below passes -1 straight up without being added.
            if (below < 0)
                return -1;
            pages += below;
        }
        const QRegularExpressionMatch count = QRegularExpression("/Count\\s+(\\d+)").match(node);
        // For the tree {root: a page plus node 4 with two pages}, the root must say /Count 3. Node
        // 4 saying /Count 3 while holding two pages fails.
        if (!count.hasMatch() || count.captured(1).toInt() != pages) {
            fail(QStringLiteral("page tree node %1 counts %2 pages and holds %3")
                     .arg(number)
                     .arg(count.captured(1))
                     .arg(pages));
            return -1;
        }
        return pages;
    }

private:
    // A reference to the caller's bytes: the Reader must not outlive them.
    const QByteArray &m_pdf;
    QMap<int, int> m_offsets; // object number -> offset of "N G obj"
    QString m_trailer;
    QString m_problem;
};

} // namespace

int pdfPageCount(const QByteArray &pdf, QString *problem)
{
    Reader reader(pdf);
    int pages = -1;
    if (reader.readCrossReferences()) {
        const int catalog = Reader::reference(reader.trailer(), "Root");
        // With no /Root, the text stays empty and reference gives -1 for /Pages.
        const QString root = catalog < 0 ? QString() : QString::fromLatin1(reader.object(catalog));
        const int tree = Reader::reference(root, "Pages");
        if (catalog < 0)
            reader.fail(QStringLiteral("the trailer names no /Root"));
        else if (!root.contains(QRegularExpression("/Type\\s*/Catalog\\b")) || tree < 0)
            reader.fail(QStringLiteral("object %1 is no catalog with /Pages").arg(catalog));
        else {
            QSet<int> seen;
            pages = reader.countPages(tree, 0, seen);
        }
    }
    if (problem)
        *problem = reader.problem();
    // Any recorded problem gives -1, even when a count was reached.
    return reader.problem().isEmpty() ? pages : -1;
}
