#pragma once

class QString;

QString serviceVersion();
// The executable's file version as "%d.%d.%d.%d" (major, minor, patch, tweak).
QString serviceFileVersion();
