#include "serviceversion.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "ZemoraInterfaceSAP " << serviceVersion() << '\n';
    return 0;
}
