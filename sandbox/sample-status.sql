-- Sandbox sample data for order status, material lists and stock booking.
--
-- With sample.sql every refusal of a stock booking can be tried by hand on order 30007's
-- material list (entries 5 to 12):
--   entry 3   article 5 not released for stock booking
--   entry 5   branch 4: no stock booking (stock correction 0)
--   entry 6   free stock 25 of article 3 in branch 1, quantity 30
--   entry 7   article 2 has no stock row in branch 2
--   entry 8   article 99 does not exist
--   entry 9   branch 99 does not exist
--   entry 10  booked, quantity 2, order stock of article 4 in branch 1 only 1 (taking back fails)
--   entry 11  branch 61: stock kept elsewhere (correction 3) but no stock branch named
--   entry 12  branch 62: no stock booking (stock correction 2)
--   entry 13  branch 63: no stock booking (stock correction not set)
--   entry 2   booked: booking it again fails, taking it back works

INSERT INTO Filiale (FilialeNr, KURZNAME, NAME1, NAME2, Lagerkorrektur, Lager_FilialeNr) VALUES
  (61, 'LAGERLOS', 'Sanitätshaus Lindenberg', 'Abholstation ohne Lager', 3, NULL),
  (62, 'MESSE',    'Sanitätshaus Lindenberg', 'Messestand',              2, NULL),
  (63, 'NEU',      'Sanitätshaus Lindenberg', 'Neueröffnung',            NULL, NULL);

INSERT INTO FilialNummernkreise (LfdNr, FilialNr, Wert) VALUES
  (1, 61, 6100000),
  (1, 62, 6200000),
  (1, 63, 6300000);

INSERT INTO AuftragPosWW (Id, AuftragNr, IntArtikelNr, LfdNr, LfdNrWW, AUPosition, Menge, MengeGeliefert,
                          MengeRetoure, EkNetto, VkNetto, Edit, grund_euro, AKennung, FilialeNr,
                          mengenstatistik, Strecke, RMSperre, VGNr, MaterialLNr, Auftragsbestand_flg,
                          Bemerkung) VALUES
  (8,  30007, 99, 4, 4, 0, 1, 1, 0, 10.0, 0, 1, 1, 'F', 1,  0, 0, 0, 0, 0, 0, 'Artikel gelöscht'),
  (9,  30007, 1,  5, 5, 0, 1, 1, 0, 89.9, 0, 1, 1, 'F', 99, 0, 0, 0, 0, 0, 0, 'Filiale aufgelöst'),
  (10, 30007, 4,  6, 6, 0, 2, 2, 0, 20.0, 0, 1, 1, 'F', 1,  0, 0, 0, 0, 0, 1, 'gebucht, Auftragsbestand zu klein'),
  (11, 30007, 1,  7, 7, 0, 1, 1, 0, 89.9, 0, 1, 1, 'F', 61, 0, 0, 0, 0, 0, 0, NULL),
  (12, 30007, 1,  8, 8, 0, 1, 1, 0, 89.9, 0, 1, 1, 'F', 62, 0, 0, 0, 0, 0, 0, NULL),
  (13, 30007, 1,  9, 9, 0, 1, 1, 0, 89.9, 0, 1, 1, 'F', 63, 0, 0, 0, 0, 0, 0, NULL);

UPDATE auftrag SET AuPosWWLfdNrMax = 9 WHERE AuftragNr = 30007;
