/*
 * Registers the compiled-in resource bundle and unregisters it again, with a file-local flag so
 * that repeated or unmatched calls of either function do nothing.
 */
#include "resources/lumora_resources.h"

#include <QtGlobal>

namespace {
bool registered = false;
}

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerBundle()
{
    Q_INIT_RESOURCE(lumora);
}
static void unregisterBundle()
{
    Q_CLEANUP_RESOURCE(lumora);
}

void initLumoraResources()
{
    if (registered)
        return;
    registerBundle();
    registered = true;
}

void cleanupLumoraResources()
{
    if (!registered)
        return;
    unregisterBundle();
    registered = false;
}
