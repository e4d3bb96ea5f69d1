-- The service installation that serves a store (its NomeServico): stores split between service
-- hosts. NULL: every installation serves the store.
ALTER TABLE tloja_sap ADD COLUMN IF NOT EXISTS nome_servico varchar(60);
