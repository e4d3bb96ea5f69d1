/*
 * Gives the registry one factory for each form of the users area, keyed by a text, so that a form
 * can be built from its name and an owner widget.
 */
#include "shell/users/userforms.h"

#include "shell/main/formregistry.h"
#include "shell/users/man_acesso_usuario_light.h"
#include "shell/users/man_usuarios.h"
#include "shell/users/man_usuarios_senha.h"
#include "shell/users/rel_cnf_usuario.h"

// Nothing ties a key to its class at compile time; when a class is renamed, its text must be
// changed by hand.
void RegisterUserForms(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TManUsuarios"),
                      [](QWidget *owner) -> TNForm * { return new TManUsuarios(owner); });
    registry.Register(QStringLiteral("TManAcessoUsuarioLight"),
                      [](QWidget *owner) -> TNForm * { return new TManAcessoUsuarioLight(owner); });
    registry.Register(QStringLiteral("TRelCnfUsuarios"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfUsuarios(owner); });
    registry.Register(QStringLiteral("TManUsuariosSenha"),
                      [](QWidget *owner) -> TNForm * { return new TManUsuariosSenha(owner); });
}
