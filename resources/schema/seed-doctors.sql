-- Rows of the doctors' edition.
INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesNum, SeriesType, PrintName, PrintForm, SeriesSr, IsActive, SSeries, CancelDate, SrQtyMv, SrValMv, SrSaleMv, CnSeries, InvSigned, UseSrForm, SrPrintForm, UseSndForm, SndPrintForm, UsePrice, RetailVatMode, GsisSeriesID, MyData_invoiceTypeID, MyData_sendDoc, UseMtrlDesc2, SrMyData_branchCode, MyData_vatExemptionCategory, IsManual, Cseriesid) VALUES
(7001, 'ΠΑΡ', 'Παραγγελία', 0, 1, 'Παραγγελία', NULL, NULL, 0, NULL, 1, 0, 0, 201, NULL, 0, 0, NULL, 0, NULL, 1, 0, NULL, NULL, 0, 0, NULL, NULL, 0, NULL),
(7002, 'ΠΡΣ', 'Προσφορά', 0, 1, 'Προσφορά', NULL, NULL, 0, NULL, 1, 0, 0, 202, NULL, 0, 0, NULL, 0, NULL, 1, 0, NULL, NULL, 0, 0, NULL, NULL, 0, NULL),
(7101, 'ΑΛΔΑ', 'Απόδειξη Λιανικής - Δελτίο Αποστολής', 0, 1, 'Απόδειξη Λιανικής Πώλησης - Δ. Α.', NULL, NULL, 0, NULL, 1, 1, 1, 120, 9401, 1, 0, NULL, 0, NULL, 2, 1, 231, 20, 0, 0, NULL, NULL, 0, NULL),
(7102, 'ΑΛΠ', 'Απόδειξη Λιανικής Πώλησης', 0, 1, 'Απόδειξη Λιανικής Πώλησης', NULL, NULL, 0, NULL, 1, 1, 1, 120, 9402, 1, 0, NULL, 0, NULL, 2, 1, 173, 20, 0, 0, NULL, NULL, 0, NULL),
(7103, 'ΑΠΥ', 'Απόδειξη Παροχής Υπηρεσίων', 0, 2, 'Απόδειξη Παροχής Υπηρεσίων', NULL, NULL, 1, NULL, 1, 1, 1, 120, 9403, 0, 0, NULL, 0, NULL, 1, 0, 174, 21, 1, 0, NULL, 7, 0, NULL),
(7104, 'ΑΕΠ', 'Απόδειξη Επιστροφής', 0, 1, 'Απόδειξη Επιστροφής', NULL, NULL, 0, NULL, 1, -1, -1, 150, 9412, 1, 0, NULL, 0, NULL, 2, 1, 175, 23, 0, 0, NULL, NULL, 0, NULL),
(7105, 'ΑΕΠΔΑ', 'Απόδειξη Επιστροφής Δελτίο Αποστολής', 0, 1, 'Απόδειξη Επιστροφής - Δ. Αποστολής', NULL, NULL, 0, NULL, 1, -1, -1, 150, 9413, 1, 0, NULL, 0, NULL, 2, 1, 235, 23, 0, 0, NULL, NULL, 0, NULL),
(7106, 'ΑΕΠΥ', 'Απόδειξη Επιστροφής Υπηρεσίων', 0, 2, 'Απόδειξη Επιστροφής', NULL, NULL, 1, NULL, 1, -1, -1, 150, 9414, 0, 0, NULL, 0, NULL, 1, 0, 175, 23, 1, 0, NULL, 7, 0, NULL),
(7201, 'ΔΑΠ', 'Δελτίο Αποστολής', 0, 1, 'Δελτίο Αποστολής', NULL, NULL, 0, NULL, 1, 1, 0, 110, 9404, 0, 1, 1, 0, NULL, 1, 0, 158, NULL, 0, 0, NULL, NULL, 0, NULL),
(7202, 'ΤΙΠ', 'Τιμολόγιο Πώλησης', 0, 1, 'Τιμολόγιο Πώλησης', NULL, NULL, 0, NULL, 1, 0, 1, 130, 9405, 0, 0, NULL, 0, NULL, 1, 0, 161, 1, 1, 0, NULL, NULL, 0, NULL),
(7203, 'ΤΔΑ', 'Τιμολόγιο - Δ.Αποστολής', 0, 1, 'Τιμολόγιο - Δ.Αποστολής', NULL, NULL, 0, NULL, 1, 1, 1, 130, 9406, 0, 0, NULL, 0, NULL, 1, 0, 221, 1, 1, 0, NULL, NULL, 0, NULL),
(7204, 'ΤΠΥ', 'Τιμολόγιο Παροχής Υπηρεσιών', 0, 2, 'Τιμολόγιο Παροχής Υπηρεσιών', NULL, NULL, 1, NULL, 1, 1, 1, 130, 9407, 0, 0, NULL, 0, NULL, 1, 0, 162, 7, 1, 0, NULL, 7, 0, NULL),
(7301, 'ΠΤΔΑ', 'Πιστωτικό Τιμολόγιο - Δ.Α.', 0, 1, 'Πιστωτικό Τιμολόγιο', NULL, NULL, 0, NULL, 1, -1, -1, 140, 9408, 0, 0, NULL, 0, NULL, 1, 0, 236, 14, 1, 0, NULL, NULL, 0, NULL),
(7302, 'ΠΤΕ', 'Πιστωτικό Τιμολόγιο - Έκπτωσης', 0, 1, 'Πιστωτικό Τιμολόγιο', NULL, NULL, 0, 7301, 1, 0, -1, 140, 9409, 0, 0, NULL, 0, NULL, 1, 0, 169, 14, 1, 0, NULL, NULL, 0, NULL),
(7303, 'ΠΤΙ', 'Πιστωτικό Τιμολόγιο Πώλησης', 0, 1, 'Πιστωτικό Τιμολόγιο', NULL, NULL, 0, 7301, 1, 0, -1, 140, 9410, 0, 0, NULL, 0, NULL, 1, 0, 169, 14, 1, 0, NULL, NULL, 0, NULL),
(7304, 'ΠΤΥ', 'Πιστωτικό Τιμολόγιο Παροχής Υπηρεσιών', 0, 2, 'Πιστωτικό Τιμολόγιο', NULL, NULL, 1, 7301, 1, -1, -1, 140, 9411, 0, 0, NULL, 0, NULL, 1, 0, 169, 14, 1, 0, NULL, 7, 0, NULL),
(9401, 'ΑΑΛΔ', 'Ακυρωτικό Απόδειξης Λιανικής - Δ.Α.', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, NULL, 1, -1, -1, 160, NULL, 1, 0, NULL, 0, NULL, 2, 1, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9402, 'ΑΑΛΠ', 'Ακυρωτικό Απόδειξης Λιανικής Πώλησης', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, -1, -1, 160, NULL, 1, 0, NULL, 0, NULL, 2, 1, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9403, 'ΑΑΠΥ', 'Ακυρωτικό Απόδειξης Παροχής Υπηρεσίων', 0, 2, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, -1, -1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9404, 'ΑΔΑΠ', 'Ακυρωτικό Δελτίο Αποστολής', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, -1, 0, 160, NULL, 0, 1, 1, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9405, 'ΑΤΙΠ', 'Ακυρωτικό Τιμολόγιο Πώλησης', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, 0, -1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9406, 'ΑΤΔΑ', 'Ακυρωτικό Τιμολόγιο - Δ.Αποστολής', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, -1, -1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9407, 'ΑΤΠΥ', 'Ακυρωτικό Τιμολόγιο Παροχής Υπηρεσιών', 0, 2, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, -1, -1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9408, 'ΑΠΤΔ', 'Ακυρωτικό Πιστωτικό Τιμολόγιο - Δ.Α.', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, 1, 1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9409, 'ΑΠΤΕ', 'Ακυρωτικό Πιστωτικό Τιμ. - Έκπτωσης', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, 0, 1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9410, 'ΑΠΤΙ', 'Ακυρωτικό Πιστωτικό Τιμολόγιο Πώλησης', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, 0, 1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9411, 'ΑΠΤΥ', 'Ακυρωτικό Πιστωτικό Τιμ. Παροχής Υπηρεσιών', 0, 2, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, 1, 1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9412, 'ΑΑΕΠ', 'Ακυρωτικό Απόδειξης Επιστροφής', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, 1, 1, 160, NULL, 1, 0, NULL, 0, NULL, 2, 1, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9413, 'ΑΑΕΠΔΑ', 'Ακυρωτικό Απόδειξης Επιστροφής - Δ.Α.', 0, 1, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, 1, 1, 160, NULL, 1, 0, NULL, 0, NULL, 2, 1, 215, NULL, 0, 0, NULL, NULL, 0, NULL),
(9414, 'ΑΑΕΠΥ', 'Ακυρωτικό Απόδειξης Επιστροφής Υπηρεσίων', 0, 2, 'Ειδικό Ακυρωτικό Στοιχείο', NULL, NULL, 1, 9401, 1, 1, 1, 160, NULL, 0, 0, NULL, 0, NULL, 1, 0, 215, NULL, 0, 0, NULL, NULL, 0, NULL)
GO
INSERT INTO APPLPARAMS (DriverB, PrintCopies, Printer, FooterMessage, LogoPath, PrintForm, SeriesID, PrintInvTime, Sver, EsExPNum, EsExSepr, PrintCopiesNoSig, PrinterNoSig, FooterMessageEng, IsClnt, ClntSer, ProgramType, RepeatedInv, RepeatedInvLine, UseRcmndCustm, RcmndCustmId, PrintCustBalance, CreditPrintForm, CheckAfmExists, IsHotel) VALUES
(0, 2, NULL, NULL, NULL, 'A4P', 7103, 0, '1.3.1.545', 0, '-', 2, NULL, NULL, 0, NULL, 1, 0, 0, 0, NULL, 1, 'CustmPayment', 1, 0)
GO
INSERT INTO MTRLS (MtrlID, MtrlCode, MtrlDesc, Kind, VatCat, Price, MtrunitID, PriceRet, MtrType, IsActive, MtrlAcnID) VALUES
(1, '000001', 'ΙΑΤΡΙΚΕΣ ΥΠΗΡΕΣΙΕΣ', 2, 0, 0, 1, 0, 0, 1, 201)
GO
{RESET_IDENTITY:MTRLS:MtrlID}
GO
{RESET_IDENTITY:CUSTOMERS:CustID}
GO
INSERT INTO SRPRINTFORMS (SrFormID, SrFileName, SrName) VALUES
(1, '_dctrsA5', 'Α5 - ΙΑΤΡΩΝ'),
(2, '_dctrsA5_vat', 'Α5 - ΙΑΤΡΩΝ ΜΕ ΦΠΑ')
