#include "app/manual.h"

#include "app/platform/bundle_paths.h"
#include "app/platform/open_document.h"

QString userManualPath()
{
    return bundleBaseFolder() + QStringLiteral("Vantor_User_Manual_002692_v1_1.pdf");
}

void openUserManual()
{
    openDocument(userManualPath());
}
