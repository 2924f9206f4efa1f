-- Sandbox business database: sample data.
--
-- A small, fictional medical-supply store with four branches. All names, numbers and
-- addresses are invented. Number ranges of the sample:
--   employees 1-9, branches 1-4, customers 10001-10010, processes 20001-20012,
--   orders 30001-30010, delivery notes 40001-40003, aids 4701-4711, supply cases 1230-1234,
--   stored files 12001-12007.
-- Some rows are deliberate edge cases; their comments say so.

------------------------------------------------------------------------------------------------
-- Branches and employees
------------------------------------------------------------------------------------------------

INSERT INTO Filiale (FilialeNr, KURZNAME, NAME1, NAME2, Lagerkorrektur, Lager_FilialeNr) VALUES
  (1, 'ZENTRALE', 'Sanitätshaus Lindenberg', 'Zentrale Musterstadt', 1, NULL),
  (2, 'NORD',     'Sanitätshaus Lindenberg', 'Filiale Nord',         1, NULL),
  (3, 'SÜD',      'Sanitätshaus Lindenberg', 'Filiale Süd',          3, 1),    -- its stock is kept by branch 1
  (4, 'MOBIL',    'Außendienst Lindenberg',  NULL,                   0, NULL); -- NAME2 NULL; no stock booking

-- Login names (NAME) and passwords (PASSWORT) are sample values of the sandbox only.
INSERT INTO Mitarbeiter (MitarbeiterNr, NAME, PASSWORT, VORNAME, NACHNAME) VALUES
  (1,    'mmueller', 'Sommer2024',   'Maria',  'Müller'),
  (2,    'tschmidt', 'Rollator!7',   'Thomas', 'Schmidt'),
  (3,    'akoenig',  'Werkstatt3',   'Anna',   'König'),
  (4,    'd''amico', 'Espresso4',    'Lucia',  'D''Amico'),   -- login name with a quote
  (5,    'jbaecker', 'Brötchen5',    'Jürgen', 'Bäcker'),     -- password with an umlaut
  (6,    'azubi',    'Lehrjahr1',    'Paul',   'Neumann'),    -- two rows share the login name azubi
  (7,    'azubi',    'Lehrjahr2',    'Lena',   'Neumann'),
  (8,    'sbraun',   'Außendienst8', 'Sabine', 'Braun'),
  (9,    'fwagner',  NULL,           'Frank',  'Wagner'),     -- no password: cannot sign in
  (NULL, 'altkonto', 'Altkonto0',    'Karl',   'Ehemalig');   -- no employee number: cannot sign in

INSERT INTO ZMITFIL (MitarbeiterNr, FilialeNr) VALUES
  (1, 1), (1, 2),
  (2, 1),
  (3, 3),
  (4, 2),
  (5, 1), (5, 3),
  (6, 1),
  (7, 2),
  (8, 4),
  (9, 1);

------------------------------------------------------------------------------------------------
-- Payers, payer groups, prescribers
------------------------------------------------------------------------------------------------

INSERT INTO KtGruppe (KTGruppeNr, Bez) VALUES
  (1, 'AOK'),
  (2, 'Ersatzkassen'),
  (3, 'Betriebskrankenkassen'),
  (4, 'Berufsgenossenschaften'),
  (5, 'Privat / Selbstzahler');

INSERT INTO Kostentraeger (KTNr, NAME1, NAME2, NAME3, NAME4, IKNr, KTGruppeNr) VALUES
  (1,    'AOK Musterland',        'Die Gesundheitskasse',  NULL, NULL, '109900011', 1),
  (2,    'Ersatzkasse Nord',      'Hauptverwaltung',       NULL, NULL, '101500022', 2),
  (3,    'BKK Lindenwerke',       NULL,                    NULL, NULL, '103400033', NULL), -- no payer group
  (4,    'BG Holz und Metall',    'Bezirksverwaltung Süd', NULL, NULL, '120300044', 4),
  (5,    'Selbstzahler',          NULL,                    NULL, NULL, '999999995', 5),
  (6,    'AOK Musterland',        'Geschäftsstelle Nord',  NULL, NULL, '109900011', 1),    -- same IK number as payer 1
  (NULL, 'Altkasse ohne Nummer',  NULL,                    NULL, NULL, '109900099', 1);    -- no payer number

INSERT INTO verordner (VerordnerNr, KURZNAME, ANREDE, NAME1, NAME2, NAME3, NAME4, EMAIL, STRASSE,
                       PLZ, ORT, TELEFON1, TELEFON2, TELEFAX, BetriebsStNr, IKNr, VA_NR) VALUES
  (1, 'BECKER',  'Herr Dr. med.', 'Becker',  'Hans', 'Facharzt für Orthopädie', NULL,
      'praxis.becker@example.de', 'Lindenallee 4', '12345', 'Musterstadt', '0301 111110', NULL,
      '0301 111119', '123456700', '261234567', '123456701'),
  (2, 'SCHULZE', 'Frau Dr.',      'Schulze', 'Eva',  'Allgemeinmedizin', 'Hausarztpraxis am Markt',
      'schulze@example.de', 'Am Markt 7', '12345', 'Musterstadt', '0301 222220', '0171 2222222',
      NULL, '223456700', '261234568', '223456701'),
  (3, 'ÖZTÜRK',  'Herr',          'Öztürk',  'Cem',  'Neurologie', NULL,
      NULL, 'Bahnhofstraße 21', '12347', 'Musterstadt-Nord', '0301 333330', NULL,
      NULL, '323456700', '261234569', '323456701'),
  (NULL, 'ALT',  NULL,            'Altpraxis', NULL, NULL, NULL,                              -- no number
      NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '261234560', '999999901');

------------------------------------------------------------------------------------------------
-- Customers
------------------------------------------------------------------------------------------------

