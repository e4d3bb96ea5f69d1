#pragma once

// Installs the passes of the two SAP senders (TThreadReducaoZRFC, TThreadUsuarioRFC).
void instalarPassosRFC();
