------------------------------------------------------------------------------------------------
-- Document store: further filed documents, so that a customer's processes and orders and an aid
-- each have more than one (directory names: file 12008 lies at stammdat/12/8/Kostenvoranschlag.pdf)
------------------------------------------------------------------------------------------------

INSERT INTO StammdatenDateien (StammDatenDateiNr, Kennung, IntNr, MitarbeiterNr, Dateiname, Datum,
                               Beschreibung, SaveDateiname) VALUES
  (12008, 'VOR', 20002, 2, 'Kostenvoranschlag.pdf', '2024-02-01 14:00:00', 'Kostenvoranschlag Badewannenlift', '12008.pdf'),
  (12009, 'AUF', 30006, 1, 'Rechnung.pdf',          '2024-06-03 09:00:00', 'Rechnung Rollator', '12009.pdf'),
  (12010, 'RMV', 4701,  3, 'Typenschild.jpg',       '2024-03-05 10:05:00', 'Foto des Typenschilds', '12010.jpg');