INSERT INTO Kunden (KundenNr, KURZNAME, NAME1, NAME2, NAME3, NAME4, HTTP, EMAIL, STRASSE, POSTFACH,
                    LKZ, PLZ, ORT, TELEFON1, TELEFON2, TELEFAX, ZUTEXT, KGEBDAT, STATUS, KKNR,
                    MGL_NR1, VerordnerNr, VermittlerNr, p_stufe, ErwStatus, Per_Chipkarte, kuka_nr,
                    Krankenhausaufnahme, Krankenhausentlassung, Zuzahlungsbefreiung,
                    ZuzahlBefreiung_von, ZuzahlBefreiung_bis, Kunde_seit, Fremdreferenz, iban,
                    bicswift, mitarbeiter_anlage, PflegeGrad, KTGruppeNr) VALUES
  -- text with the euro sign, umlauts, sharp s and a dash
  (10001, 'KARL', 'Meier', 'Karl', NULL, NULL, NULL, 'karl.meier@example.de', 'Lindenallee 12', NULL,
   'D', '12345', 'Musterstadt', '0301 234567', '0171 2345678', NULL,
   'Zuzahlung 10 € bar; Größe 1,82 m – Lieferung bitte vormittags, Hausmeister Öztürk hat Schlüssel.',
   '1948-05-17', 'M', 1, 'A123456780', 1, NULL, '2', '10000', 1, NULL,
   NULL, NULL, 'N', NULL, NULL, '2019-03-01 09:15:00', NULL, 'DE02120300000000202051',
   'BYLADEM1001', 1, '2', 1),
  (10002, 'GISELA', 'Meißner', 'Gisela', 'geb. Lange', NULL, NULL, NULL, 'Birkenweg 3', NULL,
   'D', '12345', 'Musterstadt', '0301 345678', NULL, NULL,
   NULL,                                                        -- no free text
   '1937-11-02', 'F', 2, 'B987654321', 2, NULL, '3', '30000', 1, NULL,
   '2024-02-01 00:00:00', '2024-02-14 00:00:00', 'J', '2024-01-01 00:00:00', '2024-12-31 00:00:00',
   '2020-06-15 14:00:00', NULL, NULL, NULL, 2, '3', 2),
  -- surname with a quote; empty free text
  (10003, 'MARIA', 'D''Souza', 'Maria', NULL, NULL, NULL, 'maria.dsouza@example.de', 'Kirchgasse 5', NULL,
   'D', '12346', 'Musterstadt', '0301 456789', NULL, NULL,
   '', '1975-08-30', 'R', 1, 'A555666777', NULL, NULL, NULL, '50000', 0, NULL,
   NULL, NULL, 'N', NULL, NULL, '2021-01-10 10:00:00', NULL, NULL, NULL, 1, NULL, 1),
  -- no payer, no prescriber
  (10004, 'HEINZ', 'Schulte', 'Heinz', NULL, NULL, NULL, NULL, 'Postweg 1', 'Postfach 1122',
   'D', '12345', 'Musterstadt', '0301 567890', NULL, NULL,
   'Selbstzahler, zahlt per Rechnung.', '1960-02-29', 'P', NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL,
   NULL, NULL, NULL, NULL, NULL, '2022-09-01 08:00:00', NULL, NULL, NULL, 2, NULL, NULL),
  -- payer without payer group
  (10005, 'AYSE', 'Yilmaz', 'Ayse', NULL, NULL, NULL, 'ayse.yilmaz@example.de', 'Rosenstraße 17', NULL,
   'D', '12347', 'Musterstadt-Nord', '0301 678901', NULL, NULL,
   NULL, '1982-12-24', 'M', 3, 'C112233445', 2, NULL, NULL, '10000', 1, NULL,
   NULL, NULL, 'N', NULL, NULL, '2023-04-03 16:45:00', NULL, NULL, NULL, 4, NULL, NULL),
  -- payer number and prescriber number that point nowhere
  (10006, 'ELFRIEDE', 'Krüger', 'Elfriede', NULL, NULL, NULL, NULL, 'Am Anger 9', NULL,
   'D', '12348', 'Lindenberg', '03302 11223', NULL, NULL,
   'Bitte laut klingeln.', '1941-07-07', 'M', 77, 'Z000000001', 99, NULL, '1', '10000', 1, NULL,
   NULL, NULL, 'N', NULL, NULL, '2018-11-20 11:30:00', NULL, NULL, NULL, 1, '1', NULL),
  (10007, 'OTTO', 'Weiß', 'Otto', NULL, NULL, NULL, NULL, 'Mühlenweg 22', NULL,
   'D', '12348', 'Lindenberg', '03302 44556', '0172 4455667', '03302 44557',
   'Betreuung durch Betreuungsverein; Rechnungen an den Betreuer.', '1939-01-30', 'F', 2, 'B123123123',
   3, NULL, '4', '30000', 1, 8842,
   '2024-05-02 00:00:00', '2024-05-20 00:00:00', 'J', '2024-01-01 00:00:00', '2024-12-31 00:00:00',
   '2017-02-14 09:00:00', 5501, 'DE89370400440532013000', 'COBADEFFXXX', 1, '4', 2),
  -- statutory accident insurance
  (10008, 'ANNELIESE', 'Fischer', 'Anneliese', NULL, NULL, NULL, 'a.fischer@example.de', 'Gartenstraße 2', NULL,
   'D', '12345', 'Musterstadt', '0301 789012', NULL, NULL,
   'Arbeitsunfall vom 12.03.2024, Aktenzeichen BG 24/0815.', '1968-03-12', NULL, 4, 'BG240815', 1,
   NULL, NULL, NULL, 0, NULL,
   NULL, NULL, 'N', NULL, NULL, '2024-03-20 13:10:00', NULL, NULL, NULL, 5, NULL, 4),
  (10009, 'HANS-JÜRGEN', 'Meinhardt', 'Hans-Jürgen', NULL, NULL, 'www.example.de', NULL, 'Feldweg 8', NULL,
   'D', '12349', 'Musterstadt-Süd', NULL, NULL, NULL,
   NULL, '1955-10-01', 'M', 1, 'A999888777', NULL, NULL, NULL, '10000', 1, NULL,
   NULL, NULL, 'N', NULL, NULL, '2024-07-01 10:20:00', NULL, NULL, NULL, 3, NULL, 1),
  (10010, 'JONAS', 'Schneider', 'Jonas', NULL, NULL, NULL, 'jonas.schneider@example.de', 'Lindenallee 40', NULL,
   'D', '12345', 'Musterstadt', '0301 890123', NULL, NULL,
   NULL, '1990-04-15', NULL, 5, NULL, NULL, NULL, NULL, NULL, 0, NULL,
   NULL, NULL, 'N', NULL, NULL, '2024-11-30 15:00:00', NULL, NULL, NULL, 8, NULL, 5);

INSERT INTO Protokoll (Tabelle, Datum, MitarbeiterNr, PrimaryKey, Operation) VALUES
  ('Kunden', '2024-07-01 10:20:00', 3, '10009', 'i'),
  ('Kunden', '2024-11-30 15:00:00', 8, '10010', 'i');

INSERT INTO KundenSchluessel (KundenSchlNr, Bez) VALUES
  (1, 'Diabetiker'),
  (2, 'Stammkunde'),
  (3, 'Heimbewohner'),
  (4, 'Newsletter gewünscht'),
  (5, 'Hausbesuch erforderlich');

INSERT INTO ZKdKundenSchluessel (KundenNr, KundenSchlNr) VALUES
  (10001, 1), (10001, 2),
  (10002, 3),
  (10003, 4),
  (10007, 2), (10007, 5);

INSERT INTO VertriebsAktionen (VertriebsAktionNr, Bez) VALUES
  (1, 'Frühjahrsaktion Rollatoren'),
  (2, 'Kompressionsstrümpfe 10 % Rabatt'),
  (3, 'Beratungstag Pflegebetten');

INSERT INTO ZKdVertriebsAktionen (KundenNr, VertriebsAktionNr, Datum, MitarbeiterNr) VALUES
  (10001, 1, '2024-03-15 10:00:00', 1),
  (10001, 3, '2024-05-02 14:30:00', 2),
  (10003, 2, '2024-06-15 09:00:00', 4),
  (10007, 3, '2024-05-02 15:00:00', 2);

INSERT INTO AnsprechpartnerPosition (AnsprechPositionNr, Bez) VALUES
  (1, 'Tochter'),
  (2, 'Sohn'),
  (3, 'Betreuer'),
  (4, 'Pflegedienst'),
  (5, 'Vertrieb');

INSERT INTO Ansprech (KENNUNG, INTNR, NAME1, NAME2, EMAIL, PLZ, ORT, STRASSE, TELEFON1, TELEFON2,
                      AlternativRgEmpf, Lieferanschrift, AnsprechPositionNr) VALUES
  ('KUN', 10001, 'Meier', 'Sabine', 'sabine.meier@example.de', '12345', 'Musterstadt', 'Birkenweg 11',
   '0301 555111', NULL, 1, 0, 1),
  ('KUN', 10001, 'Pflegedienst Sonnenschein', NULL, 'info@sonnenschein.example.de', '12345', 'Musterstadt',
   'Am Markt 1', '0301 777000', '0301 777001', 0, 1, 4),
  ('KUN', 10002, 'Meißner', 'Frank', NULL, '12346', 'Musterstadt', 'Kirchgasse 9', '0301 555222', NULL,
   0, 0, 2),
  ('KUN', 10007, 'Betreuungsverein Musterstadt e. V.', 'Frau Lange', 'lange@betreuung.example.de', '12345',
   'Musterstadt', 'Rathausplatz 2', '0301 888000', NULL, 1, 0, 3),
  ('LIE', 1, 'Rollwerk Vertrieb', 'Herr Sommer', 'vertrieb@rollwerk.example.de', '54321', 'Werkstadt',
   'Industriestraße 1', '0541 10000', NULL, 0, 0, 5);              -- a supplier's contact, not a customer's

