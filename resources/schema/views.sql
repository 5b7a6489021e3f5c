-- Document totals are never stored: these views compute them from the lines.
-- Amounts are rounded with RoundValue's rule (qv_round) on both engines; the
-- rows of a document are added up with UNION ALL, so two equal lines both count.
-- Materials with their unit, accounting category and today's VAT rate.
CREATE VIEW V_MTRLS AS
SELECT m.MtrlID, CASE WHEN m.Kind = 1 THEN 'Εμπόρευμα' ELSE 'Υπηρεσία' END AS KindText, m.MtrlCode, m.MtrlDesc,
       m.MtrlDesc2, m.Barcode, m.VatCat, m.Price, m.PriceRet, m.Remarks, VatPercent(m.VatCat, {CURRENT_DATE}, 0) AS VatP,
       m.MtrunitID, u.Name AS MtrunitName, m.Kind, m.MtrType, m.ExpID, u.Shortcut, m.MtrlAcnID, a.MtrlAcnName, m.IsActive
FROM MTRLS m
JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID
JOIN MTRACNCATEGS a ON a.MtrlAcnID = m.MtrlAcnID
GO
-- Document lines with their material, unit, the document's rate and the line discount as an amount.
CREATE VIEW V_MTRLINES AS
SELECT l.*, m.MtrlCode, m.MtrlDesc2, m.Barcode, u.Shortcut, u.InterCode,
       CASE WHEN i.LowVat = 2 THEN 0 ELSE VatPercent(l.VatCat, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) END AS VatPerc,
       s.RetailVatMode,
       COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0) AS discvalue,
       l.LnDiscAmount AS discperc
FROM INVLINES l
JOIN MTRLS m ON m.MtrlID = l.MtrlID
JOIN MTRUNITS u ON u.MtrunitID = m.MtrunitID
JOIN INVOICES i ON i.InvID = l.InvID
JOIN SERIES s ON s.SeriesID = i.SeriesID
GO
-- Per document and VAT category: net, discount, charges and VAT.
CREATE VIEW V_InvoiceVat AS
SELECT InvID, VatCat, Qty, fAmount, NetAmount, Amount, Expences, discvalue, Taxes, LowVat, VatPerc, AcnEsEx,
       RetailVatMode, DiscPerc,
       CASE WHEN RetailVatMode = 1
            THEN qv_round(fAmount - discvalue - qv_round((fAmount - discvalue) * DiscPerc / 100, -2) - NetAmount
                          + qv_round(Expences * VatPerc / 100, -2), -2)
                 + qv_round(Taxes * VatPerc / 100, -2)
            ELSE qv_round(NetAmount * VatPerc / 100, -2) + qv_round(Expences * VatPerc / 100, -2)
                 + qv_round(Taxes * VatPerc / 100, -2)
       END AS VatAmount,
       qv_round(Expences * VatPerc / 100, -2) AS ExpVatAmount
