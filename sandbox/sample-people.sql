-- Sandbox sample data of the customer routes: rows that show their search rules and joins.
-- Customer numbers of this file: 10091 and up.

-- A company customer whose name holds the LIKE wildcards % and _: a search for "50%" finds it
-- and every other name beginning with 50.
INSERT INTO Kunden (KundenNr, KURZNAME, NAME1, NAME2, STRASSE, LKZ, PLZ, ORT, KGEBDAT, STATUS, KKNR,
                    p_stufe, Zuzahlungsbefreiung, Kunde_seit, mitarbeiter_anlage) VALUES
  (10091, 'PFLEGE', '50% Pflege_Team GmbH', NULL, 'Gewerbering 5', 'D', '12345', 'Musterstadt',
   NULL, 'P', NULL, NULL, 'N', '2024-12-01 09:00:00', 1),
  (10092, 'VERTRIEB', '500 Rollen Vertrieb', NULL, 'Gewerbering 7', 'D', '12345', 'Musterstadt',
   NULL, 'P', NULL, NULL, 'N', '2024-12-02 09:00:00', 1);

-- Sub-records whose partner row is missing: the routes join them inner, so none is listed.
INSERT INTO ZKdKundenSchluessel (KundenNr, KundenSchlNr) VALUES
  (10003, 9);                                                       -- key 9 does not exist
INSERT INTO ZKdVertriebsAktionen (KundenNr, VertriebsAktionNr, Datum, MitarbeiterNr) VALUES
  (10003, 1, '2024-07-01 10:00:00', 99);                            -- employee 99 does not exist
INSERT INTO Ansprech (KENNUNG, INTNR, NAME1, NAME2, EMAIL, PLZ, ORT, STRASSE, TELEFON1, TELEFON2,
                      AlternativRgEmpf, Lieferanschrift, AnsprechPositionNr) VALUES
  ('KUN', 10003, 'D''Souza', 'Rahul', NULL, '12346', 'Musterstadt', 'Kirchgasse 5', NULL, NULL,
   0, 0, 99);                                                       -- position 99 does not exist

-- A contract-physician number with a quote.
INSERT INTO verordner (VerordnerNr, KURZNAME, ANREDE, NAME1, NAME2, NAME3, NAME4, EMAIL, STRASSE,
                       PLZ, ORT, TELEFON1, TELEFON2, TELEFAX, BetriebsStNr, IKNr, VA_NR) VALUES
  (4, 'O''BRIEN', 'Frau Dr.', 'O''Brien', 'Siobhan', 'Kinderheilkunde', NULL,
   NULL, 'Am Markt 9', '12345', 'Musterstadt', '0301 444440', NULL,
   NULL, '423456700', '261234567', '42''3456701');                 -- IK number shared with prescriber 1

UPDATE Nummernkreise SET Wert = (SELECT MAX(KundenNr) FROM Kunden) WHERE LfdNr = 13;
