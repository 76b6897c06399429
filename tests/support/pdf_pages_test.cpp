// The PDF page counter of the tests reads a file's page tree as a reader
// does, and tells a file whose structure does not hold.
#include "pdf_pages.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

// A PDF made of these objects, numbered from 1, with its cross-reference
// table, trailer (/Root 1) and startxref; `shift` moves the offset the
// table gives for object `shifted`.
QByteArray pdfOf(const QList<QByteArray> &objects, int shifted = 0, int shift = 0)
{
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size() + (i + 1 == shifted ? shift : 0);
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int table = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

// A catalog and a tree of two nodes: the root with a page and a node of two
// pages.
const QList<QByteArray> kTree = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 4 0 R >>",
    "<< /Type /Page /Parent 4 0 R >>",
};

QList<QByteArray> treeWith(int object, const QByteArray &text)
{
    QList<QByteArray> objects = kTree;
    objects[object - 1] = text;
    return objects;
}

} // namespace

TEST(PdfPages, CountsTheLeavesOfTheTreeAndRefusesAStructureThatDoesNotHold)
{
    const struct {
        const char *name;
        QByteArray pdf;
        int pages;
    } cases[] = {
        {"a tree of nodes", pdfOf(kTree), 3},
        {"no header", pdfOf(kTree).mid(9), -1},
        {"cut short", pdfOf(kTree).left(pdfOf(kTree).size() - 20), -1},
        {"an object not where the table says", pdfOf(kTree, 5, 3), -1},
        {"a node counting more than it holds",
         pdfOf(treeWith(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 3 >>")), -1},
        {"a kid that is not in the table", pdfOf(treeWith(4, "<< /Type /Pages /Kids [5 0 R 9 0 R] /Count 2 >>")), -1},
        {"a tree that loops", pdfOf(treeWith(4, "<< /Type /Pages /Kids [5 0 R 2 0 R] /Count 2 >>")), -1},
        {"no catalog", pdfOf(treeWith(1, "<< /Pages 2 0 R >>")), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString problem;
        EXPECT_EQ(pdfPageCount(c.pdf, &problem), c.pages);
        EXPECT_EQ(problem.isEmpty(), c.pages >= 0) << problem.toStdString();
    }
}