FROM (
  SELECT d.InvID, d.VatCat, d.Qty, d.fAmount, d.NetAmount - d.Disc AS NetAmount, d.Amount - d.Disc AS Amount,
         d.Expences, d.discvalue, d.Taxes, d.LowVat, d.VatPerc, d.AcnEsEx, d.RetailVatMode, d.DiscPerc
  FROM (
    SELECT r.*, qv_round(r.NetAmount * r.DiscPerc / 100, -2) AS Disc
    FROM (
      SELECT t.InvID, t.VatCat, t.Qty, t.fAmount, t.NetAmount, t.Amount, t.Expences, t.discvalue, t.Taxes, i.LowVat,
             CASE WHEN i.LowVat = 2 THEN 0 ELSE VatPercent(t.VatCat, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) END AS VatPerc,
             CASE WHEN i.LowVat = 2 THEN '00' ELSE VatAcnEsEx(t.VatCat, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) END AS AcnEsEx,
             s.RetailVatMode, COALESCE(i.DiscPerc, 0) AS DiscPerc
      FROM (
        SELECT InvID, VatCat, SUM(Qty) AS Qty, SUM(fAmount) AS fAmount, SUM(NetAmount) AS NetAmount,
               SUM(Amount) AS Amount, SUM(Expences) AS Expences, SUM(discvalue) AS discvalue, SUM(Taxes) AS Taxes
        FROM (
              SELECT l.InvID, l.VatCat, l.Qty, qv_round(l.Qty * l.Price, -2) AS fAmount, l.Amount AS NetAmount, l.Amount,
                     0 AS Expences, COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0) AS discvalue, 0 AS Taxes
              FROM INVLINES l
              UNION ALL
              SELECT ea.InvId, e.ExpVatCat, 0, 0, 0, ea.ExpVal, 0, 0, ea.ExpVal
              FROM EXPENSESANAL ea
              JOIN EXPENSES e ON e.ExpID = ea.ExpID
              UNION ALL
              SELECT i.InvID, i.ExpVatCat, 0, 0, 0, i.Expences, i.Expences, 0, 0
              FROM INVOICES i
              WHERE i.Expences <> 0
        ) u
        GROUP BY InvID, VatCat
      ) t
      JOIN INVOICES i ON i.InvID = t.InvID
      LEFT JOIN SERIES s ON s.SeriesID = i.SeriesID
    ) r
  ) d
) v
GO
-- Per document and VAT category; charges apart from the net.
CREATE VIEW V_InvoiceVat_VatAnal AS
SELECT InvID, VatCat, Qty, fAmount, NetAmount, Amount, Expences, discvalue, Taxes, LowVat, VatPerc, AcnEsEx,
       RetailVatMode, DiscPerc,
       CASE WHEN RetailVatMode = 1
            THEN qv_round(fAmount - qv_round((fAmount - discvalue) * DiscPerc / 100, -2) - NetAmount - discvalue, -2)
            ELSE qv_round(Amount * VatPerc / 100, -2)
       END AS VatAmount,
       qv_round(Expences * VatPerc / 100, -2) AS ExpVatAmount,
       qv_round(Taxes * VatPerc / 100, -2) AS TaxVatAmount,
       CASE WHEN VatCat = 4 THEN 0 ELSE 1 END AS IsVAT
FROM (
  SELECT d.InvID, d.VatCat, d.Qty, d.fAmount, d.NetAmount - d.Disc AS NetAmount, d.Amount - d.Disc AS Amount,
         d.Expences, d.discvalue, d.Taxes, d.LowVat, d.VatPerc, d.AcnEsEx, d.RetailVatMode, d.DiscPerc
  FROM (
    SELECT r.*, qv_round(r.NetAmount * r.DiscPerc / 100, -2) AS Disc
    FROM (
      SELECT t.InvID, t.VatCat, t.Qty, t.fAmount, t.NetAmount, t.Amount, t.Expences, t.discvalue, t.Taxes, i.LowVat,
             CASE WHEN i.LowVat = 2 THEN 0 ELSE VatPercent(t.VatCat, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) END AS VatPerc,
             CASE WHEN i.LowVat = 2 THEN '00' ELSE VatAcnEsEx(t.VatCat, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) END AS AcnEsEx,
             s.RetailVatMode, COALESCE(i.DiscPerc, 0) AS DiscPerc
      FROM (
        SELECT InvID, VatCat, SUM(Qty) AS Qty, SUM(fAmount) AS fAmount, SUM(NetAmount) AS NetAmount,
               SUM(Amount) AS Amount, SUM(Expences) AS Expences, SUM(discvalue) AS discvalue, SUM(Taxes) AS Taxes
        FROM (
              SELECT l.InvID, l.VatCat, l.Qty, qv_round(l.Qty * l.Price, -2) AS fAmount, l.Amount AS NetAmount, l.Amount,
                     0 AS Expences, COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0) AS discvalue, 0 AS Taxes
              FROM INVLINES l
              UNION ALL
              SELECT ea.InvId, e.ExpVatCat, 0, 0, 0, 0, 0, 0, ea.ExpVal
              FROM EXPENSESANAL ea
              JOIN EXPENSES e ON e.ExpID = ea.ExpID
        ) u
        GROUP BY InvID, VatCat
        UNION ALL
        SELECT i.InvID, i.ExpVatCat, 0, 0, 0, 0, i.Expences, 0, 0
        FROM INVOICES i
        WHERE i.Expences <> 0
      ) t
      JOIN INVOICES i ON i.InvID = t.InvID
      LEFT JOIN SERIES s ON s.SeriesID = i.SeriesID
    ) r
  ) d
) v
GO
-- Per document and VAT category and accounting category of the material; charges apart from the net.
CREATE VIEW V_InvoiceVat_VatAnal_myDATA AS
SELECT InvID, VatCat, MtrlAcnID, Qty, fAmount, NetAmount, Amount, Expences, discvalue, Taxes, LowVat, VatPerc, AcnEsEx,
       RetailVatMode, DiscPerc,
       CASE WHEN RetailVatMode = 1
            THEN qv_round(fAmount - qv_round((fAmount - discvalue) * DiscPerc / 100, -2) - NetAmount - discvalue, -2)
            ELSE qv_round(Amount * VatPerc / 100, -2)
       END AS VatAmount,
       qv_round(Expences * VatPerc / 100, -2) AS ExpVatAmount,
       qv_round(Taxes * VatPerc / 100, -2) AS TaxVatAmount,
       CASE WHEN VatCat = 4 THEN 0 ELSE 1 END AS IsVAT
