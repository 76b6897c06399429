#include "app/base/shown_text.h"

#include <gtest/gtest.h>

// Every character that could make a message read otherwise than it is
// written shows as an escape; any other text, non-ASCII included, stands as
// it is, and a path is not cut where a name would be.
TEST(ShownText, EscapesWhatChangesAMessageAndKeepsTheRest)
{
    struct Case {
        QString text;
        QString shown;
    } const cases[] = {
        {QStringLiteral("/tmp/a.xml"), QStringLiteral("/tmp/a.xml")},
        {QString::fromUtf8("t\xC3\xA2\x63he \xE6\x97\xA5\xE6\x9C\xAC.xml"),
         QString::fromUtf8("t\xC3\xA2\x63he \xE6\x97\xA5\xE6\x9C\xAC.xml")},
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("a\x1B[0mb"), QStringLiteral("a\\u001B[0mb")},
        {QString::fromUtf8("kdm\xE2\x80\xAElmx.xml"), QStringLiteral("kdm\\u202Elmx.xml")},
        {QChar(0xFEFF) + QStringLiteral("name"), QStringLiteral("\\uFEFFname")},
        {QString::fromUtf8("a\xE2\x80\x8B\x62"), QStringLiteral("a\\u200Bb")},
        {QString::fromUtf8("a\xF3\xA0\x81\x81"), QStringLiteral("a\\U000E0041")},
        // Other format characters: soft hyphen, word joiner, interlinear
        // annotation anchor, Egyptian hieroglyph joiner; the registered
        // sign beside them stands.
        {QString::fromUtf8("\xC2\xAD\xE2\x81\xA0\xEF\xBF\xB9\xF0\x93\x90\xB0\xC2\xAE"),
         QString::fromUtf8("\\u00AD\\u2060\\uFFF9\\U00013430\xC2\xAE")},
        {QStringLiteral("C:\\dir\\x41"), QStringLiteral("C:\\\\dir\\\\x41")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shownText(c.text), c.shown) << c.text.toStdString();
        EXPECT_EQ(shownPath(c.text), c.shown) << c.text.toStdString();
    }
    // A path whose bytes are no text in the locale keeps each such byte.
    EXPECT_EQ(shownPath(QByteArray("/tmp/caf\xE9\n.xml")), QStringLiteral("/tmp/caf\\xE9\\n.xml"));
    const QString longPath = QStringLiteral("/") + QString(1000, QLatin1Char('d')) + QStringLiteral("/f.xml");
    EXPECT_EQ(shownPath(longPath), longPath);
    EXPECT_TRUE(shownText(longPath).endsWith(QStringLiteral("...")));
    EXPECT_LT(shownText(longPath).size(), 200);
}
