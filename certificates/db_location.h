// Where a certificate database lies for a folder that a user, a task or the
// last job names, and whether that folder can serve as one: the one rule for
// every way the job comes to a database folder.
#pragma once

#include <QString>

namespace dblocation {

// The folder that holds the database folder "DB": `folder` itself, or its
// parent when it ends in "/DB" (it names the database folder then).
QString locationOf(const QString &folder);
// The index file of the database that `folder` names.
QString indexPathOf(const QString &folder);

enum class Verdict {
    Usable,     // the folder holds a certificate database (its index file)
    Missing,    // there is no folder there
    NoDatabase, // a folder without a certificate database
};

// Whether the job can open a certificate database at `folder` (an empty
// path is missing).
Verdict judge(const QString &folder);

// How a message tells a folder of that verdict: "cannot be found", "holds no
// certificate database"; empty for a usable one.
QString told(Verdict verdict);

} // namespace dblocation
