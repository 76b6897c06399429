#pragma once

#include <QString>

// Reaching the other programs of the family, and exporting the certificate
// chains the program carries. Executables come from the settings record;
// they are started with argument lists, never through a shell.

// Hands the main program the "-task" message, or starts it with "-task".
bool launchLumoraTask();
// True when a running program under the single-instance id acknowledges an
// empty message.
bool isInstanceAnswering(const QString &id);
// Hands the scheduler an empty message, or starts it (with "-init" when
// `init` is set).
bool launchLumoraSchedule(bool init);
// Starts the inspection program.
bool launchSolvane();

// Asks for a folder and copies the three certificate chain files there.
// False when the user declines or a chain file is missing.
bool exportCertificates();
// Copies one chain file (a name beginning with "/") into the destination
// folder, from the source folder or, when it is empty, from the compiled-in
// ":/certs"; asks before replacing an existing file.
void copyCertificateFile(const QString &destinationFolder, const QString &fileName, const QString &sourceFolder);