------------------------------------------------------------------------------------------------
-- Product groups, suppliers, units, articles, stock
------------------------------------------------------------------------------------------------

INSERT INTO Warengruppe (WarengruppeNr, Name) VALUES
  (12,    'Rollstühle'),
  (13,    'Rollatoren'),
  (14,    'Pflegebetten'),
  (15,    'Elektromobile'),
  (16,    'Badehilfen'),
  (123,   'Bandagen'),
  (12345, 'Gehhilfen und Zubehör'),
  (23456, 'Kompressionsstrümpfe'),
  (34567, 'Inkontinenzversorgung');

INSERT INTO Lieferant (LieferantNr, KURZNAME, NAME1, NAME2, SaniLieferantenNummer) VALUES
  (1, 'ROLLWERK',  'Rollwerk Medizintechnik GmbH',   'Vertrieb Deutschland', 'SL-100234'),
  (2, 'BANDAGIX',  'Bandagix AG',                    NULL,                   'SL-200456'),
  (3, 'KOMPRESSA', 'Kompressa Strumpfmanufaktur KG', NULL,                   NULL);

INSERT INTO Mengeneinheit (MengeneinheitId, Bez, Stueckanzahl) VALUES
  (1, 'Stück',   1),
  (2, 'Packung', 10),
  (3, 'Paar',    2);

-- Article codes (product group, 5 digits + article number, 4 digits): 123450678 finds article 1,
-- 001230045 finds article 4. GTIN 4006381333931 is article 1's GTIN and article 2's EAN.
INSERT INTO Artikel (IntArtikelNr, WarengruppeNr, ArtikelNr, GTIN, EAN, SaniZentralNummer,
                     PharmaZentralNummer, alternnr, himi_nr, LfArtikelNr, HstArtikelNr, LieferantNr,
                     KurzBez, Bez1, Bez2, Bez3, Eigenschaft1, Eigenschaft2, Eigenschaft3, MWST_VH0,
                     VkNettoPrv, VkBruttoPrv, mengeneinheitid, Lagerkorrektur) VALUES
  (1,  12345, 678,  '4006381333931', '4012345000017', 'SZN-0000678', '01234567', 'ALT-678',
       '10.50.04.0001', 'RW-ROL-01', 'H-7788', 1,
       'Rollator Leicht', 'Rollator Leichtgewicht', 'faltbar, mit Korb', NULL,
       'Farbe: Silber', 'Sitzhöhe 60 cm', 'bis 130 kg', 'H', 149.53, 160.0, 1, 1),
  (2,  12345, 679,  NULL, '4006381333931', NULL, '01234568', NULL,
       '10.50.04.0002', 'RW-ROL-02', NULL, 1,
       'Rollator Komfort', 'Rollator Komfort', 'mit Sitzbrett und Stockhalter', NULL,
       'Farbe: Anthrazit', 'Sitzhöhe 62 cm', 'bis 150 kg', 'H', 242.99, 260.0, 1, 1),
  -- no supplier, no unit, no second description line
  (3,  12345, 1001, NULL, '4012345000031', NULL, NULL, NULL,
       NULL, NULL, NULL, NULL,
       'Stockhalter', 'Stockhalter für Rollator', NULL, NULL,
       NULL, NULL, NULL, 'V', 8.4, 10.0, NULL, 1),
  (4,  123,   45,   NULL, '4012345000048', 'SZN-0000045', '02345678', NULL,
       '05.04.01.1001', 'BX-KN-M', NULL, 2,
       'Kniebandage', 'Kniebandage Aktiv', 'Größe M', 'links und rechts tragbar',
       'Größe: M', 'Farbe: Beige', NULL, 'H', 46.73, 50.0, 1, 1),
  -- not released for stock booking
  (5,  23456, 210,  NULL, '4012345000055', NULL, '03456789', NULL,
       '17.06.01.2001', 'KP-AD2', NULL, 3,
       'Kompr.-Strumpf AD', 'Kompressionsstrumpf AD Klasse 2', 'Farbe: Beige', NULL,
       'Klasse 2', 'Länge: normal', NULL, 'H', 65.42, 70.0, 3, 0),
  (6,  34567, 330,  NULL, '4012345000062', NULL, '04567890', NULL,
       '15.25.30.0001', 'BX-INK-S', NULL, 2,
       'Inko-Vorlage', 'Inkontinenzvorlage Super', 'Packung mit 10 Stück', NULL,
       'Saugstärke: super', NULL, NULL, 'V', 12.61, 15.0, 2, 1),
  (7,  12345, 680,  NULL, '4012345000079', NULL, NULL, 'ALT-680',
       NULL, 'RW-TA-01', NULL, 1,
       'Rollatortasche', 'Tasche für Rollator', 'wasserabweisend', NULL,
       'Farbe: Schwarz', NULL, NULL, 'V', 21.01, 25.0, 1, 1),
  (8,  12,    4711, NULL, '4012345000086', NULL, NULL, NULL,
       '18.50.02.0001', 'RW-RS-45', NULL, 1,
       'Rollstuhl Standard', 'Faltrollstuhl Standard', 'Sitzbreite 45 cm', NULL,
       'Sitzbreite: 45 cm', NULL, NULL, 'V', 100.0, 119.0, 1, 0),
  (9,  12,    4712, NULL, NULL, NULL, NULL, NULL,
       '18.50.02.9999', NULL, NULL, 1,
       'Miete Rollstuhl', 'Mietpauschale Rollstuhl', 'je Monat', NULL,
       NULL, NULL, NULL, 'V', 42.02, 50.0, 1, 0),
  (10, 14,    5001, NULL, '4012345000109', NULL, NULL, NULL,
       '19.40.01.0002', 'RW-PB-01', NULL, 1,
       'Pflegebett', 'Pflegebett elektrisch', 'mit Seitengitter', 'Liegefläche 90 x 200 cm',
       NULL, NULL, NULL, 'V', 100.0, 119.0, 1, 0);

INSERT INTO ArtikelFiliale (FilialeNr, IntArtikelNr, Lagerbestand, AuftragsBestand) VALUES
  (1, 1, 10, 2),
  (1, 3, 25, 0),
  (1, 4, 8,  1),
  (1, 5, 12, 0),
  (1, 6, 40, 4),
  (1, 7, 5,  0),
  (2, 1, 3,  0),
  (2, 6, 15, 0),
  (2, 7, 0,  0);

INSERT INTO ArtikelBewegung (IntArtikelNr, FilialeNr, Datum, LagerbestandAlt, BewegungKZ, Bewegung,
                             LagerbestandNeu, Bemerkung1, VorgangKennung, MitarbeiterNr,
                             BewegungAktion, BewegungBelegNr, BewegungBelegPosition, grund_euro) VALUES
  (6, 1, '2024-06-20 10:05:00', 42, 'A', 2, 40, 'Auftrag (Materialliste)', 'X', 2, 'AW', 30006, 1, 1);

INSERT INTO Lieferschein (LieferscheinNr, Datum) VALUES
  (40001, '2024-02-12 10:00:00'),
  (40002, '2024-03-22 15:30:00'),
  (40003, '2024-06-05 09:45:00');

