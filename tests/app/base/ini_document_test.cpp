// Settings files as the family's programs and their users leave them: read as
// QSettings reads them, and rewritten with only the keys set changed.
#include "app/base/ini_document.h"
#include "app/base/ini_text.h"

#include "child_run.h"
#include "ini_rewrite_check.h"
#include "proc_self.h"
#include "sibling_settings.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSize>

namespace {

// Forms a user's editor or another writer may leave: blanks, comments,
// quotes and escapes, a value continued on the next line, a quoted value
// over two lines, keys that stand twice, sections that come back, the
// general section by its other names, and the "@" forms.
const QByteArray kHandWritten = "; a comment\n"
                                "  lead = spaced value  \t\n"
                                "q=\"quoted; with, = signs \"\n"
                                "list=a, b ,\"c, d\"\n"
                                "esc=tab\\there\\x41\\101 end\\\n"
                                "continued\n"
                                "multi=\"line one\n"
                                "line two\"\n"
                                "after=1 ; inline comment\n"
                                "[sec]\n"
                                "dup=first\n"
                                "dup=second\n"
                                "k\\sub=backslash key\n"
                                "[%General]\n"
                                "g=lower general\n"
                                "[sec]\n"
                                "dup=third\n"
                                "[General]\n"
                                "top=from general header\n"
                                "at=@@not a type\n"
                                "size=@Size(3 4)\n"
                                "bad=@Size(3)\n"
                                "ba=@ByteArray(\\x1\\xff)\n";

struct Shape {
    const char *name;
    QByteArray bytes;
    const char *codec; // how QSettings must be told to read it, as its writer wrote it
};

QList<Shape> shapes()
{
    QByteArray crlf = kHandWritten;
    crlf.replace("\n", "\r\n");
    return {
        {"hand-written", kHandWritten, nullptr},
        {"hand-written, CR LF, no last line break", crlf.left(crlf.size() - 2), nullptr},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[s]\nname=caf\xc3\xa9\n", nullptr},
        {"UTF-8 from a sibling", "[s]\nname=caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\nplain=x\n", "UTF-8"},
        {"Latin-1 by hand", "[s]\nname=caf\xe9\n", nullptr},
        {"a quote left open", "[s]\nx=1\ny=\"open, quote", nullptr},
        {"a backslash at the end", "[s]\nx=1\ny=dangling\\", nullptr},
        {"a line continued past the end", "[s]\nx=1\ny=a\\\n", nullptr},
        {"a comment at the end", "[s]\nx=1\n; last", nullptr},
        {"a section line at the end", "x=1\n[s]", nullptr},
        {"a section line continued, then a quote left open", "[s]\\\r\rx=1\ny=\"open", nullptr},
        {"numbers QSettings streams with their Qt 4 type numbers",
         "[n]\nlong=@Variant(\\0\\0\\0\\x81\\0\\0\\0\\0\\0\\0\\0\\a)\nshort=@Variant(\\0\\0\\0\\x82\\xff\\xfd)\n"
         "char=@Variant(\\0\\0\\0\\x83\\x63)\nulong=@Variant(\\0\\0\\0\\x84\\0\\0\\0\\0\\0\\0\\0\\t)\n"
         "ushort=@Variant(\\0\\0\\0\\x85\\0\\n)\nuchar=@Variant(\\0\\0\\0\\x86\\v)\n"
         "float=@Variant(\\0\\0\\0\\x87?\\xc0\\0\\0)\nobject=@Variant(\\0\\0\\0\\x88\\0)\n"
         "schar=@Variant(\\0\\0\\0\\x89\\xf4)\nvariant=@Variant(\\0\\0\\0\\x8a\\0)\n"
         "null=@Variant(\\0\\0\\0\\x94\\0)\n",
         nullptr},
        {"a time in the date-time form", "[d]\ntime=@DateTime(\\0\\0\\0\\xf\\0\\0\\x1\\x2\\x3)\n", nullptr},
        {"numbers of the @ forms run on after a parenthesis",
         "[f]\nrect=@Rect(1)2 3 4)\nsize=@Size(1)2)\npoint=@Point(5)6)\nfive=@Rect(1 2 3 4))\n", nullptr},
        {"UTF-8 with its mark and values cut inside a character",
         "\xEF\xBB\xBF[s]\ncut=caf\xC3\ncut3=x\xE6\x97\nlist=a\xC3,b\nbad=\xE9t\xC3\xA9\n", nullptr},
        {"UTF-8 values starting with a mark", "[s]\nmarked=\xEF\xBB\xBFx\nlist=\xEF\xBB\xBF\xC3\xA9,\xEF\xBB\xBFy\n",
         "UTF-8"},
        {"empty", "", nullptr},
    };
}

QSettings *readByQSettings(const TempDir &dir, const Shape &shape, int n)
{
    auto *settings = new QSettings(dir.write(QStringLiteral("shape%1.ini").arg(n), shape.bytes), QSettings::IniFormat);
    if (shape.codec)
        settings->setIniCodec(shape.codec);
    return settings;
}

// The memory the process holds now, in KiB.
qint64 residentKiB()
{
    return procSelfField("status", "VmRSS:");
}

// The QSettings reading of `key` in `bytes` by a reader that has read
// nothing else: it reads a file's sections when a key asks for them, so a
// reader that has read other keys first may find more. Each reading has a
// file of its own, as QSettings keeps what it read of a file by its name.
QVariant freshQSettingsValue(const TempDir &dir, const QByteArray &bytes, const QString &key)
{
    static int count = 0;
    QSettings settings(dir.write(QStringLiteral("fresh%1.ini").arg(++count), bytes), QSettings::IniFormat);
    return settings.value(key);
}

} // namespace

