#include "sap_service/logarquivo.h"
#include "sap_service/passos.h"
#include "sap_service/srvinterfacesap.h"
#include "sap_service/uutils.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

bool temChave(int argc, char **argv, const char *chave)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (*a == '-' || *a == '/')
            ++a;
        if (qstricmp(a, chave) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Every thread inherits the blocked signals; the service thread takes them with sigwait.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    // Without TZ the C library reads /etc/localtime again for every local time conversion (a
    // dozen per copied sale); named once here, before any thread starts, it is read once.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");

    QCoreApplication app(argc, argv);
    const QString pasta = pastaExecutavel();

    const bool silencioso = temChave(argc, argv, "SILENT");
    if (temChave(argc, argv, "INSTALL") || temChave(argc, argv, "UNINSTALL")) {
        const QString unidades =
            qEnvironmentVariable("ZEMORA_SAP_UNIT_DIR", QStringLiteral("/etc/systemd/system"));
        try {
            const QString texto =
                temChave(argc, argv, "INSTALL")
                    ? TsrvInterfaceSAP::instalar(pasta, QCoreApplication::applicationFilePath(),
                                                 unidades)
                    : TsrvInterfaceSAP::desinstalar(pasta, unidades);
            if (!silencioso)
                QTextStream(stdout) << texto << '\n';
            return 0;
        } catch (const EServico &e) {
            if (!silencioso)
                QTextStream(stderr) << e.mensagem() << '\n';
            return 1;
        }
    }

    auto opcoes = TsrvInterfaceSAP::opcoesPadrao();
    opcoes.pasta = pasta;
    opcoes.passos = passosServico();
    int rc = 0;
    bool abandonou = false;
    {
        TsrvInterfaceSAP servico(opcoes);
        rc = servico.ServiceExecute();
        abandonou = TdtmSistema::existemAbandonadas();
    }
    if (abandonou) {
        // A worker still hangs in a call: leave without running static destructors under it.
        std::fflush(nullptr);
        _exit(rc);
    }
    return rc;
}
