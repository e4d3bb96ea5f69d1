#include "sap_service/logarquivo.h"
#include "sap_service/passos.h"
#include "sap_service/serviceversion.h"
#include "sap_service/srvinterfacesap.h"
#include "sap_service/uutils.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char kUso[] =
    "Uso: ZemoraInterfaceSAP [INSTALL [USER=conta] | UNINSTALL] [SILENT]\n"
    "     ZemoraInterfaceSAP --version | --help\n"
    "\n"
    "Sem argumentos roda o serviço em primeiro plano até SIGTERM/SIGINT, lendo\n"
    "ParametrosSistema.ini da pasta do executável.\n"
    "  INSTALL    grava a unidade systemd srvInterfaceSAP_<NomeServico>.service; o serviço\n"
    "             roda como o dono da pasta do executável (root só com USER=root)\n"
    "  USER=conta com INSTALL: a conta do serviço\n"
    "  UNINSTALL  remove a unidade\n"
    "  SILENT     sem mensagens\n"
    "  --version  mostra a versão\n"
    "  --help     mostra este texto\n";

// A switch of the service framework: its name after an optional "-" or "/", any case.
bool ehChave(const char *a, const char *chave)
{
    if (*a == '-' || *a == '/')
        ++a;
    return qstricmp(a, chave) == 0;
}

// The value of "USER=conta" (optional "-" or "/" before it), or null.
const char *valorConta(const char *a)
{
    if (*a == '-' || *a == '/')
        ++a;
    return qstrnicmp(a, "USER=", 5) == 0 ? a + 5 : nullptr;
}

struct Argumentos
{
    bool instalar = false, desinstalar = false, silencioso = false, versao = false, ajuda = false,
         invalido = false;
    QString conta;
};

Argumentos lerArgumentos(int argc, char **argv)
{
    Argumentos r;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (qstrcmp(a, "--version") == 0)
            r.versao = true;
        else if (qstrcmp(a, "--help") == 0)
            r.ajuda = true;
        else if (ehChave(a, "INSTALL"))
            r.instalar = true;
        else if (ehChave(a, "UNINSTALL"))
            r.desinstalar = true;
        else if (ehChave(a, "SILENT"))
            r.silencioso = true;
        else if (const char *conta = valorConta(a); conta && *conta)
            r.conta = QString::fromLocal8Bit(conta);
        else
            r.invalido = true;
    }
    if (!r.conta.isEmpty() && !r.instalar)
        r.invalido = true;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const Argumentos args = lerArgumentos(argc, argv);
    const bool servico =
        !args.invalido && !args.ajuda && !args.versao && !args.instalar && !args.desinstalar;
    if (servico) {
        // Every thread inherits the blocked signals; the service thread takes them with sigwait.
        // INSTALL, UNINSTALL and the rest keep the default: SIGINT and SIGTERM end them.
        sigset_t sinais;
        sigemptyset(&sinais);
        sigaddset(&sinais, SIGTERM);
        sigaddset(&sinais, SIGINT);
        pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    }
    // Without TZ the C library reads /etc/localtime again for every local time conversion (a
    // dozen per copied sale); named once here, before any thread starts, it is read once.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");

    QCoreApplication app(argc, argv);
    if (args.invalido) {
        std::fputs(kUso, stderr);
        return 2;
    }
    if (args.ajuda) {
        std::fputs(kUso, stdout);
        return 0;
    }
    if (args.versao) {
        QTextStream(stdout) << "ZemoraInterfaceSAP " << serviceFileVersion() << '\n';
        return 0;
    }
    const QString pasta = pastaExecutavel();

    const bool silencioso = args.silencioso;
    if (args.instalar || args.desinstalar) {
        const QString unidades =
            qEnvironmentVariable("ZEMORA_SAP_UNIT_DIR", QStringLiteral("/etc/systemd/system"));
        try {
            const QString texto =
                args.instalar
                    ? TsrvInterfaceSAP::instalar(pasta, QCoreApplication::applicationFilePath(),
                                                 unidades, args.conta)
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