// Texts where QSettings finds fewer or other keys than a plain reading of
// the lines would: for each key asked, the program finds it exactly when a
// QSettings object of its own does, with the same value; a key set goes where
// that reader finds it, or is left out where no reader would find it.
TEST(IniDocument, EveryKeyReadsAsAFreshQSettingsReadsIt)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList keys;
    };
    const QList<Case> cases = {
        {"a section's key under the general section",
         "[General]\nlumora_settings\\Core=1\n[lumora_settings]\nVersion=2\n",
         {"lumora_settings/Core", "lumora_settings/Version"}},
        {"a section in another letter case",
         "[General]\nlumora_settings\\Core=1\n[Lumora_Settings]\nVersion=2\n",
         {"lumora_settings/Core", "Lumora_Settings/Version", "lumora_settings/Version"}},
        {"a UTF-8 mark before the first key",
         "\xEF\xBB\xBFLutType=3\nname=caf\xC3\xA9\n",
         {"LutType", QString::fromLatin1("\xEF\xBB\xBFLutType"), "name"}},
        {"a UTF-8 mark before blanks", "\xEF\xBB\xBF  k=1\n", {"k", QString::fromLatin1("\xEF\xBB\xBF  k")}},
        {"a UTF-8 mark before a section", "\xEF\xBB\xBF[s]\nk=1\n", {"s/k"}},
        {"a zero in a section name",
         QByteArray("[a\0b]\nk=1\n[general\0x]\nj=2\n[%general\0y]\ni=3\n", 43),
         {"k", "a/k", QString::fromLatin1("a\0b/k", 6), "j", QString::fromLatin1("general\0x/j", 11),
          QString::fromLatin1("%general\0y/i", 12)}},
        {"a section between a section and its key in name order", "[a]\nbc=1\nb\\c=2\n[a\\b]\n", {"a/bc", "a/b/c"}},
        {"a section's subsection above a key", "[a]\nb\\c=1\n[a\\a]\nx=2\n", {"a/b/c", "a/a/x"}},
        {"the general section in other cases and again",
         "x=1\n[GENERAL]\ny=2\n[a]\n[general]\nx=3\n[%GENERAL]\nk=4\n",
         {"x", "y", "GENERAL/k", "General/k"}},
        {"a section that comes back", "[a]\nx=1\n[b]\nx=5\n[a]\nx=2\n", {"a/x", "b/x"}},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IniDocument document(c.bytes);
        QStringList keys = c.keys;
        for (const QString &key : document.keys())
            if (!keys.contains(key))
                keys.append(key);
        for (const QString &key : keys) {
            const QVariant theirs = freshQSettingsValue(dir, c.bytes, key);
            EXPECT_EQ(document.contains(key), theirs.isValid()) << key.toStdString();
            EXPECT_TRUE(document.value(key) == theirs) << key.toStdString();
            // Set anew: QSettings reads the new value, or nothing where it
            // would find no line of that key wherever it went.
            const QByteArray after = document.withValues({{key, "set"}});
            const QVariant now = freshQSettingsValue(dir, after, key);
            if (after == c.bytes) {
                EXPECT_FALSE(now.isValid()) << key.toStdString();
            } else {
                EXPECT_EQ(now.toString().toStdString(), "set") << key.toStdString();
            }
        }
    }
}

// Every key QSettings finds, with the value it finds.
TEST(IniDocument, ReadsWhatQSettingsReads)
{
    TempDir dir;
    int n = 0;
    for (const Shape &shape : shapes()) {
        SCOPED_TRACE(shape.name);
        const IniDocument document(shape.bytes);
        const std::unique_ptr<QSettings> qsettings(readByQSettings(dir, shape, n++));
        QStringList keys = qsettings->allKeys();
        keys.sort();
        EXPECT_EQ(document.keys().join('|').toStdString(), keys.join('|').toStdString());
        for (const QString &key : keys) {
            const QVariant theirs = qsettings->value(key);
            const QVariant ours = document.value(key);
            EXPECT_EQ(ours.userType(), theirs.userType()) << key.toStdString();
            EXPECT_TRUE(ours == theirs) << key.toStdString() << ": " << ours.toString().toStdString() << " / "
                                        << theirs.toString().toStdString();
        }
    }
}

