// A settings file as a sibling program of the family leaves it: written by
// QSettings' own writer with its text codec set to UTF-8 (texts outside
// ASCII and the bytes of a date-time as UTF-8, not escaped), holding a value
// of the sibling's own type, and then edited by hand (a comment, a key in raw
// UTF-8). A program that rewrites such a file must keep these lines as they
// are.
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QSettings>
#include <QString>
#include <QTextCodec>
#include <QTimeZone>

// A type of the sibling's own, which this program does not know.
struct SiblingMark {
    qint32 x = 0;
    qint32 y = 0;
};
Q_DECLARE_METATYPE(SiblingMark)

inline bool operator==(const SiblingMark &a, const SiblingMark &b)
{
    return a.x == b.x && a.y == b.y;
}

// Makes the sibling's type known to QSettings here, as the sibling does.
inline void registerSiblingMark()
{
    static const bool done = [] {
        qRegisterMetaTypeStreamOperators<SiblingMark>("SiblingMark");
        QMetaType::registerEqualsComparator<SiblingMark>();
        return true;
    }();
    (void)done;
}

inline QDataStream &operator<<(QDataStream &out, const SiblingMark &mark)
{
    return out << mark.x << mark.y;
}

inline QDataStream &operator>>(QDataStream &in, SiblingMark &mark)
{
    return in >> mark.x >> mark.y;
}

// The sibling's values, by key within its group.
struct SiblingValues {
    QString name = QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac");
    QDateTime when = QDateTime(QDate(2024, 5, 17), QTime(9, 30, 15), QTimeZone("Europe/Paris"));
    SiblingMark mark{-200, 1000000};
};

// The lines a user adds to the file by hand.
inline QByteArray siblingHandLines()
{
    return "; kept by hand: caf\xc3\xa9\ngr\xc3\xb6\xc3\x9f"
           "e=1\n";
}

// Writes the sibling's keys under `group` into the settings file at `path`
// (which may hold keys already; the sibling rewrites them in its own
// spelling), then appends the hand-made lines. Returns the lines of the
// sibling's group, which a rewrite by this program must keep byte for byte.
inline QList<QByteArray> writeSiblingSettings(const QString &path, const QString &group)
{
    registerSiblingMark();
    const SiblingValues values;
    {
        QSettings sibling(path, QSettings::IniFormat);
        sibling.setIniCodec("UTF-8");
        sibling.beginGroup(group);
        sibling.setValue("name", values.name);
        sibling.setValue("when", values.when);
        sibling.setValue("mark", QVariant::fromValue(values.mark));
        sibling.endGroup();
    }
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(siblingHandLines());
    file.close();
    QList<QByteArray> kept;
    if (!file.open(QIODevice::ReadOnly))
        return kept;
    bool inGroup = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith('['))
            inGroup = line == '[' + group.toUtf8() + ']';
        else if (inGroup && !line.isEmpty())
            kept.append(line);
    }
    return kept;
}

// True when QSettings, reading the file at `path` as the sibling does,
// finds the sibling's values under `group`.
inline bool holdsSiblingValues(const QString &path, const QString &group)
{
    registerSiblingMark();
    const SiblingValues values;
    QSettings sibling(path, QSettings::IniFormat);
    sibling.setIniCodec("UTF-8");
    sibling.beginGroup(group);
    return sibling.value("name").toString() == values.name && sibling.value("when").toDateTime() == values.when
           && sibling.value("mark").value<SiblingMark>() == values.mark
           // QSettings reads a key's bytes one for one, whatever the codec.
           && sibling.value(QString::fromLatin1("gr\xc3\xb6\xc3\x9f"
                                                "e"))
                      .toString()
                  == QLatin1String("1");
}
