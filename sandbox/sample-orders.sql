-- Sample data for aid orders, safety checks, order positions, processes and follow-ups, beyond
-- sample.sql.
--
-- 30101  three equal positions (19.99 gross, 16.80 net, full rate): /update_rmauftrag writes
--        SumGNetto 50.4, SumGBrutto 59.97, SumMWSTVoll 9.57
-- 30102  lower-case v, zero rate and reduced rate: /update_rmauftrag sums all three as reduced
--        rate (SumMWSTHalb 3.3)
-- 30103  one position of 67.85 at 19 % bearing co-payment: /recalculate_statutory_extra_payment
--        books 6.79 (net 5.71) and leaves 61.06 (net 51.31), adding up to the gross

INSERT INTO auftrag (AuftragNr, Datum, Betreff, KundenNr, KDNAME1, KDNAME2, KTTyp, KTNr, filialenr,
                     SumGNetto, SumGBrutto, SumTZ, SumDB1, SumMWSTHalb, SumMWSTVoll,
                     SumGNettoMwStHalb, SumGNettoMwStVoll, SumGBruttoMwStHalb, SumGBruttoMwStVoll,
                     SumGNettoIntFall, SumGBruttoIntFall) VALUES
  (30101, '2024-10-01 09:00:00', 'Inkontinenzbedarf Oktober', 10002, 'Meißner', 'Gisela', 1, 2, 1,
   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (30102, '2024-10-02 10:30:00', 'Zubehör gemischt', 10003, 'D''Souza', 'Maria', 1, 1, 2,
   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (30103, '2024-10-07 11:00:00', 'Kompressionsstrumpf', 10008, 'Fischer', 'Anneliese', 1, 4, 3,
   57.02, 67.85, 0, 0, 0, 10.83, 0, 57.02, 0, 67.85, 0, 0);

INSERT INTO Auftragsposition (AuftragNr, AUPosition, LfdNr, IntArtikelNr, Leistungskennziffer, RehaNr, FallVNr,
                              FallVArtNr, RMSperre, PosText, MWSt_VH0, MWSt_Satz, EPreisBrutto, EPreisNetto,
                              GPreisBrutto, GPreisNetto, TZ, DB1, Zuzahlung) VALUES
  (30101, 1, 1, 6, 0, NULL, NULL, NULL, 0, 'Inkontinenzvorlage Super', 'V', 19, 19.99, 16.80, 19.99, 16.80, 0, 4, 0),
  (30101, 2, 2, 6, 0, NULL, NULL, NULL, 0, 'Inkontinenzvorlage Super', 'V', 19, 19.99, 16.80, 19.99, 16.80, 0, 4, 0),
  (30101, 3, 3, 6, 0, NULL, NULL, NULL, 0, 'Inkontinenzvorlage Super', 'V', 19, 19.99, 16.80, 19.99, 16.80, 0, 4, 0),
  (30102, 1, 1, 7, 0, NULL, NULL, NULL, 0, 'Tasche für Rollator', 'v', 19, 11.90, 10, 11.90, 10, 0, 3, 0),
  (30102, 2, 2, 4, 0, NULL, NULL, NULL, 0, 'Kniebandage Aktiv', '0', 0, 10, 10, 10, 10, 0, 2, 0),
  (30102, 3, 3, 4, NULL, NULL, NULL, NULL, 0, 'Kniebandage Aktiv', 'H', 7, 21.40, 20, 21.40, 20, 0, 5, 0),
  (30103, 1, 1, 5, 0, NULL, NULL, NULL, 0, 'Kompressionsstrumpf AD Klasse 2', 'V', 19, 67.85, 57.02, 67.85, 57.02,
   0, 20, 1);

-- A check plan entry without check kind or execution flag.
INSERT INTO RehaSTK (RehaNr, STKArtNr, STKDurchfuehren, STKTage, Vorschlag) VALUES
  (4709, NULL, NULL, 180, NULL);