FROM (
  SELECT d.InvID, d.VatCat, d.MtrlAcnID, d.Qty, d.fAmount, d.NetAmount - d.Disc AS NetAmount, d.Amount - d.Disc AS Amount,
         d.Expences, d.discvalue, d.Taxes, d.LowVat, d.VatPerc, d.AcnEsEx, d.RetailVatMode, d.DiscPerc
  FROM (
    SELECT r.*, qv_round(r.NetAmount * r.DiscPerc / 100, -2) AS Disc
    FROM (
      SELECT t.InvID, t.VatCat, t.MtrlAcnID, t.Qty, t.fAmount, t.NetAmount, t.Amount, t.Expences, t.discvalue, t.Taxes, i.LowVat,
             CASE WHEN i.LowVat = 2 THEN 0 ELSE VatPercent(t.VatCat, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) END AS VatPerc,
             CASE WHEN i.LowVat = 2 THEN '00' ELSE VatAcnEsEx(t.VatCat, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) END AS AcnEsEx,
             s.RetailVatMode, COALESCE(i.DiscPerc, 0) AS DiscPerc
      FROM (
        SELECT InvID, VatCat, MtrlAcnID, SUM(Qty) AS Qty, SUM(fAmount) AS fAmount, SUM(NetAmount) AS NetAmount,
               SUM(Amount) AS Amount, SUM(Expences) AS Expences, SUM(discvalue) AS discvalue, SUM(Taxes) AS Taxes
        FROM (
              SELECT l.InvID, l.VatCat, m.MtrlAcnID, l.Qty, qv_round(l.Qty * l.Price, -2) AS fAmount, l.Amount AS NetAmount, l.Amount,
                     0 AS Expences, COALESCE(qv_round(qv_round(l.Qty * l.Price, -2) * l.LnDiscAmount / 100, -2), 0) AS discvalue, 0 AS Taxes
              FROM INVLINES l
              JOIN MTRLS m ON m.MtrlID = l.MtrlID
              UNION ALL
              SELECT ea.InvId, e.ExpVatCat, -1, 0, 0, 0, 0, 0, 0, ea.ExpVal
              FROM EXPENSESANAL ea
              JOIN EXPENSES e ON e.ExpID = ea.ExpID
        ) u
        GROUP BY InvID, VatCat, MtrlAcnID
        UNION ALL
        SELECT i.InvID, i.ExpVatCat, -1, 0, 0, 0, 0, i.Expences, 0, 0
        FROM INVOICES i
        WHERE i.Expences <> 0
      ) t
      JOIN INVOICES i ON i.InvID = t.InvID
      LEFT JOIN SERIES s ON s.SeriesID = i.SeriesID
    ) r
  ) d
) v
GO
-- Per document: header, counterpart, series, payment method and totals.
CREATE VIEW V_INVOICES AS
SELECT i.InvID, i.SeriesID, i.InvNum, i.InvDate, i.InvStTime, i.CustID, i.RelDoc, i.ShipKind, i.Shipment, i.PaymentID,
       i.FromLoc, i.DestLoc, i.TruckNo, i.Discount, i.Tax, i.TaxDesc, i.Expences, i.ExpDesc, i.ExpVatCat, i.Remarks,
       i.LowVat, i.IsCancel, i.InvIDS, i.RcptCardNum, i.NoVatArticle, i.TaxWithVat, i.MyData_invoiceUid,
       i.MyData_invoiceMark, i.MyData_cancelledByMark, i.DiscPerc, i.MyData_vatExemptionCategory,
       COALESCE(i.MyData_invoiceTypeID, s.MyData_invoiceTypeID) AS MyData_invoiceTypeID,
       i.MyData_DHcorrelatedInvoices, i.AcmdnTaxPrevInvID,
       c.CustName, c.VatNum, c.Address, c.Zip, c.City, c.Phone, c.Fax, c.JobType, c.Email, c.DOYDATA, dy.DOYNAME,
       c.CountryID, co.CountryName, co.CountryInterName, c.CustAcnID, ca.CustAcnName,
       t.TotQty, t.fAmount, t.NetAmount, t.Amount, t.VatAmount, t.ExpVatAmount, t.Amount + t.VatAmount AS TotAmount,
       s.PrintName, s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) AS InvCode, s.SeriesType, s.SeriesCode, NULLIF(s.SeriesSr, '') AS SeriesSrOld,
       s.CancelDate, s.SrQtyMv, s.SrValMv, s.SrSaleMv, s.CnSeries, s.SSeries, s.InvSigned, s.UseSrForm, s.SrPrintForm,
       s.UseSndForm, s.SndPrintForm, s.UsePrice, s.RetailVatMode, g.GsisSeriesCode, COALESCE(s.MyData_sendDoc, 0) AS MyData_sendDoc,
       COALESCE(s.SrMyData_branchCode, (SELECT cm.MyData_branchCode FROM COMPANY cm ORDER BY cm.COMPANY LIMIT 1)) AS MyData_branchCode,
       p.Name AS PaymentName, p.MyData_paymentMethodType, p.isAutoPayment,
       (SELECT MAX(n.LastInvID) FROM NewMyDataSeries n) AS LastInvIDMyData,
       CASE WHEN i.InvID <= (SELECT MAX(n.LastInvID) FROM NewMyDataSeries n) THEN NULLIF(s.SeriesSr, '') ELSE s.SeriesCode END AS SeriesSr
