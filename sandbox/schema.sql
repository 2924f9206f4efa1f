-- Sandbox business database: schema.
--
-- These tables mirror the tables of the store's business database (Sybase ASE) that tessaro
-- reads and writes, with the table and column names spelled as the service's statements spell
-- them. SQLite compares identifiers without regard to case, so a column that the statements
-- spell in two ways (for example STATUS and status of Rehamittel) is one column here.
--
-- Conventions
--   INTEGER  whole numbers: keys, counters, flags, kinds, quantities
--   REAL     money, percentages and stock levels
--   TEXT     texts, and dates and times as 'YYYY-MM-DD HH:MM:SS' (birth dates as 'YYYY-MM-DD')
-- Key columns are NOT NULL; every other column is nullable, because the service writes NULL
-- into many of them. Where the service must cope with a NULL key (an employee row without
-- number, a payer without number, ...) the key is UNIQUE instead of a primary key.
-- No foreign keys are declared: the business database keeps references loosely, and the
-- service copes with references that point nowhere.
--
-- The counter and switch rows the service needs live in base.sql; sample.sql holds fictional
-- sample data. scripts/sandbox-db builds a database file from these files.

------------------------------------------------------------------------------------------------
-- Employees and branches
------------------------------------------------------------------------------------------------

CREATE TABLE Mitarbeiter (
  MitarbeiterNr   INTEGER UNIQUE,          -- may be NULL in old rows: such an employee cannot sign in
  NAME            TEXT,                    -- login name (not unique)
  PASSWORT        TEXT,
  VORNAME         TEXT,
  NACHNAME        TEXT
);

CREATE TABLE Filiale (
  FilialeNr       INTEGER NOT NULL PRIMARY KEY,
  KURZNAME        TEXT,
  NAME1           TEXT,
  NAME2           TEXT,
  Lagerkorrektur  INTEGER,                 -- stock booking: 0/2/NULL no, 3 on Lager_FilialeNr, else own
  Lager_FilialeNr INTEGER                  -- branch that keeps this branch's stock
);

-- Employee-to-branch assignments.
CREATE TABLE ZMITFIL (
  MitarbeiterNr   INTEGER NOT NULL,
  FilialeNr       INTEGER NOT NULL,
  PRIMARY KEY (MitarbeiterNr, FilialeNr)
);

------------------------------------------------------------------------------------------------
-- Payers, payer groups, prescribers
------------------------------------------------------------------------------------------------

CREATE TABLE KtGruppe (
  KTGruppeNr      INTEGER NOT NULL PRIMARY KEY,
  Bez             TEXT
);

CREATE TABLE Kostentraeger (
  KTNr            INTEGER UNIQUE,
  NAME1           TEXT,
  NAME2           TEXT,
  NAME3           TEXT,
  NAME4           TEXT,
  IKNr            TEXT,                    -- institution code, kept as text
  KTGruppeNr      INTEGER
);

CREATE TABLE verordner (
  VerordnerNr     INTEGER UNIQUE,
  KURZNAME        TEXT,
  ANREDE          TEXT,
  NAME1           TEXT,
  NAME2           TEXT,
  NAME3           TEXT,
  NAME4           TEXT,
  EMAIL           TEXT,
  STRASSE         TEXT,
  PLZ             TEXT,
  ORT             TEXT,
  TELEFON1        TEXT,
  TELEFON2        TEXT,
  TELEFAX         TEXT,
  BetriebsStNr    TEXT,
  IKNr            TEXT,                    -- kept as text
  VA_NR           TEXT                     -- contract-physician number
);

------------------------------------------------------------------------------------------------
-- Customers and their sub-records
------------------------------------------------------------------------------------------------

