#pragma once

#include "sap_service/threadsintegracao.h"

// The passes of the service's worker classes.
RPassosServico passosServico();