FROM INVOICES i
JOIN CUSTOMERS c ON c.CustID = i.CustID
JOIN SERIES s ON s.SeriesID = i.SeriesID
JOIN PAYMENT p ON p.PaymentID = i.PaymentID
LEFT JOIN COUNTRY co ON co.CountryID = c.CountryID
LEFT JOIN CUSTACNCATEGS ca ON ca.CustAcnID = c.CustAcnID
LEFT JOIN GSISSERIES g ON g.GsisSeriesID = s.GsisSeriesID
LEFT JOIN DOYDATA dy ON dy.DOYDATA = c.DOYDATA
LEFT JOIN (
  SELECT InvID, SUM(Qty) AS TotQty, SUM(fAmount) AS fAmount, SUM(NetAmount) AS NetAmount, SUM(Amount) AS Amount,
         SUM(VatAmount) AS VatAmount, SUM(ExpVatAmount) AS ExpVatAmount
  FROM V_InvoiceVat
  GROUP BY InvID
) t ON t.InvID = i.InvID
GO
-- Per document and VAT rate: header and totals.
CREATE VIEW V_INVOICES_VATANAL AS
SELECT i.InvID, i.CustID, i.DestLoc, i.Discount, i.ExpDesc,
       CASE WHEN a.ExpVatAmount > 0 THEN i.ExpVatCat ELSE 0 END AS ExpVatCat,
       a.Expences, i.FromLoc, i.InvDate, i.InvIDS, i.InvNum, i.InvStTime, i.IsCancel, i.LowVat, i.NoVatArticle,
       i.PaymentID, i.RcptCardNum, i.RelDoc, i.Remarks, i.SeriesID, i.ShipKind, i.Shipment, i.Tax, i.TaxDesc, i.TruckNo,
       i.TaxWithVat, i.MyData_vatExemptionCategory, i.AcmdnTaxPrevInvID,
       c.CustName, c.VatNum, c.Address, c.Zip, c.City, c.Phone, c.Fax, c.JobType, c.Email, c.DOYDATA, dy.DOYNAME,
       c.CountryID, co.CountryName, co.CountryInterName,
       a.TotQty, a.fAmount, a.NetAmount, a.Amount, a.VatAmount, a.ExpVatAmount, a.TaxVatAmount, a.Taxes, a.VatPerc,
       a.NetAmount + a.VatAmount AS TotAmount,
       s.PrintName, s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) AS InvCode, s.SeriesType, s.SeriesCode, NULLIF(s.SeriesSr, '') AS SeriesSrOld,
       s.CancelDate, s.SrQtyMv, s.SrValMv, s.SrSaleMv, s.CnSeries, s.SSeries, s.InvSigned, s.UseSrForm, s.SrPrintForm,
       s.UseSndForm, s.SndPrintForm, s.UsePrice, s.RetailVatMode,
       p.Name AS PaymentName, p.MyData_paymentMethodType,
       COALESCE(s.SrMyData_branchCode, (SELECT cm.MyData_branchCode FROM COMPANY cm ORDER BY cm.COMPANY LIMIT 1)) AS MyData_branchCode,
       VatMyData(a.IsVAT, a.VatPerc, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) AS MyData_VatId,
       (SELECT MAX(n.LastInvID) FROM NewMyDataSeries n) AS LastInvIDMyData,
       CASE WHEN i.InvID <= (SELECT MAX(n.LastInvID) FROM NewMyDataSeries n) THEN NULLIF(s.SeriesSr, '') ELSE s.SeriesCode END AS SeriesSr