CREATE TABLE Kunden (
  KundenNr              INTEGER NOT NULL PRIMARY KEY,
  KURZNAME              TEXT,
  NAME1                 TEXT,              -- surname
  NAME2                 TEXT,              -- first name
  NAME3                 TEXT,
  NAME4                 TEXT,
  HTTP                  TEXT,
  EMAIL                 TEXT,
  STRASSE               TEXT,
  POSTFACH              TEXT,
  LKZ                   TEXT,
  PLZ                   TEXT,
  ORT                   TEXT,
  TELEFON1              TEXT,
  TELEFON2              TEXT,
  TELEFAX               TEXT,
  ZUTEXT                TEXT,              -- free text
  KGEBDAT               TEXT,              -- birth date 'YYYY-MM-DD'
  STATUS                TEXT,              -- P, M, F, R or NULL
  KKNR                  INTEGER,           -- payer (Kostentraeger.KTNr) of the health insurer
  MGL_NR1               TEXT,              -- insurance membership number
  VerordnerNr           INTEGER,
  VermittlerNr          INTEGER,
  p_stufe               TEXT,
  ErwStatus             TEXT,
  Per_Chipkarte         INTEGER,
  kuka_nr               INTEGER,
  Krankenhausaufnahme   TEXT,
  Krankenhausentlassung TEXT,
  Zuzahlungsbefreiung   TEXT,
  ZuzahlBefreiung_von   TEXT,
  ZuzahlBefreiung_bis   TEXT,
  Kunde_seit            TEXT,
  Fremdreferenz         INTEGER,
  iban                  TEXT,
  bicswift              TEXT,
  mitarbeiter_anlage    INTEGER,
  PflegeGrad            TEXT,
  KTGruppeNr            INTEGER
);

-- Audit rows of creations.
CREATE TABLE Protokoll (
  Tabelle         TEXT,
  Datum           TEXT,
  MitarbeiterNr   INTEGER,
  PrimaryKey      TEXT,
  Operation       TEXT                     -- i = insert
);

CREATE TABLE KundenSchluessel (
  KundenSchlNr    INTEGER NOT NULL PRIMARY KEY,
  Bez             TEXT
);

CREATE TABLE ZKdKundenSchluessel (
  KundenNr        INTEGER NOT NULL,
  KundenSchlNr    INTEGER NOT NULL,
  PRIMARY KEY (KundenNr, KundenSchlNr)
);

CREATE TABLE VertriebsAktionen (
  VertriebsAktionNr INTEGER NOT NULL PRIMARY KEY,
  Bez               TEXT
);

CREATE TABLE ZKdVertriebsAktionen (
  KundenNr          INTEGER NOT NULL,
  VertriebsAktionNr INTEGER NOT NULL,
  Datum             TEXT,
  MitarbeiterNr     INTEGER
);

CREATE TABLE AnsprechpartnerPosition (
  AnsprechPositionNr INTEGER NOT NULL PRIMARY KEY,
  Bez                TEXT
);

-- Contact persons; KENNUNG names the kind of owner ('KUN' = customer), INTNR its number.
CREATE TABLE Ansprech (
  KENNUNG            TEXT,
  INTNR              INTEGER,
  NAME1              TEXT,
  NAME2              TEXT,
  EMAIL              TEXT,
  PLZ                TEXT,
  ORT                TEXT,
  STRASSE            TEXT,
  TELEFON1           TEXT,
  TELEFON2           TEXT,
  AlternativRgEmpf   INTEGER,             -- flag: alternative invoice receiver
  Lieferanschrift    INTEGER,             -- flag: delivery address
  AnsprechPositionNr INTEGER
);

------------------------------------------------------------------------------------------------
-- Articles, suppliers, units, stock
------------------------------------------------------------------------------------------------

-- Product groups of articles and of rehabilitation aids.
CREATE TABLE Warengruppe (
  WarengruppeNr   INTEGER NOT NULL PRIMARY KEY,
  Name            TEXT
);

CREATE TABLE Lieferant (
  LieferantNr           INTEGER NOT NULL PRIMARY KEY,
  KURZNAME              TEXT,
  NAME1                 TEXT,
  NAME2                 TEXT,
  SaniLieferantenNummer TEXT
);

