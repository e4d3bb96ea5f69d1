/*
 * Keeps one factory per class name, moving the callable into the hash.
 */
#include "shell/main/formregistry.h"

void TFormRegistry::Register(const QString &className, TFactory factory)
{
    FFactories.insert(className, std::move(factory));
}