INSERT INTO LSPosition (LieferscheinNr, KundenNr, VorgangNr, AuftragNr, IntArtikelNr) VALUES
  (40001, 10001, 20001, 30001, 1),
  (40001, 10001, 20001, 30001, 7),
  (40002, 10001, 20002, NULL,  3),     -- article without supplier
  (40003, 10002, 20004, 30002, 6),
  (40099, 10001, NULL,  NULL,  4);     -- delivery note missing: not among the customer's products

------------------------------------------------------------------------------------------------
-- Rehabilitation aids
------------------------------------------------------------------------------------------------

INSERT INTO REHASTATUS (STATUS, BEZEICHNUNG) VALUES
  (1, 'beim Kunden'),
  (2, 'im Lager'),
  (3, 'in Reparatur'),
  (4, 'ausgemustert'),
  (5, 'ausgegeben (Auftrag)'),
  (6, 'Tausch/Rücknahme reserviert');

INSERT INTO Lagerort (LagerortNr, Bez) VALUES
  (1, 'Hauptlager Regal A'),
  (2, 'Hauptlager Regal B'),
  (3, 'Werkstatt'),
  (4, 'Filiale Nord Lager'),
  (5, 'Filiale Süd Lager');

-- Register number 815001 of aid 4703 is also the inventory number of aid 4705.
INSERT INTO Rehamittel (REHANR, DATUM_ANL, WARENGRUPPENR, KURZBEZEICHNUNG, BEZEICHNUNG1, BEZEICHNUNG2,
                        Bezeichnung3, EIGEN, MODELL, FAHRGNR, SERIENNR, SITZBREITE, BAUJAHR, SONSTIGES,
                        STATUS, REGISTERNUMMER, inventarnr, HIMI_NR, FILIALENR, KTNR, KUNDENNR,
                        lagerortnr, zustand, neuwert, Grund_Euro, Abgeschrieben, GWG, kttyp, Archiv) VALUES
  (4701, '2021-02-10 08:00:00', 12, 'RS Standard 45', 'Faltrollstuhl Standard', 'Sitzbreite 45 cm', NULL,
   1, 'Vario S', 'FG-4701', 'SN-2021-004701', '45 cm', '2021', 'mit Trommelbremse',
   1, 'R-12-0001', 'INV-4701', '18.50.02.0001', 1, 1, 10001, NULL, 2, 480.0, 1, 0, 0, 1, 0),
  (4702, '2021-05-03 08:00:00', 12, 'RS Leicht 42', 'Leichtgewichtrollstuhl', 'Sitzbreite 42 cm', NULL,
   0, 'Aero L', 'FG-4702', 'SN-2021-004702', '42 cm', '2021', NULL,
   2, 'R-12-0002', 'INV-4702', '18.50.03.0002', 1, 1, NULL, 1, 1, 890.0, 1, 0, 0, 1, 0),
  (4703, '2022-01-20 08:00:00', 13, 'Rollator Vital', 'Rollator Vital', 'faltbar', NULL,
   2, 'Vital 60', NULL, 'SN-2022-004703', NULL, '2022', NULL,
   1, '815001', 'INV-4703', '10.50.04.0001', 1, 2, 10007, NULL, 2, 160.0, 1, 0, 1, 1, 0),
  (4704, '2020-09-01 08:00:00', 14, 'PB Comfort', 'Pflegebett Comfort', 'elektrisch verstellbar',
   'mit Aufrichter', 1, 'Comfort 2', NULL, 'SN-2020-004704', NULL, '2020', 'Motor defekt',
   3, 'R-14-0004', 'INV-4704', '19.40.01.0002', 1, 1, NULL, 3, 3, 1250.0, 1, 0, 0, 1, 0),
  (4705, '2023-03-14 08:00:00', 13, 'Rollator Komfort', 'Rollator Komfort', 'mit Sitzbrett', NULL,
   1, 'Komfort 62', NULL, 'SN-2023-004705', NULL, '2023', NULL,
   2, 'R-13-0005', '815001', '10.50.04.0002', 2, 2, NULL, 2, 1, 260.0, 1, 0, 1, 1, 0),
  (4706, '2016-04-01 08:00:00', 15, 'E-Mobil 15', 'Elektromobil', '15 km/h', NULL,
   1, 'Cruiser', 'FG-4706', 'SN-2016-004706', '48 cm', '2016', 'ausgemustert 2024',
   4, 'R-15-0006', 'INV-4706', '18.51.01.0003', 1, 4, NULL, NULL, 5, 3900.0, 1, 1, 0, 1, 1),
  (4707, '2024-03-28 08:00:00', 12, 'RS Standard 45', 'Faltrollstuhl Standard', 'Sitzbreite 45 cm', NULL,
   1, 'Vario S', 'FG-4707', 'SN-2024-004707', '45 cm', '2024', NULL,
   5, 'R-12-0007', 'INV-4707', '18.50.02.0001', 1, 1, 10001, NULL, 1, 480.0, 1, 0, 0, 1, 0),
  (4708, '2019-07-15 08:00:00', 14, 'PB Basic', 'Pflegebett Basic', 'elektrisch verstellbar', NULL,
   1, 'Basic 1', NULL, 'SN-2019-004708', NULL, '2019', NULL,
   6, 'R-14-0008', 'INV-4708', '19.40.01.0001', 1, 2, 10007, NULL, 3, 990.0, 1, 0, 0, 1, 0),
  -- no product group, ownership unknown
  (4709, '2022-11-11 08:00:00', NULL, 'Duschhocker', 'Duschhocker höhenverstellbar', NULL, NULL,
   NULL, NULL, NULL, 'SN-2022-004709', NULL, '2022', NULL,
   2, 'R-00-0009', 'INV-4709', NULL, 2, NULL, NULL, 4, 1, 45.0, 1, 0, 1, 1, 0),
  -- product group, status and storage place that have no rows
  (4710, '2018-01-05 08:00:00', 99, 'Sonderanfertigung', 'Sitzschale Sonderbau', NULL, NULL,
   0, NULL, NULL, NULL, NULL, '2018', NULL,
   9, 'R-99-0010', 'INV-4710', NULL, 1, 1, 10001, 77, NULL, NULL, 1, 0, 0, 1, 0),
  (4711, '2023-09-09 08:00:00', 16, 'Badewannenlift', 'Badewannenlifter', 'mit Akku', NULL,
   1, 'Aqua 3', NULL, 'SN-2023-004711', NULL, '2023', NULL,
   1, 'R-16-0011', 'INV-4711', '04.40.01.0001', 2, 2, 10002, NULL, 1, 620.0, 1, 0, 0, 1, 0);

INSERT INTO REHABEWEGUNGEN (rehanr, Datum, KTNR_V, sonstiges, vorgangsart, mitarbeiternr, inventarnr,
                            lagerortnr_von, lagerortnr_nach, Belegart, BelegNr, BelegPos) VALUES
  (4702, '2021-05-03 09:00:00', NULL, 'Einlagerung durch Velmo', 15, 2, 'INV-4702', NULL, 1, NULL, NULL, NULL),
  (4705, '2023-03-14 09:00:00', NULL, 'Einlagerung durch Velmo', 15, 2, '815001', NULL, 1, NULL, NULL, NULL),
  (4705, '2024-02-01 11:00:00', NULL, 'Umlagerung durch Velmo', 19, 3, '815001', 1, 2, NULL, NULL, NULL),
  (4707, '2024-04-02 10:00:00', 1, 'Ausgabe durch Velmo Auftrag 30001', 2, 1, 'INV-4707', NULL, NULL,
   'AU', 30001, 1);