CREATE TABLE Mengeneinheit (
  MengeneinheitId INTEGER NOT NULL PRIMARY KEY,
  Bez             TEXT,
  Stueckanzahl    INTEGER
);

CREATE TABLE Artikel (
  IntArtikelNr        INTEGER NOT NULL PRIMARY KEY,
  WarengruppeNr       INTEGER,            -- with ArtikelNr the nine-digit article code
  ArtikelNr           INTEGER,
  GTIN                TEXT,
  EAN                 TEXT,
  SaniZentralNummer   TEXT,
  PharmaZentralNummer TEXT,
  alternnr            TEXT,
  himi_nr             TEXT,               -- number in the aid catalogue
  LfArtikelNr         TEXT,               -- supplier's article number
  HstArtikelNr        TEXT,               -- manufacturer's article number
  LieferantNr         INTEGER,
  KurzBez             TEXT,
  Bez1                TEXT,
  Bez2                TEXT,
  Bez3                TEXT,
  Eigenschaft1        TEXT,
  Eigenschaft2        TEXT,
  Eigenschaft3        TEXT,
  MWST_VH0            TEXT,               -- VAT class: V full rate, H reduced, 0 none
  VkNettoPrv          REAL,
  VkBruttoPrv         REAL,
  mengeneinheitid     INTEGER,
  Lagerkorrektur      INTEGER             -- 1 = stock booking allowed
);

-- Stock of an article in a branch.
CREATE TABLE ArtikelFiliale (
  FilialeNr       INTEGER NOT NULL,
  IntArtikelNr    INTEGER NOT NULL,
  Lagerbestand    REAL,                   -- free stock
  AuftragsBestand REAL,                   -- stock reserved for orders
  PRIMARY KEY (FilialeNr, IntArtikelNr)
);

-- Stock movement journal.
CREATE TABLE ArtikelBewegung (
  IntArtikelNr          INTEGER,
  FilialeNr             INTEGER,
  Datum                 TEXT,
  LagerbestandAlt       REAL,
  BewegungKZ            TEXT,
  Bewegung              REAL,
  LagerbestandNeu       REAL,
  Bemerkung1            TEXT,
  VorgangKennung        TEXT,
  MitarbeiterNr         INTEGER,
  BewegungAktion        TEXT,
  BewegungBelegNr       INTEGER,
  BewegungBelegPosition INTEGER,
  grund_euro            INTEGER
);

CREATE TABLE Lieferschein (
  LieferscheinNr  INTEGER NOT NULL PRIMARY KEY,
  Datum           TEXT
);

-- Delivery-note positions.
CREATE TABLE LSPosition (
  LieferscheinNr  INTEGER NOT NULL,
  KundenNr        INTEGER,
  VorgangNr       INTEGER,
  AuftragNr       INTEGER,
  IntArtikelNr    INTEGER
);

------------------------------------------------------------------------------------------------
-- Rehabilitation aids
------------------------------------------------------------------------------------------------

CREATE TABLE REHASTATUS (
  STATUS          INTEGER NOT NULL PRIMARY KEY,
  BEZEICHNUNG     TEXT
);

CREATE TABLE Lagerort (
  LagerortNr      INTEGER NOT NULL PRIMARY KEY,
  Bez             TEXT
);

