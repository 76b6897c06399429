// The nesting guard in front of every DOM built from outside XML.
#include "app/base/xml_guard.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

QByteArray nested(int depth, const QByteArray &inner = QByteArray())
{
    return QByteArray("<a x=\"1>2\">").repeated(depth) + inner + QByteArray("</a>").repeated(depth);
}

} // namespace

TEST(XmlGuard, CountsOnlyRealElements)
{
    const int kLimit = 10;
    struct Case {
        const char *name;
        QByteArray document;
        bool within;
    } cases[] = {
        {"at the limit", nested(10), true},
        {"one past", nested(11), false},
        {"self-closed leaves", nested(10, "<b/><b />"), true},
        {"markup in a comment", nested(10, "<!-- <b><b><b> -->"), true},
        {"markup in CDATA", nested(10, "<![CDATA[<b><b>]]>"), true},
        {"processing instruction", "<?xml version=\"1.0\"?><?pi <b><b>?>" + nested(10), true},
        {"quoted '>' and '/>' in attributes", QByteArray("<r a='/>' b=\">\">") + nested(9) + "</r>", true},
        {"deep behind a comment", "<!-- x -->" + nested(11), false},
        // Entities may expand to elements: the streaming reader decides.
        {"entity of elements", "<!DOCTYPE r [<!ENTITY e \"<b><b><b></b></b></b>\">]><r>" + nested(8, "&e;") + "</r>",
         false},
        {"UTF-16", QByteArray("\xFF\xFE<\0a\0>\0<\0/\0a\0>\0", 16), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xmlWithinLimits(c.document, kLimit), c.within) << c.name;
}

TEST(XmlGuard, CountsTheNodesADomWouldHold)
{
    const int kLimit = 10;
    const QByteArray eight = QByteArray("<a/>").repeated(8);
    const auto utf16 = [](const QString &text) {
        return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    struct Case {
        const char *name;
        QByteArray document;
        bool within;
    } cases[] = {
        {"start and end tags", "<r>" + eight + "</r>", true},
        {"one element more", "<r>" + eight + "<a/></r>", false},
        {"texts before tags", "<r>" + QByteArray("x<a/>").repeated(5) + "</r>", false},
        {"white space before tags", "<r>" + QByteArray(" \n<a/>").repeated(8) + "</r>", true},
        {"attributes, not '=' in values", "<r" + QByteArray(" a='=>'").repeated(9) + "/>", true},
        {"one attribute more", "<r" + QByteArray(" a='=>'").repeated(10) + "/>", false},
        {"comments, CDATA, instructions", "<?pi x?><!-- c --><r>" + QByteArray("<![CDATA[x]]>").repeated(6) + "</r>",
         true},
        {"UTF-16, elements", utf16("<r>" + QString(eight) + "<a/></r>"), true},
        {"UTF-16, elements and texts", utf16("<r>" + QString("<a>x</a>").repeated(5) + "</r>"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xmlWithinLimits(c.document, kMaxXmlDepth, kLimit), c.within) << c.name;
}

TEST(XmlGuard, RefusesDeepOrOverfullDocumentsBeforeTheDom)
{
    QDomDocument document;
    EXPECT_FALSE(parseXmlBytes(nested(25000), document));
    // Built, this DOM would take some 900 MB.
    EXPECT_FALSE(parseXmlBytes("<r>" + QByteArray("<a/>").repeated(kMaxXmlNodes) + "</r>", document));
    EXPECT_TRUE(parseXmlBytes(nested(200), document));
    EXPECT_EQ(document.documentElement().tagName(), "a");
}