FROM (
  SELECT InvID, IsVAT, VatPerc, SUM(Qty) AS TotQty, SUM(fAmount) AS fAmount, SUM(NetAmount) AS NetAmount,
         SUM(Amount) AS Amount, SUM(VatAmount) AS VatAmount, SUM(ExpVatAmount) AS ExpVatAmount,
         SUM(TaxVatAmount) AS TaxVatAmount, SUM(Taxes) AS Taxes, SUM(Expences) AS Expences
  FROM V_InvoiceVat_VatAnal
  GROUP BY InvID, IsVAT, VatPerc
) a
JOIN INVOICES i ON i.InvID = a.InvID
JOIN CUSTOMERS c ON c.CustID = i.CustID
JOIN SERIES s ON s.SeriesID = i.SeriesID
JOIN PAYMENT p ON p.PaymentID = i.PaymentID
LEFT JOIN COUNTRY co ON co.CountryID = c.CountryID
LEFT JOIN DOYDATA dy ON dy.DOYDATA = c.DOYDATA
GO
-- Per document and VAT rate and accounting category of the material: header and totals.
CREATE VIEW V_INVOICES_VATANAL_myDATA AS
SELECT i.InvID, i.CustID, i.DestLoc, i.Discount, i.ExpDesc,
       CASE WHEN a.ExpVatAmount > 0 THEN i.ExpVatCat ELSE 0 END AS ExpVatCat,
       a.Expences, i.FromLoc, i.InvDate, i.InvIDS, i.InvNum, i.InvStTime, i.IsCancel, i.LowVat, i.NoVatArticle,
       i.PaymentID, i.RcptCardNum, i.RelDoc, i.Remarks, i.SeriesID, i.ShipKind, i.Shipment, i.Tax, i.TaxDesc, i.TruckNo,
       i.TaxWithVat, i.MyData_vatExemptionCategory, i.AcmdnTaxPrevInvID,
       c.CustName, c.VatNum, c.Address, c.Zip, c.City, c.Phone, c.Fax, c.JobType, c.Email, c.DOYDATA, dy.DOYNAME,
       c.CountryID, co.CountryName, co.CountryInterName,
       a.TotQty, a.fAmount, a.NetAmount, a.Amount, a.VatAmount, a.ExpVatAmount, a.TaxVatAmount, a.Taxes, a.VatPerc, a.MtrlAcnID,
       a.NetAmount + a.VatAmount AS TotAmount,
       s.PrintName, s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) AS InvCode, s.SeriesType, s.SeriesCode, NULLIF(s.SeriesSr, '') AS SeriesSrOld,
       s.CancelDate, s.SrQtyMv, s.SrValMv, s.SrSaleMv, s.CnSeries, s.SSeries, s.InvSigned, s.UseSrForm, s.SrPrintForm,
       s.UseSndForm, s.SndPrintForm, s.UsePrice, s.RetailVatMode,
       p.Name AS PaymentName, p.MyData_paymentMethodType,
       COALESCE(s.SrMyData_branchCode, (SELECT cm.MyData_branchCode FROM COMPANY cm ORDER BY cm.COMPANY LIMIT 1)) AS MyData_branchCode,
       VatMyData(a.IsVAT, a.VatPerc, i.InvDate, CASE WHEN i.LowVat = 1 THEN 1 ELSE 0 END) AS MyData_VatId,
       (SELECT MAX(n.LastInvID) FROM NewMyDataSeries n) AS LastInvIDMyData,
       CASE WHEN i.InvID <= (SELECT MAX(n.LastInvID) FROM NewMyDataSeries n) THEN NULLIF(s.SeriesSr, '') ELSE s.SeriesCode END AS SeriesSr
