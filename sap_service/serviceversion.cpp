/*
 * Turns the compile-time ZEMORA_VERSION macros into version strings.
 */
#include "sap_service/serviceversion.h"

#include <QString>

QString serviceVersion()
{
    return QStringLiteral(ZEMORA_VERSION);
}

QString serviceFileVersion()
{
    return QString::asprintf("%d.%d.%d.%d", ZEMORA_VERSION_MAJOR, ZEMORA_VERSION_MINOR,
                             ZEMORA_VERSION_PATCH, ZEMORA_VERSION_TWEAK);
}
