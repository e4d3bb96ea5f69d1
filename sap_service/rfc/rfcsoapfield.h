#pragma once

#include "sap_service/uutils.h"

#include <QString>

#include <optional>

// One field of a SOAP record: unassigned until a value is given; an unassigned field is left out
// of the message (specified() is the field's "_Specified" flag).
template <typename T> class RfcSoapField
{
public:
    RfcSoapField &operator=(T value)
    {
        m_value = std::move(value);
        return *this;
    }
    bool specified() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    void clear() { m_value.reset(); }

private:
    std::optional<T> m_value;
};

using SoapText = RfcSoapField<QString>;
using SoapDecimal = RfcSoapField<TCurrency>;
