#include "shell/users/userforms.h"

#include "shell/main/formregistry.h"
#include "shell/users/man_usuarios.h"

void RegisterUserForms(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TManUsuarios"),
                      [](QWidget *owner) -> TNForm * { return new TManUsuarios(owner); });
}
