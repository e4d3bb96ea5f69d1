#pragma once

#include "sap_service/threadsintegracao.h"

// The passes of the two SAP senders (TThreadReducaoZRFC, TThreadUsuarioRFC).
TWorkerHooks passoReducaoZRFC();
TWorkerHooks passoUsuarioRFC();
