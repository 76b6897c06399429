// A program of the family as its siblings are written: it keeps its settings
// through QSettings alone, in the native format for the user, the store of
// the organisation "KorvelLabs" and the application "Vantor".
//   qsettings_sibling get KEY        prints the key's value and a line break
//   qsettings_sibling set KEY VALUE  sets the key and writes the store
// Exits 0 when the store could be read (and written), else 1.
#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KorvelLabs"),
                    QStringLiteral("Vantor"));
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("get")) {
        std::printf("%s\n", store.value(arguments.at(2)).toString().toUtf8().constData());
    } else if (arguments.size() == 4 && arguments.at(1) == QLatin1String("set")) {
        store.setValue(arguments.at(2), arguments.at(3));
        store.sync();
    } else {
        std::fprintf(stderr, "usage: %s get KEY | set KEY VALUE\n", argv[0]);
        return 2;
    }
    return store.status() == QSettings::NoError ? 0 : 1;
}