FROM (
  SELECT InvID, IsVAT, VatPerc, MtrlAcnID, SUM(Qty) AS TotQty, SUM(fAmount) AS fAmount, SUM(NetAmount) AS NetAmount,
         SUM(Amount) AS Amount, SUM(VatAmount) AS VatAmount, SUM(ExpVatAmount) AS ExpVatAmount,
         SUM(TaxVatAmount) AS TaxVatAmount, SUM(Taxes) AS Taxes, SUM(Expences) AS Expences
  FROM V_InvoiceVat_VatAnal_myDATA
  GROUP BY InvID, IsVAT, VatPerc, MtrlAcnID
) a
JOIN INVOICES i ON i.InvID = a.InvID
JOIN CUSTOMERS c ON c.CustID = i.CustID
JOIN SERIES s ON s.SeriesID = i.SeriesID
JOIN PAYMENT p ON p.PaymentID = i.PaymentID
LEFT JOIN COUNTRY co ON co.CountryID = c.CountryID
LEFT JOIN DOYDATA dy ON dy.DOYDATA = c.DOYDATA
GO
-- Ledger rows with the customer's name and address.
CREATE VIEW V_CUST_TAKINGS AS
SELECT t.TakingsId, t.CustID, c.CustName, c.Address, t.TakingsDate, t.TakingsNum, t.TkngsDebit, t.TkngsCredit, t.Remarks,
       t.IsInvoice, t.Comments
FROM TAKINGS t
JOIN CUSTOMERS c ON c.CustID = t.CustID
GO
-- Charge lines of active charges with their myDATA codes.
CREATE VIEW V_EXPENSESANAL AS
SELECT ea.*, e.ExpName, e.MyData_ExpType, e.ExpVatCat, ac.MyData_ExpCategory AS MyData_ExpCatId
FROM EXPENSESANAL ea
JOIN EXPENSES e ON e.ExpID = ea.ExpID
LEFT JOIN AADE_EXPENSES_CATEGORIES ac ON ac.MyData_ExpCatId = e.MyData_ExpCatId AND ac.MyData_ExpType = e.MyData_ExpType
WHERE e.ExpIsActive = 1
