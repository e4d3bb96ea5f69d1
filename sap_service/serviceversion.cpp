#include "serviceversion.h"

#include <QString>

QString serviceVersion()
{
    return QStringLiteral(ZEMORA_VERSION);
}