-- Aid identification on order positions: complete for order 30001, register number missing for
-- order 30009 (order 30008 has none yet).
INSERT INTO BelegPositionRM (BelegArt, BelegNr, BelegPosition, Registernummer, Himi_Nr) VALUES
  ('AU', 30001, 1, 'R-12-0007', '18.50.02.0001'),
  ('AU', 30009, 1, NULL,        '10.50.04.0002');

INSERT INTO RehaSTK (RehaNr, STKArtNr, STKDurchfuehren, STKTage, Vorschlag) VALUES
  (4701, 1, 1, 365,  '2025-03-01 00:00:00'),
  (4701, 2, 1, 730,  '2026-03-01 00:00:00'),
  (4704, 1, 1, NULL, '2024-11-15 00:00:00'),    -- no interval
  (4706, 1, 0, 365,  NULL);

-- Aid 4701 has history entries 1 to 4.
INSERT INTO RehaSTKHistorie (RehaNr, STKArtNr, LfdNr, MitarbeiterNr, Vorschlag, Durchfuehrung) VALUES
  (4701, 1, 1, 3, '2022-03-01 00:00:00', '2022-03-03 10:00:00'),
  (4701, 1, 2, 3, '2023-03-01 00:00:00', '2023-02-27 14:00:00'),
  (4701, 2, 3, 3, '2024-03-01 00:00:00', '2024-03-05 09:30:00'),
  (4701, 1, 4, 5, '2024-03-01 00:00:00', '2024-03-05 09:45:00'),
  (4704, 1, 1, 3, '2023-11-15 00:00:00', '2023-11-20 13:00:00');

------------------------------------------------------------------------------------------------
-- Supply cases (the highest case number is 1234; case 1234 has positions 1 to 7)
------------------------------------------------------------------------------------------------

INSERT INTO Fallversorgung (FallVNr, KundenNr, RehaNr, KTNr, Beginn, Ende, FallVArtNr, storno, kttyp,
                            Fallversorgung) VALUES
  (1230, 10001, 4701, 1, '2023-01-01 00:00:00', '2023-12-31 00:00:00', 3, 0, 1, 1),
  (1231, 10007, 4703, 2, '2022-02-01 00:00:00', '2025-01-31 00:00:00', 3, 0, 1, 1),
  (1232, 10007, 4708, 2, '2024-01-01 00:00:00', '2024-12-31 00:00:00', 3, 0, 1, 1),
  (1233, 10003, NULL, 1, '2024-06-01 00:00:00', '2024-11-30 00:00:00', 3, 0, 1, 1),   -- no aid
  (1234, 10001, 4707, 1, '2024-04-01 00:00:00', '2025-03-31 00:00:00', 3, 0, 1, 1);

INSERT INTO FallVersorgungsPosition (FallVNr, FallVPosition, BelegNr, BelegArt, BelegPos, KundenNr, RehaNr,
                                     KtNr, MitarbeiterNr, IntArtikelNr, Preis, FallVArtNr, grund_euro,
                                     datum, StornoBelegPos, kttyp, PauschalArtNr, FilialeNr,
                                     BelegPosVorabKz) VALUES
  (1234, 1, 30001, 'AUF', 1, 10001, 4707, 1, 1, 8,  100.0, 3, 1, '2024-04-01 00:00:00', 0, 1, NULL, 1, 0),
  (1234, 2, 30001, 'AUF', 2, 10001, 4707, 1, 1, 1,  100.0, 4, 1, '2024-04-01 00:00:00', 0, 1, NULL, 1, 0),
  (1234, 3, 30001, 'AUF', 3, 10001, 4707, 1, 1, 9,  42.02, 4, 1, '2024-04-01 00:00:00', 0, 1, NULL, 1, 0),
  (1234, 4, 30010, 'AUF', 1, 10001, 4707, 1, 1, 9,  42.02, 4, 1, '2024-05-01 00:00:00', 0, 1, NULL, 1, 0),
  (1234, 5, 30010, 'AUF', 2, 10001, 4707, 1, 1, 9,  42.02, 4, 1, '2024-06-01 00:00:00', 0, 1, NULL, 1, 0),
  (1234, 6, 30010, 'AUF', 3, 10001, 4707, 1, 1, 9,  42.02, 4, 1, '2024-07-01 00:00:00', 0, 1, NULL, 1, 0),
  (1234, 7, 30010, 'AUF', 4, 10001, 4707, 1, 1, 9,  42.02, 4, 1, '2024-08-01 00:00:00', 0, 1, NULL, 1, 0);

------------------------------------------------------------------------------------------------
-- Orders and their positions
------------------------------------------------------------------------------------------------
-- 30001  aid order (wheelchair 4707) with the sums example: after /update_rmauftrag
--        SumGNetto 200, SumGBrutto 226, SumMWSTVoll 19, SumMWSTHalb 7, SumGNettoMwStVoll 100,
--        SumGBruttoMwStVoll 119, SumGNettoMwStHalb 100, SumGBruttoMwStHalb 107,
--        SumGNettoIntFall 42.02, SumGBruttoIntFall 50 (sums start at 0)
-- 30002  co-payment example 1: /recalculate_statutory_extra_payment writes position 1 with
--        Zuzahlung 10, ZuzahlungNetto 8.4, 109, 91.6; position 2 with 0, 0, 53.5, 50; the order
--        gets SumGNetto 141.6, SumGBrutto 162.5, SumMWSTHalb 3.5, SumMWSTVoll 17.4,
--        SumGNettoMwStHalb 50, SumGNettoMwStVoll 91.6, SumGBruttoMwStHalb 53.5, SumGBruttoMwStVoll 109
-- 30003  co-payment example 2: position 1 gets 5, 4.67, 15, 14.02; position 2 gets 0, 0, 30, 28.04
-- 30004  private position: /calculate_private_position with position 1 at 49.9 leaves
--        SumGNetto 15.50, SumGBrutto 16.59
-- 30005  positions 1, 2, 3, 5; position 3 has no article, position 1 net 12.5, position 2 net NULL
-- 30006  status protocol up to transaction 7; material list entries 1 to 4
-- 30007  no positions; material list entries that cannot be booked
-- 30008  hand-out of aid 4702 (no receipt-position record yet)
-- 30009  hand-out of aid 4705 (receipt-position record with aid-catalogue number only)
-- 30010  rental months of supply case 1234

