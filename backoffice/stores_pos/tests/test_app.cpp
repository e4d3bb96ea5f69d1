#include "ui/forms/exceptionboundary.h"

#include <QString>

#include <ostream>

// The stores_pos tests run under the program's application class (its exception boundary).
QApplication *createTestApplication(int &argc, char **argv)
{
    return new ZemoraApplication(argc, argv);
}

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
