/*
 * Fills the form registry with one creator for each commercial form, keyed by the form's class
 * name as text. Registering builds no form: a creator runs its `new` only when it is called with
 * an owner, which it passes to the form's constructor. The creators capture nothing, so they stay
 * valid after the registering call has returned. Each header included here supplies the complete
 * class that `new` and the conversion to TNForm need.
 */
#include "commercial/commercial.h"

#include "commercial/man_associa_cliente_vendedor.h"
#include "commercial/man_associa_mercadoria_beneficio_fiscal.h"
#include "commercial/man_associacao_fornecedor_promocao_dotz.h"
#include "commercial/man_beneficio_fiscal.h"
#include "commercial/man_campanha_desconto.h"
#include "commercial/man_clientes_varejo.h"
#include "commercial/man_condicao_venda.h"
#include "commercial/man_condicao_venda_clientes.h"
#include "commercial/man_edi_exportacao_dotz.h"
#include "commercial/man_edi_exportacao_esphera.h"
#include "commercial/man_fabricante.h"
#include "commercial/man_fornecedor.h"
#include "commercial/man_frete_pdv.h"
#include "commercial/man_grupos_mercadoria.h"
#include "commercial/man_mercadoria_imagem.h"
#include "commercial/man_periodo_venda.h"
#include "commercial/man_promocao.h"
#include "commercial/man_promocao_dotz.h"
#include "commercial/man_promocao_replicada.h"
#include "commercial/man_promocao_unidade.h"
#include "commercial/man_promocao_venda_casada.h"
#include "commercial/man_promocao_venda_cascata.h"
#include "commercial/man_transportadores.h"
#include "commercial/rel_cnf_cliente.h"
#include "commercial/rel_cnf_cond_venda.h"
#include "commercial/rel_cnf_fornecedor.h"
#include "commercial/rel_cnf_periodo_venda.h"
#include "commercial/rel_cnf_promocao_dotz.h"
#include "commercial/rel_cnf_promocoes.h"
#include "shell/main/formregistry.h"

// A new form needs its header above and an entry here. The compiler checks the class inside the
// lambda but not the text of the key, so a misspelt key still builds and the form is then not
// found under its real name. The keys are all distinct, so no entry replaces another and their
// order carries no meaning.
void RegisterCommercialForms(TFormRegistry &registry)
{
    // The stated return type gives every creator the same signature; without it each lambda would
    // return a pointer to its own class. This key is also the beginning of the next one, so the
    // two differ only when compared whole.
    registry.Register(QStringLiteral("TManCondicaoVenda"),
                      [](QWidget *owner) -> TNForm * { return new TManCondicaoVenda(owner); });
    // TManAssExluiCondicoesVenda looks for this class as its parent window and takes the unit and
    // the condition filter from it. That dialog has no entry of its own here.
    registry.Register(QStringLiteral("TManCondicaoVendaClientes"), [](QWidget *owner) -> TNForm * {
        return new TManCondicaoVendaClientes(owner);
    });
    registry.Register(
        QStringLiteral("TManAssociaMercadoriaBeneficioFiscal"),
        [](QWidget *owner) -> TNForm * { return new TManAssociaMercadoriaBeneficioFiscal(owner); });
    registry.Register(
        QStringLiteral("TManAssociacaoFornecedorPromocaoDOTZ"),
        [](QWidget *owner) -> TNForm * { return new TManAssociacaoFornecedorPromocaoDOTZ(owner); });
    // Key and class are both spelt "Fical", unlike the header's "fiscal"; whoever asks for the
    // form must use the key's spelling.
    registry.Register(QStringLiteral("TManBeneficioFical"),
                      [](QWidget *owner) -> TNForm * { return new TManBeneficioFical(owner); });
    registry.Register(QStringLiteral("TManCampanhaDesconto"),
                      [](QWidget *owner) -> TNForm * { return new TManCampanhaDesconto(owner); });
    registry.Register(QStringLiteral("TManEdiExportacaoDotz"),
                      [](QWidget *owner) -> TNForm * { return new TManEdiExportacaoDotz(owner); });
    registry.Register(QStringLiteral("TManEdiExportacaoEsphera"), [](QWidget *owner) -> TNForm * {
        return new TManEdiExportacaoEsphera(owner);
    });
    registry.Register(QStringLiteral("TManFabricante"),
                      [](QWidget *owner) -> TNForm * { return new TManFabricante(owner); });
    registry.Register(QStringLiteral("TManFornecedor"),
                      [](QWidget *owner) -> TNForm * { return new TManFornecedor(owner); });
    registry.Register(QStringLiteral("TManGruposMercadoria"),
                      [](QWidget *owner) -> TNForm * { return new TManGruposMercadoria(owner); });
    registry.Register(QStringLiteral("TManMercadoriaImagem"),
                      [](QWidget *owner) -> TNForm * { return new TManMercadoriaImagem(owner); });
    registry.Register(QStringLiteral("TRelCnfPeriodoVenda"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfPeriodoVenda(owner); });
    registry.Register(QStringLiteral("TRelCnfPromocaoDotz"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfPromocaoDotz(owner); });
    registry.Register(QStringLiteral("TManPeriodoVenda"),
                      [](QWidget *owner) -> TNForm * { return new TManPeriodoVenda(owner); });
    // DOTZ is in capitals in this key, but written "Dotz" in TRelCnfPromocaoDotz and
    // TManEdiExportacaoDotz. Copy the key exactly.
    registry.Register(QStringLiteral("TManPromocaoDOTZ"),
                      [](QWidget *owner) -> TNForm * { return new TManPromocaoDOTZ(owner); });
    registry.Register(QStringLiteral("TManFretePDV"),
                      [](QWidget *owner) -> TNForm * { return new TManFretePDV(owner); });
    registry.Register(QStringLiteral("TManPromocao"),
                      [](QWidget *owner) -> TNForm * { return new TManPromocao(owner); });
    registry.Register(QStringLiteral("TManPromocaoReplicada"),
                      [](QWidget *owner) -> TNForm * { return new TManPromocaoReplicada(owner); });
    registry.Register(QStringLiteral("TManPromocaoUnidade"),
                      [](QWidget *owner) -> TNForm * { return new TManPromocaoUnidade(owner); });
    // The key follows the class name, "ProVenda", and not the header name, "promocao_venda"; the
    // next entry does the same.
    registry.Register(QStringLiteral("TManProVendaCasada"),
                      [](QWidget *owner) -> TNForm * { return new TManProVendaCasada(owner); });
    registry.Register(QStringLiteral("TManProVendaCascata"),
                      [](QWidget *owner) -> TNForm * { return new TManProVendaCascata(owner); });
    registry.Register(QStringLiteral("TManTransportadores"),
                      [](QWidget *owner) -> TNForm * { return new TManTransportadores(owner); });
    registry.Register(QStringLiteral("TRelCnfCliente"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfCliente(owner); });
    registry.Register(QStringLiteral("TRelCnfCondVenda"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfCondVenda(owner); });
    // The start-up test opens the form by this text and expects an object of this class, so key
    // and class have to change together with it.
    registry.Register(QStringLiteral("TRelCnfFornecedor"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfFornecedor(owner); });
    registry.Register(QStringLiteral("TManAssociaClienteVendedor"), [](QWidget *owner) -> TNForm * {
        return new TManAssociaClienteVendedor(owner);
    });
    registry.Register(QStringLiteral("TManClientesVarejo"),
                      [](QWidget *owner) -> TNForm * { return new TManClientesVarejo(owner); });
    registry.Register(QStringLiteral("TRelCnfPromocoes"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfPromocoes(owner); });
}
