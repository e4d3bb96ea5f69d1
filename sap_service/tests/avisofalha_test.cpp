#include "sap_service/avisofalha.h"

#include <functional>

#include <gtest/gtest.h>

// Which events of a connection's outages are logged: its start (a failure of a new kind, or a
// loss the caller logged itself) and its end, never the failures in between.
TEST(AvisosFalha, AnOutageIsLoggedOnceWhenItStartsAndOnceWhenItEnds)
{
    struct Caso
    {
        const char *nome;
        std::function<bool(TAvisosFalha &)> passo;
        bool logado;
    };
    const QString chave = QStringLiteral("1021");
    const auto falha = [chave](const char *tipo) {
        return
            [chave, tipo](TAvisosFalha &a) { return a.comecou(chave, QString::fromLatin1(tipo)); };
    };
    const auto perda = [chave](TAvisosFalha &a) { return a.perdeu(chave); };
    const auto volta = [chave](TAvisosFalha &a) { return a.terminou(chave); };
    const Caso casos[] = {
        {"a failure starts an outage", falha("sonda"), true},
        {"the same failure again", falha("sonda"), false},
        {"a failure of another kind", falha("abertura"), true},
        {"a loss during the outage", perda, false},
        {"back", volta, true},
        {"back again", volta, false},
        {"a loss its finder logged", perda, true},
        {"a failure that prolongs the loss", falha("sonda"), false},
        {"the same failure, still", falha("sonda"), false},
        {"back after the loss", volta, true},
        {"a loss, then back at once", perda, true},
        {"back at once", volta, true},
    };
    TAvisosFalha avisos;
    for (const Caso &c : casos)
        EXPECT_EQ(c.passo(avisos), c.logado) << c.nome;
    // Keys are apart.
    EXPECT_TRUE(avisos.perdeu(QStringLiteral("1030")));
    EXPECT_FALSE(avisos.terminou(chave));
}