CREATE TABLE Rehamittel (
  REHANR          INTEGER NOT NULL PRIMARY KEY,
  DATUM_ANL       TEXT,                   -- created
  WARENGRUPPENR   INTEGER,                -- product group (Warengruppe)
  KURZBEZEICHNUNG TEXT,
  BEZEICHNUNG1    TEXT,
  BEZEICHNUNG2    TEXT,
  Bezeichnung3    TEXT,
  EIGEN           INTEGER,                -- 1 = the store's own aid
  MODELL          TEXT,
  FAHRGNR         TEXT,                   -- chassis number
  SERIENNR        TEXT,                   -- serial number
  SITZBREITE      TEXT,
  BAUJAHR         TEXT,
  SONSTIGES       TEXT,
  STATUS          INTEGER,                -- REHASTATUS
  REGISTERNUMMER  TEXT,
  inventarnr      TEXT,
  HIMI_NR         TEXT,                   -- number in the aid catalogue
  FILIALENR       INTEGER,
  KTNR            INTEGER,                -- payer (Kostentraeger)
  KUNDENNR        INTEGER,                -- customer who holds the aid
  lagerortnr      INTEGER,                -- storage place (Lagerort)
  zustand         INTEGER,
  neuwert         REAL,                   -- value when new
  Grund_Euro      INTEGER,
  Abgeschrieben   INTEGER,
  GWG             INTEGER,
  kttyp           INTEGER,
  Archiv          INTEGER
);

-- Movement journal of the aids.
CREATE TABLE REHABEWEGUNGEN (
  rehanr          INTEGER,
  Datum           TEXT,
  KTNR_V          INTEGER,
  sonstiges       TEXT,
  vorgangsart     INTEGER,                -- 2 hand-out, 4 return, 15 storage entry, 19 relocation
  mitarbeiternr   INTEGER,
  inventarnr      TEXT,
  lagerortnr_von  INTEGER,
  lagerortnr_nach INTEGER,
  Belegart        TEXT,
  BelegNr         INTEGER,
  BelegPos        INTEGER
);

-- Aid identification on receipt positions.
CREATE TABLE BelegPositionRM (
  BelegArt        TEXT NOT NULL,
  BelegNr         INTEGER NOT NULL,
  BelegPosition   INTEGER NOT NULL,
  Registernummer  TEXT,
  Himi_Nr         TEXT,
  PRIMARY KEY (BelegArt, BelegNr, BelegPosition)
);

-- Safety-check plan of an aid.
CREATE TABLE RehaSTK (
  RehaNr          INTEGER,
  STKArtNr        INTEGER,
  STKDurchfuehren INTEGER,
  STKTage         INTEGER,
  Vorschlag       TEXT,
  UNIQUE (RehaNr, STKArtNr)
);

-- Safety checks carried out, numbered per aid.
CREATE TABLE RehaSTKHistorie (
  RehaNr          INTEGER NOT NULL,
  STKArtNr        INTEGER,
  LfdNr           INTEGER NOT NULL,
  MitarbeiterNr   INTEGER,
  Vorschlag       TEXT,
  Durchfuehrung   TEXT,
  PRIMARY KEY (RehaNr, LfdNr)
);

------------------------------------------------------------------------------------------------
-- Supply cases
------------------------------------------------------------------------------------------------

CREATE TABLE Fallversorgung (
  FallVNr         INTEGER NOT NULL PRIMARY KEY,
  KundenNr        INTEGER,
  RehaNr          INTEGER,
  KTNr            INTEGER,
  Beginn          TEXT,
  Ende            TEXT,
  FallVArtNr      INTEGER,
  storno          INTEGER,
  kttyp           INTEGER,
  Fallversorgung  INTEGER
);

CREATE TABLE FallVersorgungsPosition (
  FallVNr         INTEGER NOT NULL,
  FallVPosition   INTEGER NOT NULL,
  BelegNr         INTEGER,
  BelegArt        TEXT,
  BelegPos        INTEGER,
  KundenNr        INTEGER,
  RehaNr          INTEGER,
  KtNr            INTEGER,
  MitarbeiterNr   INTEGER,
  IntArtikelNr    INTEGER,
  Preis           REAL,
  FallVArtNr      INTEGER,
  grund_euro      INTEGER,
  datum           TEXT,
  StornoBelegPos  INTEGER,
  kttyp           INTEGER,
  PauschalArtNr   INTEGER,
  FilialeNr       INTEGER,
  BelegPosVorabKz INTEGER,
  PRIMARY KEY (FallVNr, FallVPosition)
);

