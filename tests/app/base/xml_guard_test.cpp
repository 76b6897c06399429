// The nesting guard in front of every DOM built from outside XML.
#include "app/base/xml_guard.h"

#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>

namespace {

QByteArray nested(int depth, const QByteArray &inner = QByteArray())
{
    return QByteArray("<a x=\"1>2\">").repeated(depth) + inner + QByteArray("</a>").repeated(depth);
}

// The text in UTF-16 (little-endian, no byte-order mark).
QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

struct Case {
    const char *name;
    QByteArray document;
    bool within;
};

// Attributes named `name` followed by a number, from 0.
QByteArray distinctAttributes(int count, const QByteArray &name = "a")
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " " + name + QByteArray::number(i) + "='1'";
    return text;
}

} // namespace

TEST(XmlGuard, CountsOnlyRealElements)
{
    const int kLimit = 10;
    const Case cases[] = {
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
    const auto utf16 = [](const QString &text) { return QByteArray("\xFF\xFE", 2) + utf16le(text); };
    const Case cases[] = {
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

// Both the DOM builder and the streaming reader take time quadratic in the
// attributes of one element: an element with too many is refused before
// either sees it, wherever it is written.
TEST(XmlGuard, RefusesAnElementOfTooManyAttributes)
{
    const int kLimit = 4;
    const QByteArray four = " a='x=y' b='2' c='3' d='4'";
    const QByteArray five = four + " e='5'";
    const Case cases[] = {
        {"at the limit", "<r" + four + "/>", true},
        {"one past", "<r><e" + five + "/></r>", false},
        {"one past, behind a document type", "<!DOCTYPE r><r" + five + "/>", false},
        {"one past, behind a zero byte", QByteArray("<!--\0--><r", 10) + five + "/>", false},
        {"one past, UTF-16 without a mark", utf16le("<r" + QString(five) + "/>"), false},
        {"an entity's element one past", "<!DOCTYPE r [<!ENTITY e \"<e" + five + "/>\">]><r>&e;</r>", false},
        {"written as references",
         "<!DOCTYPE r [<!ENTITY e '<e a&#61;\"1\" b&#x3D;\"1\" c&#0061;\"1\" d=\"1\" f=\"1\"/>'>]><r/>", false},
        {"an entity's element at the limit", "<!DOCTYPE r [<!ENTITY e \"<e a='1' b='2' c='3' d='4'/>\">]><r>&e;</r>",
         true},
        {"'=' in comments and instructions of the type", "<!DOCTYPE r [<!-- ' ===== --><?pi ' ===== ?>]><r/>", true},
        // The streaming reader compares each attribute definition of the
        // document type with every one before it, of any element type.
        {"definitions at the limit",
         "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED b (x|y) #REQUIRED><!ATTLIST e c CDATA 'x=1' d CDATA #FIXED "
         "\"y\">]><r/>",
         true},
        {"definitions one past, over declarations",
         "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED b CDATA #IMPLIED><!ATTLIST e c CDATA #IMPLIED d ID #IMPLIED>"
         "<!ATTLIST f e CDATA 'z'>]><r/>",
         false},
        {"definitions in a comment and an entity",
         "<!DOCTYPE r [<!-- <!ATTLIST r a CDATA #IMPLIED> -->"
         "<!ENTITY e '#IMPLIED #IMPLIED #IMPLIED #IMPLIED #IMPLIED'>]><r/>",
         true},
        // Each reference reads the declarations of the entity's text again.
        {"a parameter entity referenced", "<!DOCTYPE r [<!ENTITY % p '<!ATTLIST r a CDATA #IMPLIED>'>%p;]><r/>", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xmlWithinLimits(c.document, kMaxXmlDepth, kMaxXmlNodes, kLimit), c.within) << c.name;

    QDomDocument document;
    EXPECT_TRUE(parseXmlBytes("<r" + distinctAttributes(kMaxXmlAttributes) + "/>", document));
    EXPECT_FALSE(parseXmlBytes("<r" + distinctAttributes(kMaxXmlAttributes + 1) + "/>", document));
}

// At each end tag the DOM builder walks the prefixes in scope once for each
// of them: documents that bring too many into scope at once are refused,
// wherever the elements are written.
TEST(XmlGuard, RefusesTooManyNamespacesInScope)
{
    const int kLimit = 2;
    const QByteArray three = "<r xmlns:a='u'><e xmlns:b='u'><f xmlns:c='u'/></e></r>";
    const Case cases[] = {
        {"at the limit", "<r xmlns:a='u'><e xmlns:b='u'/></r>", true},
        {"one past on one element", "<r xmlns:a='u' xmlns:b='u' xmlns:c='u'/>", false},
        {"one past over nested elements", three, false},
        {"out of scope after their element",
         "<r xmlns:a='u'><e xmlns:b='u'/><e xmlns:b='u'><f/></e><g xmlns:c='u'/></r>", true},
        {"default namespaces", "<r xmlns='u'><e xmlns='v'><f xmlns='w' xmlns:a='u'/></e></r>", true},
        {"one past, behind a document type", "<!DOCTYPE r>" + three, false},
        {"one past, behind a zero byte", QByteArray("<!--\0-->", 8) + three, false},
        {"one past, UTF-16 without a mark", utf16le(three), false},
        {"an entity's elements one past",
         "<!DOCTYPE r [<!ENTITY e \"<e xmlns:b='u'><f xmlns:c='u'/></e>\">]><r xmlns:a='u'>&e;</r>", false},
        {"an entity's elements at the limit",
         "<!DOCTYPE r [<!ENTITY e \"<e xmlns:b='u'/>\">]><r xmlns:a='u'>&e;&e;</r>", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xmlWithinLimits(c.document, kMaxXmlDepth, kMaxXmlNodes, kMaxXmlAttributes, kLimit), c.within)
            << c.name;

    QDomDocument document;
    EXPECT_TRUE(parseXmlBytes("<r" + distinctAttributes(kMaxXmlNamespaces, "xmlns:p") + "><e/></r>", document));
    EXPECT_FALSE(parseXmlBytes("<r" + distinctAttributes(kMaxXmlNamespaces + 1, "xmlns:p") + "><e/></r>", document));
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

// A refused document says why: the limit with its value, or the line (and
// column) where it is not well-formed XML.
TEST(XmlGuard, RefusalsNameTheirReason)
{
    struct Refusal {
        const char *name;
        QByteArray document;
        const char *reason;
    };
    const QByteArray definitions = QByteArray(" a CDATA #IMPLIED").repeated(kMaxXmlAttributes + 1);
    const Refusal cases[] = {
        {"nesting", nested(kMaxXmlDepth + 1), "elements nested more than 256 deep"},
        {"attributes", "<r" + distinctAttributes(kMaxXmlAttributes + 1) + "/>",
         "an element with more than 256 attributes"},
        {"attributes, behind a document type", "<!DOCTYPE r><r" + distinctAttributes(kMaxXmlAttributes + 1) + "/>",
         "an element with more than 256 attributes"},
        {"definitions", "<!DOCTYPE r [<!ATTLIST r" + definitions + ">]><r/>",
         "a document type defining more than 256 attributes"},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p '<!ATTLIST r a CDATA #IMPLIED>'>%p;]><r/>",
         "a document type referencing a parameter entity"},
        {"namespaces", "<r" + distinctAttributes(kMaxXmlNamespaces + 1, "xmlns:p") + "/>",
         "more than 16 prefixed namespace declarations in scope"},
        {"namespaces, UTF-16",
         "\xFF\xFE" + utf16le("<r" + QString(distinctAttributes(kMaxXmlNamespaces + 1, "xmlns:p")) + "/>"),
         "more than 16 prefixed namespace declarations in scope"},
        {"tag mismatch", "<r>\n<a></b>\n</r>", "not well-formed XML at line 2, column 7: tag mismatch"},
        {"no document", "", "not well-formed XML at line 1, column 1: unexpected end of file"},
        // Qt's own sentence, without its full stop inside the
        // caller's.
        {"entity expansion",
         "<!DOCTYPE r [<!ENTITY a '" + QByteArray(100, 'x') + "'><!ENTITY b '" + QByteArray("&a;").repeated(50)
             + "'><!ENTITY c '&b;&b;'>]>\n<r>&c;</r>",
         "not well-formed XML at line 1, column 311: The XML entity \"b\" expands to a string that is too large to "
         "process (5000 characters > 4096)"},
    };
    for (const Refusal &c : cases) {
        QDomDocument document;
        QString reason;
        EXPECT_FALSE(parseXmlBytes(c.document, document, &reason)) << c.name;
        EXPECT_EQ(reason.toStdString(), c.reason) << c.name;
    }
    EXPECT_EQ(xmlLimitBreached("<r>" + QByteArray("<a/>").repeated(10) + "</r>", kMaxXmlDepth, 10).toStdString(),
              "more than 10 XML nodes");
    EXPECT_EQ(xmlLimitBreached(nested(10)), QString());
}

// Bytes that are not text in the document's encoding (UTF-8 unless a mark or
// the declaration says otherwise) make it not well-formed at their line, as
// the subtitle reader finds them; an encoding the declaration names is read
// as such.
TEST(XmlGuard, BytesOutsideTheEncodingAreNotWellFormed)
{
    struct Case {
        const char *name;
        QByteArray document;
        const char *reason; // empty: read, with `text` as the root's text
        QString text = QString();
    };
    const QString accented = QStringLiteral("\u00C9t\u00E9");
    const Case cases[] = {
        {"Latin-1, no declaration", "<r>\n<t>\xC9t\xE9</t>\n</r>",
         "not well-formed XML at line 2: bytes not valid in UTF-8"},
        {"Latin-1 declared as UTF-8", "<?xml version='1.0' encoding='UTF-8'?>\n<r>\n<t>\xE9</t></r>",
         "not well-formed XML at line 3: bytes not valid in UTF-8"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\xC9t\xE9</r>", "", accented},
        {"windows-1252 declared", "<?xml version='1.0' encoding='windows-1252'?><r>\x80</r>", "",
         QStringLiteral("\u20AC")},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<r>\xC3\x89t\xC3\xA9</r>", "", accented},
        {"four bytes", "<r>\xF0\x9F\x8E\xAC</r>", "", QStringLiteral("\U0001F3AC")},
        {"overlong", "<r>\n\n\xC0\xAF</r>", "not well-formed XML at line 3: bytes not valid in UTF-8"},
        {"surrogate", "<r>\xED\xA0\x80</r>", "not well-formed XML at line 1: bytes not valid in UTF-8"},
        {"beyond U+10FFFF", "<r>\xF4\x90\x80\x80</r>", "not well-formed XML at line 1: bytes not valid in UTF-8"},
        {"cut short at the end", "<r/>\n\xE2\x82", "not well-formed XML at line 2: bytes not valid in UTF-8"},
        {"UTF-16 cut short", "\xFF\xFE" + utf16le("<r>\n</r>\n") + " ",
         "not well-formed XML at line 3: bytes not valid in UTF-16"},
        // Decoders taken from ICU, which replace what they cannot read
        // without counting it.
        {"US-ASCII declared", "<?xml version='1.0' encoding='US-ASCII'?>\n<r>\xC9t\xE9</r>",
         "not well-formed XML at line 2: bytes not valid in US-ASCII"},
        {"U+FFFD by reference in US-ASCII", "<?xml version='1.0' encoding='US-ASCII'?><r>&#xFFFD;</r>", "",
         QStringLiteral("\uFFFD")},
        {"Shift_JIS declared", "<?xml version='1.0' encoding='Shift_JIS'?><r>\x82\xA0</r>", "",
         QStringLiteral("\u3042")},
        {"Shift_JIS, a byte it has not", "<?xml version='1.0' encoding='Shift_JIS'?>\n<r>\x82\xA0\n\xA0</r>",
         "not well-formed XML at line 3: bytes not valid in Shift_JIS"},
        // Lines end at CR, CR LF or LF, as the XML reader counts them.
        {"CR line ends", "<r>\r\r\r\r\r\r\r\xE9</r>", "not well-formed XML at line 8: bytes not valid in UTF-8"},
        {"CR LF line ends", "<r>\r\n\r\n\xE9</r>", "not well-formed XML at line 3: bytes not valid in UTF-8"},
        {"CR line ends, Shift_JIS", "<?xml version='1.0' encoding='Shift_JIS'?>\r<r>\r\r\xA0</r>",
         "not well-formed XML at line 4: bytes not valid in Shift_JIS"},
        // Characters XML does not allow, which Qt takes for the end.
        {"U+FFFF", "<r>\n\xEF\xBF\xBF</r>",
         "not well-formed XML at line 2: the character U+FFFF, which XML does not "
         "allow"},
        {"U+FFFE, UTF-16", "\xFF\xFE" + utf16le(QStringLiteral("<r>\r\n\uFFFE</r>")),
         "not well-formed XML at line 2: the character U+FFFE, which XML does not allow"},
        // An encoding the system does not know is named.
        {"unknown encoding", "<?xml version='1.0' encoding='ISO-LATIN-1'?>\n<r>\xE9</r>",
         "not well-formed XML at line 2: bytes not valid in UTF-8 (the declared encoding \"ISO-LATIN-1\" is not "
         "known)"},
        {"unknown encoding, ASCII only", "<?xml version='1.0' encoding='x-cp1252'?><r>plain</r>", "",
         QStringLiteral("plain")},
        // Bytes a decoder reads as U+FFFD without counting them, and a
        // surrogate without its partner, which the DOM builder drops.
        {"GB18030, bytes it has not", "<?xml version='1.0' encoding='GB18030'?>\n<r>\n\x81\x20</r>",
         "not well-formed XML at line 3: bytes not valid in GB18030"},
        {"GB18030, U+FFFD of its own", "<?xml version='1.0' encoding='GB18030'?><r>\x84\x31\xA4\x37</r>", "",
         QStringLiteral("\uFFFD")},
        {"UTF-16, a lone surrogate",
         "\xFF\xFE" + utf16le(QStringLiteral("<r>\n\n")) + QByteArray("\x00\xD8", 2) + utf16le(QStringLiteral("x</r>")),
         "not well-formed XML at line 3: bytes not valid in UTF-16"},
        {"UTF-16, a pair", "\xFF\xFE" + utf16le(QStringLiteral("<r>\U0001F3AC</r>")), "", QStringLiteral("\U0001F3AC")},
    };
    for (const Case &c : cases) {
        QDomDocument document;
        QString reason;
        EXPECT_EQ(parseXmlBytes(c.document, document, &reason), !*c.reason) << c.name;
        EXPECT_EQ(reason.toStdString(), c.reason) << c.name;
        if (!*c.reason) {
            EXPECT_EQ(document.documentElement().text(), c.text) << c.name;
        }
    }
}

// A file the user may not read is refused with the system's reason, as the
// certificate import gives it.
TEST(XmlGuard, AFileThatCannotBeOpenedGivesTheSystemsReason)
{
    TempDir dir;
    const QString path = dir.write("task.xml", "<r/>");
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    const UnprivilegedRun run = runUnprivileged([&] {
        QDomDocument document;
        QString reason;
        if (parseXmlFile(path, document, 1024, &reason))
            return QStringLiteral("read");
        return reason == QLatin1String("Permission denied") ? QString() : reason;
    });
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}