// Each kind of change on each shape: a key that is there set to a new value
// and to the value it holds, a key new to its section, a key of a new
// section, a key of the general section. Only the value or line of the key
// set changes, and QSettings reads every other value as before.
TEST(IniDocument, ARewriteChangesOnlyTheKeysItSets)
{
    TempDir dir;
    QList<Shape> all = shapes();
    QByteArray sibling;
    {
        const QString path = dir.write("sibling.ini", "[General]\na=1\n[lumora_settings]\nVersion=1.2.5\n");
        writeSiblingSettings(path, "sibling");
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        sibling = file.readAll();
    }
    all.append({"a sibling's file", sibling, "UTF-8"});
    const QList<QPair<QString, QVariant>> changes = {
        {"x", "new value"},     {"s/x", 7},
        {"s/x", "1"},           {"sec/dup", QSize(5, 6)},
        {"s/fresh", "f"},       {"top", "v"},
        {"newsec/k", "a;b"},    {"General/k", "%gen"},
        {"GENERAL/k", "upper"}, {"sibling/name", "changed"},
    };
    int n = 0;
    for (const Shape &shape : all) {
        const IniDocument document(shape.bytes);
        const std::unique_ptr<QSettings> before(readByQSettings(dir, shape, n++));
        for (const auto &change : changes) {
            SCOPED_TRACE(std::string(shape.name) + ", " + change.first.toStdString());
            const QByteArray after = document.withValues({{change.first, change.second}});
            EXPECT_EQ(iniRewriteFault(shape.bytes, change.first, change.second, after).toStdString(), "");
            if (shape.bytes.isEmpty()) {
                EXPECT_EQ(after, iniText({{change.first, change.second}}));
            }
            const std::unique_ptr<QSettings> qsettings(readByQSettings(dir, {shape.name, after, shape.codec}, n++));
            EXPECT_EQ(iniValueText(qsettings->value(change.first)), iniValueText(change.second));
            for (const QString &key : before->allKeys()) {
                if (key != change.first) {
                    EXPECT_TRUE(qsettings->value(key) == before->value(key)) << key.toStdString();
                }
            }
        }
    }
}

// A long section name above many keys: what a reading holds grows with the
// file, not with the name's length times the number of keys (here 1 MiB
// for each of 2,048 keys), and a rewrite still finds the keys.
TEST(IniDocument, ALongSectionNameAboveManyKeysTakesNoMoreThanTheFile)
{
    const ChildRun run = runInChild([] { return QString(); },
                                    [] {
                                        const QByteArray name(512 * 1024, 's');
                                        QByteArray bytes = "[" + name + "]\n";
                                        for (int i = 0; i < 2048; ++i)
                                            bytes += "k" + QByteArray::number(i) + "=v\n";
                                        const qint64 before = residentKiB();
                                        const IniDocument document(bytes);
                                        const qint64 grownMiB = (residentKiB() - before) / 1024;
                                        if (before < 0 || grownMiB > 256)
                                            return QStringLiteral("the reading holds %1 MiB").arg(grownMiB);
                                        const QString key = QString::fromLatin1(name) + "/k2047";
                                        QByteArray expected = bytes;
                                        expected.replace("k2047=v", "k2047=w");
                                        return document.withValues({{key, "w"}}) == expected
                                                   ? QString()
                                                   : QStringLiteral("the rewrite changed more than k2047");
                                    },
                                    kChildTimeoutMs);
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}

// Names that Qt's string hash gives one value ("Aa" and "BB" hash alike, and
// so does every text of as many such blocks): a file of 4,096 such keys and
// 1,024 such sections is read, and each key found, as for any other names.
// The work this takes is measured by bench_settings_ini (BM_ReadingTime,
// colliding_keys and colliding_sections): it grows with the file as
// QSettings' own reading does, not with each pair of names.
TEST(IniDocument, NamesOfOneHashAreReadAndFound)
{
    const auto colliding = [](int blocks) {
        QList<QByteArray> texts;
        for (int n = 0; n < (1 << blocks); ++n) {
            QByteArray text;
            for (int b = 0; b < blocks; ++b)
                text += (n >> b) & 1 ? "BB" : "Aa";
            texts.append(text);
        }
        return texts;
    };
    const QList<QByteArray> keys = colliding(12);
    const QList<QByteArray> sections = colliding(10);
    ASSERT_EQ(qHash(QString::fromLatin1(keys.first())), qHash(QString::fromLatin1(keys.last())));
    ASSERT_EQ(qHash(QString::fromLatin1(sections.first() + "/")), qHash(QString::fromLatin1(sections.last() + "/")));
    QByteArray bytes;
    for (int i = 0; i < keys.size(); ++i)
        bytes += keys.at(i) + "=" + QByteArray::number(i) + "\n";
    for (const QByteArray &section : sections)
        bytes += "[" + section + "]\nk=" + section + "\n";

    const IniDocument document(bytes);
    int wrong = 0;
    for (int i = 0; i < keys.size(); ++i)
        wrong += document.value(QString::fromLatin1(keys.at(i))).toString() != QString::number(i);
    for (const QByteArray &section : sections)
        wrong += document.value(QString::fromLatin1(section + "/k")).toString() != QString::fromLatin1(section);
    EXPECT_EQ(wrong, 0);
}