------------------------------------------------------------------------------------------------
-- Orders
------------------------------------------------------------------------------------------------

CREATE TABLE auftrag (
  AuftragNr              INTEGER NOT NULL PRIMARY KEY,
  Datum                  TEXT,
  Betreff                TEXT,
  KundenNr               INTEGER,
  KDNAME1                TEXT,
  KDNAME2                TEXT,
  KTTyp                  INTEGER,
  KTNr                   INTEGER,
  filialenr              INTEGER,
  AuftragStatusNr        INTEGER,         -- current status
  AuftragStatProtTransNr INTEGER,         -- transaction number of the setting that made it current
  AuPosWWLfdNrMax        INTEGER,         -- highest running number of the material list
  SumGNetto              REAL,
  SumGBrutto             REAL,
  SumTZ                  REAL,
  SumDB1                 REAL,
  SumMWSTHalb            REAL,
  SumMWSTVoll            REAL,
  SumGNettoMwStHalb      REAL,
  SumGNettoMwStVoll      REAL,
  SumGBruttoMwStHalb     REAL,
  SumGBruttoMwStVoll     REAL,
  SumGNettoIntFall       REAL,
  SumGBruttoIntFall      REAL
);

-- Order positions (spelled Auftragsposition and AuftragsPosition by the statements).
CREATE TABLE Auftragsposition (
  AuftragNr                  INTEGER NOT NULL,
  AUPosition                 INTEGER,
  LfdNr                      INTEGER,     -- running number, gives the order of the positions
  IntArtikelNr               INTEGER,
  Leistungskennziffer        INTEGER,     -- 12 rental; 0, 2, 3, 8, 9 carry the aid-catalogue number
  RehaNr                     INTEGER,
  FallVNr                    INTEGER,
  FallVArtNr                 INTEGER,
  RMSperre                   INTEGER,
  VersorgungsZeitraumVon     TEXT,
  VersorgungsZeitraumBis     TEXT,
  himi_nr                    TEXT,
  ZKennung                   TEXT,
  PosText                    TEXT,
  AnwendungsOrt              TEXT,        -- place of application
  MWSt_VH0                   TEXT,        -- VAT class: V full rate, anything else reduced
  MWSt_Satz                  REAL,        -- VAT rate in percent
  EPreisBrutto               REAL,
  EPreisBruttoRabatt         REAL,
  EPreisNetto                REAL,
  EPreisNettoRabatt          REAL,
  GPreisBrutto               REAL,
  GPreisBruttoRabatt         REAL,
  GPreisBruttoRabattZuSchlag REAL,
  GPreisBruttoRabattZuZahl   REAL,
  GPreisNetto                REAL,
  GPreisNettoRabatt          REAL,
  GPreisNettoRabattZuSchlag  REAL,
  GPreisNettoRabattZuZahl    REAL,
  TZ                         REAL,
  DB1                        REAL,
  WirtZuzahlung              REAL,
  EWirtZuzahlung             REAL,
  WirtZuzahlungVorb          REAL,
  EWirtZuzahlungVorb         REAL,
  Zuzahlung                  REAL,        -- statutory co-payment
  ZuzahlungNetto             REAL,
  ZuzahlungArt               INTEGER,
  ZuzahlungGruppeNr          INTEGER,
  ZuzahlungLfdNr             INTEGER,
  ZuzahlungBerech            TEXT,
  ZuzahlungGruppeHauptKz     INTEGER,
  UNIQUE (AuftragNr, AUPosition)
);

-- Status marks an order carries.
CREATE TABLE AuftragStatusZuordnung (
  AuftragNr              INTEGER NOT NULL,
  AuftragStatusNr        INTEGER NOT NULL,
  AuftragStatProtTransNr INTEGER,
  PRIMARY KEY (AuftragNr, AuftragStatusNr)
);