INSERT INTO auftrag (AuftragNr, Datum, Betreff, KundenNr, KDNAME1, KDNAME2, KTTyp, KTNr, filialenr,
                     AuftragStatusNr, AuftragStatProtTransNr, AuPosWWLfdNrMax,
                     SumGNetto, SumGBrutto, SumTZ, SumDB1, SumMWSTHalb, SumMWSTVoll,
                     SumGNettoMwStHalb, SumGNettoMwStVoll, SumGBruttoMwStHalb, SumGBruttoMwStVoll,
                     SumGNettoIntFall, SumGBruttoIntFall) VALUES
  (30001, '2024-04-01 09:30:00', 'Versorgung Rollstuhl', 10001, 'Meier', 'Karl', 1, 1, 1,
   NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (30002, '2024-02-05 10:00:00', 'Pflegebett und Zubehör', 10002, 'Meißner', 'Gisela', 1, 2, 1,
   NULL, NULL, NULL, 150, 172.5, 0, 0, 3.5, 19, 50, 100, 53.5, 119, 0, 0),
  (30003, '2024-08-19 11:15:00', 'Bandagen', 10008, 'Fischer', 'Anneliese', 1, 4, 3,
   NULL, NULL, NULL, 46.73, 50, 0, 0, 3.27, 0, 46.73, 0, 50, 0, 0, 0),
  (30004, '2024-06-15 09:40:00', 'Zubehör Rollator', 10003, 'D''Souza', 'Maria', 1, 1, 2,
   NULL, NULL, NULL, 65.40, 75.97, 0, 26.20, 1.09, 9.48, 15.50, 49.90, 16.59, 59.38, 0, 0),
  (30005, '2024-05-10 14:20:00', 'Pflegebedarf', 10007, 'Weiß', 'Otto', 1, 2, 1,
   NULL, NULL, NULL, 162.03, 185.99, 0, 0, 10.49, 13.47, 149.53, 12.5, 160.02, 25.97, 0, 0),
  (30006, '2024-06-20 10:00:00', 'Rollator mit Zubehör', 10001, 'Meier', 'Karl', 1, 1, 1,
   3, 7, 4, 149.53, 160, 0, 0, 10.47, 0, 149.53, 0, 160, 0, 0, 0),
  (30007, '2024-07-02 08:45:00', 'Kostenvoranschlag', 10004, 'Schulte', 'Heinz', 5, 5, 2,
   NULL, NULL, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (30008, '2024-08-19 12:00:00', 'Versorgung Leichtgewichtrollstuhl', 10008, 'Fischer', 'Anneliese', 1, 4, 3,
   NULL, NULL, NULL, 100, 119, 0, 0, 0, 19, 0, 100, 0, 119, 0, 0),
  (30009, '2024-09-03 09:00:00', 'Rollator Komfort', 10005, 'Yilmaz', 'Ayse', 1, 3, 2,
   NULL, NULL, NULL, 242.99, 260, 0, 0, 17.01, 0, 242.99, 0, 260, 0, 0, 0),
  (30010, '2024-05-01 08:00:00', 'Miete Rollstuhl Mai bis August', 10001, 'Meier', 'Karl', 1, 1, 1,
   NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 168.08, 200);

INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, IntArtikelNr, Leistungskennziffer, RehaNr, FallVNr,
                              FallVArtNr, RMSperre, VersorgungsZeitraumVon, VersorgungsZeitraumBis, himi_nr,
                              ZKennung, PosText, AnwendungsOrt, MWSt_VH0, MWSt_Satz, EPreisBrutto,
                              EPreisNetto, GPreisBrutto, GPreisNetto, TZ, DB1, Zuzahlung) VALUES
  (30001, 1, 1, 8,    0,  4707, 1234, 3, 0, '2024-04-01 00:00:00', '2025-03-31 00:00:00', '18.50.02.0001',
   NULL, 'Faltrollstuhl Standard', NULL, 'V', 19, 119, 100, 119, 100, 0, 35, 1),
  (30001, 2, 2, 1,    2,  4707, 1234, 3, 0, NULL, NULL, '10.50.04.0001',
   NULL, 'Rollator Leichtgewicht', NULL, 'H', 7, 107, 100, 107, 100, 0, 30, 1),
  (30001, 3, 3, 9,    12, 4707, 1234, 4, 1, '2024-04-01 00:00:00', '2024-04-30 00:00:00', NULL,
   NULL, 'Mietpauschale Rollstuhl', NULL, 'V', 19, 50, 42.02, 50, 42.02, 0, 20, 0),
  (30002, 1, 1, 10,   0,  NULL, NULL, NULL, 0, NULL, NULL, '19.40.01.0002',
   NULL, 'Pflegebett elektrisch', NULL, 'V', 19, 119, 100, 119, 100, 0, 40, 1),
  (30002, 2, 2, 4,    0,  NULL, NULL, NULL, 0, NULL, NULL, '05.04.01.1001',
   NULL, 'Kniebandage Aktiv', 'links', 'H', 7, 53.5, 50, 53.5, 50, 0, 15, 0),
  (30003, 1, 1, 4,    0,  NULL, NULL, NULL, 0, NULL, NULL, NULL,
   NULL, 'Kniebandage Aktiv', 'rechts', 'H', NULL, 20, 18.69, 20, 18.69, 0, 5, 0),
  (30003, 2, 2, 4,    0,  NULL, NULL, NULL, 0, NULL, NULL, NULL,
   NULL, 'Kniebandage Aktiv', 'links', 'H', 7, 30, 28.04, 30, 28.04, 0, 8, 5),
  (30004, 1, 1, 7,    0,  NULL, NULL, NULL, 0, NULL, NULL, NULL,
   NULL, 'Tasche für Rollator', NULL, 'V', 19, 59.38, 49.9, 59.38, 49.9, 0, 20, 0),
  (30004, 2, 2, 4,    0,  NULL, NULL, NULL, 0, NULL, NULL, NULL,
   NULL, 'Kniebandage Aktiv', 'rechts', 'H', 7, 16.59, 15.5, 16.59, 15.5, 0, 6.2, 0),
  (30005, 1, 1, 6,    0,  NULL, NULL, NULL, 0, NULL, NULL, NULL,
   NULL, 'Inkontinenzvorlage Super', NULL, 'V', 19, 14.88, 12.5, 14.88, 12.5, 0, 3, 1),
  (30005, 2, 2, 3,    0,  NULL, NULL, NULL, 0, NULL, NULL, NULL,
   NULL, 'Stockhalter für Rollator', NULL, 'V', 19, 11.09, NULL, 11.09, NULL, 0, NULL, 0),
  (30005, 3, 3, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL,
   NULL, 'Lieferung frei Haus', NULL, 'H', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (30005, 5, 4, 1,    0,  NULL, NULL, NULL, 0, NULL, NULL, '10.50.04.0001',
   NULL, 'Rollator Leichtgewicht', NULL, 'H', 7, 160.02, 149.53, 160.02, 149.53, 0, 50, 1),
  (30006, 1, 1, 1,    0,  NULL, NULL, NULL, 0, NULL, NULL, '10.50.04.0001',
   NULL, 'Rollator Leichtgewicht', NULL, 'H', 7, 160, 149.53, 160, 149.53, 0, 45, 1),
  (30008, 1, 1, 8,    0,  4702, NULL, NULL, 0, '2024-08-20 00:00:00', '2025-08-19 00:00:00', '18.50.03.0002',
   NULL, 'Leichtgewichtrollstuhl', NULL, 'V', 19, 119, 100, 119, 100, 0, 30, 1),
  (30009, 1, 1, 2,    0,  4705, NULL, NULL, 0, NULL, NULL, '10.50.04.0002',
   NULL, 'Rollator Komfort', NULL, 'H', 7, 260, 242.99, 260, 242.99, 0, 60, 1),
  (30010, 1, 1, 9,    12, 4707, 1234, 4, 1, '2024-05-01 00:00:00', '2024-05-31 00:00:00', NULL,
   NULL, 'Mietpauschale Rollstuhl Mai', NULL, 'V', 19, 50, 42.02, 50, 42.02, 0, 20, 0),
  (30010, 2, 2, 9,    12, 4707, 1234, 4, 1, '2024-06-01 00:00:00', '2024-06-30 00:00:00', NULL,
   NULL, 'Mietpauschale Rollstuhl Juni', NULL, 'V', 19, 50, 42.02, 50, 42.02, 0, 20, 0),
  (30010, 3, 3, 9,    12, 4707, 1234, 4, 1, '2024-07-01 00:00:00', '2024-07-31 00:00:00', NULL,
   NULL, 'Mietpauschale Rollstuhl Juli', NULL, 'V', 19, 50, 42.02, 50, 42.02, 0, 20, 0),
  (30010, 4, 4, 9,    12, 4707, 1234, 4, 1, '2024-08-01 00:00:00', '2024-08-31 00:00:00', NULL,
   NULL, 'Mietpauschale Rollstuhl August', NULL, 'V', 19, 50, 42.02, 50, 42.02, 0, 20, 0);

-- Order 30006 carries status marks 2 and 3; its latest setting has transaction number 7.
INSERT INTO AuftragStatusZuordnung (AuftragNr, AuftragStatusNr, AuftragStatProtTransNr) VALUES
  (30006, 2, 6),
  (30006, 3, 7);

INSERT INTO AuftragStatusProtokoll (AuftragNr, AuftragStatusNr_von, AuftragStatusNr_nach, datum,
                                    mitarbeiternr, bemerkung, aktionkz, AuftragStatProtTransNr) VALUES
  (30006, NULL, 1, '2024-06-20 10:00:00', 1, 'Auftrag angelegt',          0, 5),
  (30006, 1,    2, '2024-06-21 08:30:00', 2, 'Ware bestellt',             0, 6),
  (30006, 2,    1, '2024-06-21 08:31:00', 2, 'Status Angelegt entfernt',  1, 0),
  (30006, 2,    3, '2024-06-24 16:00:00', 2, 'Ware eingetroffen',         0, 7);

-- Material lists. Entry 1 can be booked (stock 10, order stock 2), entry 2 is booked, entry 3's
-- article is not released for stock booking, entry 4 has no delivered quantity and a branch whose
-- stock branch 1 keeps; entries 5 to 7 fail on the branch, the free stock and a missing stock row.
INSERT INTO AuftragPosWW (Id, AuftragNr, IntArtikelNr, LfdNr, LfdNrWW, AUPosition, Menge, MengeGeliefert,
                          MengeRetoure, EkNetto, VkNetto, Edit, grund_euro, AKennung, FilialeNr,
                          mengenstatistik, Strecke, RMSperre, VGNr, MaterialLNr, Auftragsbestand_flg,
                          Bemerkung) VALUES
  (1, 30006, 1, 1, 1, 1, 3,  3,    0, 89.9, 0, 1, 1, 'F', 1, 0, 0, 0, 0, 0, 0, 'Rollatoren für Vorführung'),
  (2, 30006, 6, 2, 2, 1, 2,  2,    0, 7.5,  0, 1, 1, 'F', 1, 0, 0, 0, 0, 0, 1, 'Vorlagen Probepackung'),
  (3, 30006, 5, 3, 3, 1, 1,  1,    0, 38.0, 0, 1, 1, 'F', 1, 0, 0, 0, 0, 0, 0, NULL),
  (4, 30006, 1, 4, 4, 1, 1,  NULL, 0, 89.9, 0, 1, 1, 'F', 3, 0, 0, 0, 0, 0, 0, 'Menge noch offen'),
  (5, 30007, 7, 1, 1, 0, 1,  1,    0, 12.0, 0, 1, 1, 'F', 4, 0, 0, 0, 0, 0, 0, NULL),
  (6, 30007, 3, 2, 2, 0, 30, 30,   0, 4.1,  0, 1, 1, 'F', 1, 0, 0, 0, 0, 0, 0, 'Großbestellung'),
  (7, 30007, 2, 3, 3, 0, 1,  1,    0, 150.0,0, 1, 1, 'F', 2, 0, 0, 0, 0, 0, 0, NULL);

------------------------------------------------------------------------------------------------
-- Processes
------------------------------------------------------------------------------------------------

INSERT INTO Vorgangsarten (Vorgangsart, Bezeichnung) VALUES
  (1, 'Beratung'),
  (2, 'Versorgung'),
  (3, 'Reparatur'),
  (4, 'Reklamation'),
  (5, 'Rückholung');

INSERT INTO VorgangsSteuer (VOSteuerNr, Bez) VALUES
  (10, 'Standardversorgung'),
  (11, 'Kostenvoranschlag'),
  (12, 'Genehmigungspflichtige Versorgung'),
  (13, 'Wartung und STK'),
  (14, 'Ladenverkauf');

INSERT INTO Versorgungsart (VersorgungsArtNr, bez) VALUES
  (1, 'Kauf'),
  (2, 'Miete'),
  (3, 'Versorgungspauschale'),
  (4, 'Reparatur');

-- Classifications (KlassifizierungId) 1 to 7 are plain numbers of the business system.
INSERT INTO Vorgang (VorgangNr, Datum, Problem, Vereinbarung, Kundentermin, KundenTermin_bis, KundenNr,
                     KlassifizierungId, InternerVermittler, Zusatztext, Vorgangsart, VOSteuerNr,
                     versorgungsartnr, MitarbeiterNr, statusnr, FilialeNr, Fremdreferenz, UpdDatum,
                     MitarbeiterNrUpd) VALUES
  (20001, '2024-01-15 09:00:00', 'Rollstuhl zu schmal', 'Neuen Rollstuhl mit 45 cm Sitzbreite liefern',
   '2024-01-18 10:00:00', '2024-01-18 11:00:00', 10001, 1, NULL, 'Kunde wünscht Anruf vorher.',
   2, 10, 1, 1, 1, 1, NULL, NULL, NULL),
  (20002, '2024-03-20 14:00:00', 'Stockhalter fehlt', 'Nachlieferung per Post', NULL, NULL, 10001, 2,
   NULL, NULL, 4, 10, 1, 2, 2, 1, NULL, '2024-03-22 15:35:00', 2),
  -- no employee
  (20003, '2024-04-01 08:30:00', 'Versorgung Rollstuhl zur Miete', 'Genehmigung liegt vor',
   '2024-04-02 09:00:00', '2024-04-02 10:00:00', 10001, 3, 2, NULL, 2, 12, 2, NULL, 1, 1, 'KV-2024-0331',
   NULL, NULL),
  (20004, '2024-02-05 10:00:00', 'Pflegebett benötigt', 'Lieferung und Aufbau', '2024-02-08 13:00:00',
   '2024-02-08 15:00:00', 10002, 7, NULL, 'Aufbau im Erdgeschoss', 2, 12, 1, 2, 3, 1, NULL,
   '2024-02-06 10:00:00', 2),
  (20005, '2024-05-10 14:00:00', 'Pflegebett quietscht', 'Abholung in die Werkstatt',
   '2024-05-14 08:00:00', '2024-05-14 09:00:00', 10007, 4, NULL, NULL, 3, 13, 4, 3, 1, 3, NULL, NULL, NULL),
  (20006, '2024-06-01 11:00:00', 'Rollator wird nicht mehr benötigt', 'Rückholung vereinbaren', NULL, NULL,
   10007, 5, NULL, NULL, 5, NULL, NULL, 3, 1, 3, NULL, NULL, NULL),
  (20007, '2024-06-15 09:00:00', 'Beratung Kompressionsstrümpfe', 'Messtermin vereinbart',
   '2024-06-18 16:00:00', '2024-06-18 16:30:00', 10003, 1, NULL, NULL, 1, NULL, 1, 4, 1, 2, NULL, NULL, NULL),
  (20008, '2024-07-02 08:30:00', 'Kostenvoranschlag Treppenlift', NULL, NULL, NULL, 10004, 3, NULL,
   NULL, 1, 11, NULL, 4, 1, 2, NULL, NULL, NULL),
  -- additional text over two lines
  (20009, '2024-08-19 10:30:00', 'Kniebandage nach Arbeitsunfall', 'Versorgung über BG',
   '2024-08-19 11:00:00', NULL, 10008, 7, NULL, 'Erstgespräch' || char(13, 10) || 'Rückruf der BG abwarten',
   2, 12, 1, 5, 1, 3, 'BG 24/0815', '2024-08-20 08:00:00', 5),
  -- no customer, no classification
  (20010, '2024-09-03 07:45:00', 'Inventur Außenlager', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, 8, 1, 4, NULL, NULL, NULL),
  (20011, '2024-10-21 13:15:00', 'Rollator für Mutter', 'Angebot zusenden', NULL, NULL, 10006, 2, NULL,
   NULL, 1, 10, 1, 7, 1, 2, 'EXT-2024-0815', NULL, NULL),
  (20012, '2024-11-30 15:10:00', 'Inkontinenzversorgung', 'Monatliche Lieferung', NULL, NULL, 10010, 1,
   NULL, NULL, 2, 10, 3, 8, 1, 4, NULL, NULL, NULL);

INSERT INTO VorgangKlassProt (VorgangKlassProtNr, VorgangNr, KlassifizierungIdNeu, KlassifizierungIdAlt,
                              MitarbeiterNr, Datum) VALUES
  (1, 20001, 1, NULL, 1, '2024-01-15 09:05:00'),
  (2, 20004, 7, 3,    2, '2024-02-06 10:00:00'),
  (3, 20009, 7, 1,    5, '2024-08-20 08:00:00');

------------------------------------------------------------------------------------------------
-- Follow-ups (group 1: employees 1, 2, 5; group 2: 3, 6; group 3: 8; highest WVZusatzNr 57)
------------------------------------------------------------------------------------------------

INSERT INTO ZMitWVGruppe (WVGruppeNr, MitarbeiterNr) VALUES
  (1, 1), (1, 2), (1, 5),
  (2, 3), (2, 6),
  (3, 8);

INSERT INTO WVZusatz (WVZusatzNr, WVGruppeNr) VALUES
  (56, 1),
  (57, 2);

INSERT INTO Wiedervorlagen (Bereich, SatzNr, ErfMitarbeiter, MitarbeiterNr, Erfdatum, Bemerkung, Archiv,
                            ZeitraumTage, gelesen, Datum, WVZusatzNr, BereichArt, SatzNr2, WVNrSend) VALUES
  ('VOR', 20001, 1, 2, '2024-01-15 09:10:00', 'Rückruf wegen Liefertermin', 0, 3, 1,
   '2024-01-18 00:00:00', NULL, 'AU', 0, 0),
  ('VOR', 20004, 2, 1, '2024-02-05 10:30:00', 'Genehmigung der Kasse prüfen', 0, 14, 0,
   '2024-02-19 00:00:00', 56, NULL, NULL, NULL),
  ('VOR', 20004, 2, 2, '2024-02-05 10:30:00', 'Genehmigung der Kasse prüfen', 0, 14, 0,
   '2024-02-19 00:00:00', 56, NULL, NULL, NULL),
  ('VOR', 20004, 2, 5, '2024-02-05 10:30:00', 'Genehmigung der Kasse prüfen', 0, 14, 0,
   '2024-02-19 00:00:00', 56, NULL, NULL, NULL),
  ('VOR', 20005, 3, 3, '2024-05-10 14:10:00', 'Ersatzteil bestellt?', 0, 7, 0,
   '2024-05-17 00:00:00', 57, NULL, NULL, NULL),
  ('VOR', 20005, 3, 6, '2024-05-10 14:10:00', 'Ersatzteil bestellt?', 0, 7, 0,
   '2024-05-17 00:00:00', 57, NULL, NULL, NULL),
  ('AUF', 30007, 4, NULL, '2024-07-02 09:00:00', 'Kostenvoranschlag nachfassen', 0, 10, 0,
   '2024-07-12 00:00:00', NULL, 'AU', 0, 0);

------------------------------------------------------------------------------------------------
-- Sequence and process control
------------------------------------------------------------------------------------------------

INSERT INTO ProzessSteuer (ProzessSteuerNr, Bez) VALUES
  (1, 'Rollstuhl nach Kostenträgergruppe'),
  (2, 'Pflegehilfsmittel nach Kostenträgergruppe');

INSERT INTO ProzessSteuerPos (ProzessSteuerNr, ProzessSteuerPosition, VOSteuerNr) VALUES
  (1, 1, 10),
  (1, 2, 12),
  (1, 3, 11),
  (2, 1, 12),
  (2, 2, NULL);

-- Payer group 1 (AOK) and 2 (Ersatzkassen) have positions; group 3 has none.
INSERT INTO ProzessSteuerPos_KTG (ProzessSteuerNr, ProzessSteuerPosition, KTGruppeNr) VALUES
  (1, 1, 1),
  (1, 2, 2),
  (1, 3, 4),
  (2, 1, 1),
  (2, 2, 2);

INSERT INTO AblaufSteuer (AblaufSteuerNr, Beschreibung, ParentNummer, VOSteuerNr, ProzessSteuerNr,
                          Ladenverkauf) VALUES
  (1, 'Hilfsmittelversorgung',  NULL, NULL, NULL, 0),   -- neither number
  (2, 'Rollstuhlversorgung',    1,    NULL, 1,    0),   -- through process control 1
  (3, 'Rollator Kauf',          1,    10,   NULL, 0),
  (4, 'Pflegebett Miete',       1,    12,   2,    0),   -- both numbers: 12 wins
  (5, 'Pflegehilfsmittel',      1,    NULL, 2,    0),
  (6, 'Ladenverkauf Bandagen',  1,    14,   NULL, 1),   -- shop sale: never listed
  (7, 'Reparaturen',            NULL, 13,   NULL, NULL),-- shop-sale flag NULL
  (8, 'Reparatur Rollstuhl',    7,    13,   NULL, 0);

------------------------------------------------------------------------------------------------
-- Stored documents (directory names: file 12001 lies at stammdat/12/1/Verordnung.pdf)
------------------------------------------------------------------------------------------------

INSERT INTO StammdatenDateien (StammDatenDateiNr, Kennung, IntNr, MitarbeiterNr, Dateiname, Datum,
                               Beschreibung, SaveDateiname) VALUES
  (12001, 'KUN', 10001, 1, 'Verordnung.pdf',        '2024-01-15 09:20:00', 'Verordnung Dr. Becker', '12001.pdf'),
  (12002, 'KUN', 10001, 2, 'Foto Badezimmer.jpg',   '2024-01-16 11:00:00', 'Foto für Badewannenlift', '12002.jpg'),
  (12003, 'VOR', 20001, 1, 'Angebot.pdf',           '2024-01-15 09:30:00', 'Angebot Rollstuhl', '12003.pdf'),
  (12004, 'VOR', 20005, 3, 'Reparaturbericht.pdf',  '2024-05-15 10:00:00', 'Bericht der Werkstatt', '12004.pdf'),
  (12005, 'AUF', 30001, 1, 'Lieferschein.pdf',      '2024-04-02 10:05:00', 'Lieferschein unterschrieben', '12005.pdf'),
  (12006, 'RMV', 4701,  3, 'STK-Protokoll 2024.pdf','2024-03-05 10:00:00', 'Sicherheitstechnische Kontrolle', '12006.pdf'),
  (12007, 'KUN', 10002, 2, 'Befund',                '2024-02-05 10:45:00', 'Befund ohne Endung', '12007.Befund');

------------------------------------------------------------------------------------------------
-- Number ranges: continue after the sample's numbers
------------------------------------------------------------------------------------------------

UPDATE Nummernkreise SET Wert = (SELECT MAX(VorgangNr) FROM Vorgang)   WHERE LfdNr = 1;
UPDATE Nummernkreise SET Wert = (SELECT MAX(KundenNr) FROM Kunden)     WHERE LfdNr = 13;
UPDATE Nummernkreise SET Wert = (SELECT MAX(REHANR) FROM Rehamittel)   WHERE Bez = 'REHAMITTEL';
