// The names a folder of a database holds, read whole or not at all: a
// listing that fails part way (a disk or a network share failing for a
// moment) is told apart from an empty folder, so that nothing is judged
// from it.
#pragma once

#include <QString>
#include <QStringList>

namespace dblisting {

// Every name in `folder` but "." and "..", each as the folder spells it, in
// the folder's order, into `names`. False with `error` the system's error
// number when the folder cannot be opened or read to its end; `names` is
// then empty.
bool namesIn(const QString &folder, QStringList &names, int &error);

} // namespace dblisting