-- Protocol of status settings (aktionkz 0) and removals (aktionkz 1).
CREATE TABLE AuftragStatusProtokoll (
  AuftragNr              INTEGER NOT NULL,
  AuftragStatusNr_von    INTEGER,
  AuftragStatusNr_nach   INTEGER,
  datum                  TEXT,
  mitarbeiternr          INTEGER,
  bemerkung              TEXT,
  aktionkz               INTEGER,
  AuftragStatProtTransNr INTEGER
);

-- Material lists of orders; Id is assigned by the database.
CREATE TABLE AuftragPosWW (
  Id                  INTEGER PRIMARY KEY,
  AuftragNr           INTEGER,
  IntArtikelNr        INTEGER,
  LfdNr               INTEGER,
  LfdNrWW             INTEGER,
  AUPosition          INTEGER,
  Menge               INTEGER,
  MengeGeliefert      INTEGER,
  MengeRetoure        INTEGER,
  EkNetto             REAL,
  VkNetto             REAL,
  Edit                INTEGER,
  grund_euro          INTEGER,
  AKennung            TEXT,
  FilialeNr           INTEGER,
  mengenstatistik     INTEGER,
  Strecke             INTEGER,
  RMSperre            INTEGER,
  VGNr                INTEGER,
  MaterialLNr         INTEGER,
  Auftragsbestand_flg INTEGER,            -- 1 = booked against the stock
  Bemerkung           TEXT
);

------------------------------------------------------------------------------------------------
-- Processes
------------------------------------------------------------------------------------------------

CREATE TABLE Vorgangsarten (
  Vorgangsart     INTEGER NOT NULL PRIMARY KEY,
  Bezeichnung     TEXT
);

CREATE TABLE VorgangsSteuer (
  VOSteuerNr      INTEGER NOT NULL PRIMARY KEY,
  Bez             TEXT
);

CREATE TABLE Versorgungsart (
  VersorgungsArtNr INTEGER NOT NULL PRIMARY KEY,
  bez              TEXT
);

CREATE TABLE Vorgang (
  VorgangNr          INTEGER NOT NULL PRIMARY KEY,
  Datum              TEXT,
  Problem            TEXT,
  Vereinbarung       TEXT,
  Kundentermin       TEXT,
  KundenTermin_bis   TEXT,
  KundenNr           INTEGER,
  KlassifizierungId  INTEGER,
  InternerVermittler INTEGER,
  Zusatztext         TEXT,
  Vorgangsart        INTEGER,
  VOSteuerNr         INTEGER,
  versorgungsartnr   INTEGER,
  MitarbeiterNr      INTEGER,
  statusnr           INTEGER,
  FilialeNr          INTEGER,
  Fremdreferenz      TEXT,
  UpdDatum           TEXT,
  MitarbeiterNrUpd   INTEGER
);

-- Protocol of classification changes.
CREATE TABLE VorgangKlassProt (
  VorgangKlassProtNr   INTEGER NOT NULL PRIMARY KEY,
  VorgangNr            INTEGER,
  KlassifizierungIdNeu INTEGER,
  KlassifizierungIdAlt INTEGER,
  MitarbeiterNr        INTEGER,
  Datum                TEXT
);

------------------------------------------------------------------------------------------------
-- Follow-ups
------------------------------------------------------------------------------------------------

CREATE TABLE Wiedervorlagen (
  Bereich         TEXT,
  SatzNr          INTEGER,
  ErfMitarbeiter  INTEGER,
  MitarbeiterNr   INTEGER,
  Erfdatum        TEXT,
  Bemerkung       TEXT,
  Archiv          INTEGER,
  ZeitraumTage    INTEGER,
  gelesen         INTEGER,
  Datum           TEXT,
  WVZusatzNr      INTEGER,
  BereichArt      TEXT,
  SatzNr2         INTEGER,
  WVNrSend        INTEGER
);

CREATE TABLE WVZusatz (
  WVZusatzNr      INTEGER NOT NULL PRIMARY KEY,
  WVGruppeNr      INTEGER
);

