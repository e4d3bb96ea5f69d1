#pragma once

#include <QString>

// The framework's validation messages that the template tests expect word for word.
namespace TemplateValidationTexts {
inline const QString SNotEmpty = QStringLiteral("O preenchimento deste campo é obrigatório.");
inline const QString SKeyNotFound = QStringLiteral("O código informado não foi cadastrado.");
inline const QString SInvalidDateRange =
    QStringLiteral("A data final de uma faixa precisa ser maior ou igual a data inicial.");
} // namespace TemplateValidationTexts
