#pragma once

class QString;

QString serviceVersion();