-- Members of follow-up groups.
CREATE TABLE ZMitWVGruppe (
  WVGruppeNr      INTEGER NOT NULL,
  MitarbeiterNr   INTEGER,
  UNIQUE (WVGruppeNr, MitarbeiterNr)
);

------------------------------------------------------------------------------------------------
-- Sequence and process control
------------------------------------------------------------------------------------------------

CREATE TABLE AblaufSteuer (
  AblaufSteuerNr  INTEGER UNIQUE,
  Beschreibung    TEXT,
  ParentNummer    INTEGER,
  VOSteuerNr      INTEGER,
  ProzessSteuerNr INTEGER,
  Ladenverkauf    INTEGER                 -- 1 = shop sale
);

CREATE TABLE ProzessSteuer (
  ProzessSteuerNr INTEGER NOT NULL PRIMARY KEY,
  Bez             TEXT
);

CREATE TABLE ProzessSteuerPos (
  ProzessSteuerNr       INTEGER NOT NULL,
  ProzessSteuerPosition INTEGER NOT NULL,
  VOSteuerNr            INTEGER,
  PRIMARY KEY (ProzessSteuerNr, ProzessSteuerPosition)
);

CREATE TABLE ProzessSteuerPos_KTG (
  ProzessSteuerNr       INTEGER NOT NULL,
  ProzessSteuerPosition INTEGER NOT NULL,
  KTGruppeNr            INTEGER NOT NULL,
  PRIMARY KEY (ProzessSteuerNr, ProzessSteuerPosition, KTGruppeNr)
);

------------------------------------------------------------------------------------------------
-- Document store
------------------------------------------------------------------------------------------------

-- One row per stored file. The database assigns StammDatenDateiNr as the next number after the
-- highest one in use; the service predicts that number before its insert.
CREATE TABLE StammdatenDateien (
  StammDatenDateiNr INTEGER PRIMARY KEY,
  Kennung           TEXT,                 -- owner kind: KUN, VOR, AUF, RMV
  IntNr             INTEGER,              -- owner number
  MitarbeiterNr     INTEGER,
  Dateiname         TEXT,
  Datum             TEXT,
  Beschreibung      TEXT,
  SaveDateiname     TEXT
);

-- The service counts the highest number of an empty table as 1 and so predicts 2 for the first
-- file; give the first row that number, as the business database does.
CREATE TRIGGER StammdatenDateien_erste_Nummer AFTER INSERT ON StammdatenDateien
WHEN NEW.StammDatenDateiNr = 1
  AND NOT EXISTS (SELECT 1 FROM StammdatenDateien WHERE StammDatenDateiNr <> 1)
BEGIN
  UPDATE StammdatenDateien SET StammDatenDateiNr = 2 WHERE StammDatenDateiNr = 1;
END;

------------------------------------------------------------------------------------------------
-- Counters, switches and constants (their rows: base.sql)
------------------------------------------------------------------------------------------------

-- Global number ranges: Wert holds the last number handed out.
CREATE TABLE Nummernkreise (
  LfdNr           INTEGER NOT NULL PRIMARY KEY,
  Bez             TEXT,
  Wert            INTEGER
);

-- Number ranges per branch.
CREATE TABLE FilialNummernkreise (
  LfdNr           INTEGER NOT NULL,
  FilialNr        INTEGER NOT NULL,
  Wert            INTEGER,
  PRIMARY KEY (LfdNr, FilialNr)
);

-- Program switches. The column order matters: the service reads the second column of
-- "ProgrammSchalter.*" as Wert.
CREATE TABLE ProgrammSchalter (
  LfdNr           INTEGER NOT NULL PRIMARY KEY,
  Wert            INTEGER,
  bez             TEXT
);

CREATE TABLE WERTKONSTANTEN (
  LfdNr           INTEGER NOT NULL PRIMARY KEY,
  Wert1           TEXT,
  Bez             TEXT
);
