-- Sandbox business database: counter, switch and constant rows.
--
-- The rows of the business database's settings tables that tessaro reads. They belong to every
-- sandbox database, with or without sample data (sample.sql moves the counters past its own
-- numbers).

-- Global number ranges; Wert is the last number handed out.
INSERT INTO Nummernkreise (LfdNr, Bez, Wert) VALUES
  (1,  'VORGANG',    0),   -- processes, when ProgrammSchalter 1 is not 1
  (13, 'KUNDEN',     0),   -- customers
  (21, 'REHAMITTEL', 0);   -- rehabilitation aids (found by Bez)

-- Process numbers per branch (used when ProgrammSchalter 1 is 1). Each branch has a range of
-- its own, so that numbers of different branches never meet.
INSERT INTO FilialNummernkreise (LfdNr, FilialNr, Wert) VALUES
  (1, 1, 1000000),
  (1, 2, 2000000),
  (1, 3, 3000000),
  (1, 4, 4000000);

INSERT INTO ProgrammSchalter (LfdNr, Wert, bez) VALUES
  (1, 0, 'Vorgangsnummern je Filiale (1 = ja)'),
  (8, 0, 'Dateinamenvergabe Stammdatendateien (1 = Kurzname, sonst Verzeichnisname)');

-- Storage directory of the document store; relative, so it lies inside the working directory
-- of the service.
INSERT INTO WERTKONSTANTEN (LfdNr, Wert1, Bez) VALUES
  (11, 'documents', 'Ablageverzeichnis Stammdatendateien');
