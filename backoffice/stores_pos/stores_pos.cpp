/*
 * Binds form names to factories, so that code holding only a class name as text can open one of
 * these forms without knowing its type. Each entry pairs the name with a small function that
 * builds that class for a given owner and hands it back as a TNForm. The single function below
 * fills the registry passed to it and keeps no state of its own. The form headers are included
 * because building an object and converting it to its base both need the full class, not a forward
 * declaration.
 */
#include "stores_pos/stores_pos.h"

#include "shell/main/formregistry.h"
#include "stores_pos/man_caixas.h"
#include "stores_pos/man_cartao_credito.h"
#include "stores_pos/man_carteira_digital.h"
#include "stores_pos/man_cidades_cep.h"
#include "stores_pos/man_comando_sql.h"
#include "stores_pos/man_configuracao_parcelas_sorocred.h"
#include "stores_pos/man_configuracao_self.h"
#include "stores_pos/man_difusao_pdv.h"
#include "stores_pos/man_estab_tef_oper_rede.h"
#include "stores_pos/man_forma_mkt.h"
#include "stores_pos/man_grupo_unidades.h"
#include "stores_pos/man_loja_sap.h"
#include "stores_pos/man_maquineta_pos.h"
#include "stores_pos/man_monitoracao_integracao_pos_controle.h"
#include "stores_pos/man_motivo_operacoes.h"
#include "stores_pos/man_operadora_cartao.h"
#include "stores_pos/man_operadora_cartao_unidade.h"
#include "stores_pos/man_param_serv_pdv_update.h"
#include "stores_pos/man_parcelamento_cartoes.h"
#include "stores_pos/man_pdv_utilits_files.h"
#include "stores_pos/man_permissao_operadora.h"
#include "stores_pos/man_pos_controle_login.h"
#include "stores_pos/man_pos_controle_produto_grupo.h"
#include "stores_pos/man_pos_controle_produto_tipo.h"
#include "stores_pos/man_pos_controle_unidade_tipo.h"
#include "stores_pos/man_rede_cartao.h"
#include "stores_pos/man_roteamento_bandeira_operadora.h"
#include "stores_pos/man_unidade.h"
#include "stores_pos/man_versao_pdv.h"
#include "stores_pos/mov_execucao_sql.h"
#include "stores_pos/par_faturamento_atacado.h"
#include "stores_pos/rel_cnf_cartao_credito.h"
#include "stores_pos/rel_cnf_pos_controle_produto_grupo.h"
#include "stores_pos/rel_cnf_pos_controle_produto_tipo.h"
#include "stores_pos/rel_cnf_pos_controle_unidade_tipo.h"
#include "stores_pos/rel_integracao_pdv.h"

// Run this before one of these names is looked up. Nothing is built here: each lambda holds a
// `new` that runs when the lambda is called, so every call of a factory gives a separate form. The
// lambdas capture nothing, so they stay valid after this function returns. The return type is
// spelled out as TNForm * because a deduced one would be the concrete class and differ from entry
// to entry. To add a form, include its header and add one entry whose text and class agree.
void RegisterStoresPosForms(TFormRegistry &registry)
{
    // Store registers.
    registry.Register(QStringLiteral("TManLojaSap"),
                      [](QWidget *owner) -> TNForm * { return new TManLojaSap(owner); });
    // The class name stands twice in an entry, once as text and once after `new`, and the compiler
    // does not compare them. A copied entry with only one of the two changed still builds, but
    // opens the wrong form under that name.
    registry.Register(QStringLiteral("TManCidadesCep"),
                      [](QWidget *owner) -> TNForm * { return new TManCidadesCep(owner); });
    registry.Register(QStringLiteral("TManGrupoUnidades"),
                      [](QWidget *owner) -> TNForm * { return new TManGrupoUnidades(owner); });
    registry.Register(QStringLiteral("TManUnidade"),
                      [](QWidget *owner) -> TNForm * { return new TManUnidade(owner); });
    // The text follows the spelling of the class, capitals included: PDV here, but Pdv in
    // TManDifusaoPdv and TManParamServPdvUpdate. Copy the name from the class rather than from a
    // similar entry.
    registry.Register(QStringLiteral("TManVersaoPDV"),
                      [](QWidget *owner) -> TNForm * { return new TManVersaoPDV(owner); });
    registry.Register(QStringLiteral("TManCaixas"),
                      [](QWidget *owner) -> TNForm * { return new TManCaixas(owner); });
    registry.Register(QStringLiteral("TManMotivoOperacoes"),
                      [](QWidget *owner) -> TNForm * { return new TManMotivoOperacoes(owner); });
    // The grid refusal test opens this form by the same text, through openRegistered, so a change
    // of the name has to be made there too.
    registry.Register(QStringLiteral("TManPermissaoOperadora"),
                      [](QWidget *owner) -> TNForm * { return new TManPermissaoOperadora(owner); });
    registry.Register(QStringLiteral("TParFaturamentoAtacado"),
                      [](QWidget *owner) -> TNForm * { return new TParFaturamentoAtacado(owner); });
    // Card networks, terminals, operators and cards.
    registry.Register(QStringLiteral("TManOperadoraCartao"),
                      [](QWidget *owner) -> TNForm * { return new TManOperadoraCartao(owner); });
    // This name begins with the whole of the previous one, TManOperadoraCartao, yet the two are
    // separate entries for separate classes. Losing the suffix in the text would leave two entries
    // with the same name.
    registry.Register(QStringLiteral("TManOperadoraCartaoUnidade"), [](QWidget *owner) -> TNForm * {
        return new TManOperadoraCartaoUnidade(owner);
    });
    // The network-key window, TManRedeUnidade, has no entry of its own here. It is reached from
    // this form, through its BtnChaveMfe button.
    registry.Register(QStringLiteral("TManRedeCartao"),
                      [](QWidget *owner) -> TNForm * { return new TManRedeCartao(owner); });
    registry.Register(QStringLiteral("TManCartaoCredito"),
                      [](QWidget *owner) -> TNForm * { return new TManCartaoCredito(owner); });
    registry.Register(QStringLiteral("TManMaquinetaPos"),
                      [](QWidget *owner) -> TNForm * { return new TManMaquinetaPos(owner); });
    // A report is registered just like a maintenance form: the class has to derive from TNForm and
    // accept an owner, and nothing in the entry marks it as a report.
    registry.Register(QStringLiteral("TRelCnfCartaoCredito"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfCartaoCredito(owner); });
    // PDV files, diffusion, database-update release and self-checkout.
    registry.Register(QStringLiteral("TManPdvUtilitsFiles"),
                      [](QWidget *owner) -> TNForm * { return new TManPdvUtilitsFiles(owner); });
    registry.Register(QStringLiteral("TManDifusaoPdv"),
                      [](QWidget *owner) -> TNForm * { return new TManDifusaoPdv(owner); });
    registry.Register(QStringLiteral("TManParamServPdvUpdate"),
                      [](QWidget *owner) -> TNForm * { return new TManParamServPdvUpdate(owner); });
    registry.Register(QStringLiteral("TManConfiguracaoSelf"),
                      [](QWidget *owner) -> TNForm * { return new TManConfiguracaoSelf(owner); });
    // PDV network map.
    registry.Register(QStringLiteral("TRelIntPDV"),
                      [](QWidget *owner) -> TNForm * { return new TRelIntPDV(owner); });
    // Card routing, TEF establishments, instalment plans, marketplace forms and wallets.
    registry.Register(QStringLiteral("TManFatRoteamentoBandeiras"), [](QWidget *owner) -> TNForm * {
        return new TManFatRoteamentoBandeiras(owner);
    });
    // Class and header names do not always match: no header included above has "fat" right after
    // its "man_" prefix, although this class and the one before it have Fat in their names. Search
    // for the class, not for a file of the same name.
    registry.Register(QStringLiteral("TManFatParcelamentoCartoes"), [](QWidget *owner) -> TNForm * {
        return new TManFatParcelamentoCartoes(owner);
    });
    registry.Register(QStringLiteral("TManFormaMKT"),
                      [](QWidget *owner) -> TNForm * { return new TManFormaMKT(owner); });
    registry.Register(
        QStringLiteral("TManCadTEFOperadoraXAutorizadora"),
        [](QWidget *owner) -> TNForm * { return new TManCadTEFOperadoraXAutorizadora(owner); });
    registry.Register(QStringLiteral("TManCarteiraDigital"),
                      [](QWidget *owner) -> TNForm * { return new TManCarteiraDigital(owner); });
    registry.Register(
        QStringLiteral("TManConfiguracaoParcelasSorocred"),
        [](QWidget *owner) -> TNForm * { return new TManConfiguracaoParcelasSorocred(owner); });
    // SQL command tool and its stored commands.
    registry.Register(QStringLiteral("TManComandoSQL"),
                      [](QWidget *owner) -> TNForm * { return new TManComandoSQL(owner); });
    registry.Register(QStringLiteral("TMovExecucaoSQL"),
                      [](QWidget *owner) -> TNForm * { return new TMovExecucaoSQL(owner); });
    // POS CONTROLE.
    registry.Register(
        QStringLiteral("TManMonitoracaoIntegracaoPosControle"),
        [](QWidget *owner) -> TNForm * { return new TManMonitoracaoIntegracaoPosControle(owner); });
    registry.Register(QStringLiteral("TManPosControleLogin"),
                      [](QWidget *owner) -> TNForm * { return new TManPosControleLogin(owner); });
    registry.Register(
        QStringLiteral("TManPosControleProdutoGrupo"),
        [](QWidget *owner) -> TNForm * { return new TManPosControleProdutoGrupo(owner); });
    registry.Register(QStringLiteral("TManPosControleProdutoTipo"), [](QWidget *owner) -> TNForm * {
        return new TManPosControleProdutoTipo(owner);
    });
    registry.Register(QStringLiteral("TManPosControleUnidadeTipo"), [](QWidget *owner) -> TNForm * {
        return new TManPosControleUnidadeTipo(owner);
    });
    // The three reports from here on end like the three maintenance forms just above, so the
    // prefix alone separates the names: TManPosControleProdutoGrupo opens the register and
    // TRelCnfPosControleProdutoGrupo the report. Keep the prefix the same in the text and in the
    // class.
    registry.Register(
        QStringLiteral("TRelCnfPosControleProdutoGrupo"),
        [](QWidget *owner) -> TNForm * { return new TRelCnfPosControleProdutoGrupo(owner); });
    registry.Register(
        QStringLiteral("TRelCnfPosControleProdutoTipo"),
        [](QWidget *owner) -> TNForm * { return new TRelCnfPosControleProdutoTipo(owner); });
    registry.Register(
        QStringLiteral("TRelCnfPosControleUnidadeTipo"),
        [](QWidget *owner) -> TNForm * { return new TRelCnfPosControleUnidadeTipo(owner); });
}
