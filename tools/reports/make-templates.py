#!/usr/bin/env python3
"""Writes the shipped document templates (resources/reports/*.xml).

The templates are data that users may change in their Reports folder; this
script is where the shipped ones are designed, so that the A4, A5, roll,
English and signature-device variants share one layout. Run it after a
change and commit the XML it writes.
"""
import os
from xml.sax.saxutils import escape, quoteattr

OUT = os.path.join(os.path.dirname(__file__), '..', '..', 'resources', 'reports')

GREEK = {
    'customer': 'ΣΤΟΙΧΕΙΑ ΠΕΛΑΤΗ', 'movement': 'ΣΤΟΙΧΕΙΑ ΔΙΑΚΙΝΗΣΗΣ', 'name': 'Επωνυμία', 'job': 'Επάγγελμα',
    'address': 'Διεύθυνση', 'country': 'Χώρα', 'vat': 'Α.Φ.Μ.', 'doy': 'Δ.Ο.Υ.', 'phone': 'Τηλ.', 'email': 'E-mail',
    'payment': 'Τρόπος πληρωμής', 'purpose': 'Σκοπός διακίνησης', 'from': 'Τόπος φόρτωσης',
    'to': 'Τόπος παράδοσης', 'truck': 'Όχημα', 'dispatch': 'Έναρξη αποστολής', 'related': 'Σχετικά παραστατικά',
    'series': 'Σειρά', 'number': 'Α/Α', 'date': 'Ημερομηνία', 'code': 'Κωδικός', 'desc': 'Περιγραφή',
    'qty': 'Ποσότητα', 'unit': 'Μ.Μ.', 'price': 'Τιμή', 'disc': 'Έκπτωση', 'value': 'Αξία', 'vatp': 'ΦΠΑ %',
    'vatanal': 'ΑΝΑΛΥΣΗ ΦΠΑ', 'net': 'Καθαρή αξία', 'vatamount': 'ΦΠΑ', 'total': 'Σύνολο',
    'exemption': 'Αιτία απαλλαγής', 'gross': 'Αξία προ έκπτωσης', 'discounts': 'Εκπτώσεις',
    'charges': 'Επιβαρύνσεις', 'withheld': 'Παρακρατήσεις', 'payable': 'ΠΛΗΡΩΤΕΟ ΠΟΣΟ', 'remarks': 'Παρατηρήσεις',
    'prevbal': 'Προηγούμενο υπόλοιπο', 'newbal': 'Νέο υπόλοιπο', 'mydata': 'Στοιχεία διαβίβασης στην ΑΑΔΕ (myDATA)',
    'mark': 'ΜΑΡΚ', 'uid': 'UID', 'auth': 'Κωδικός αυθεντικοποίησης', 'provider': 'Πάροχος ηλεκτρονικής τιμολόγησης',
    'licence': 'Αρ. άδειας', 'cancelledby': 'Ακυρώθηκε με ΜΑΡΚ', 'page': 'Σελίδα', 'of': 'από', 'gemi': 'Γ.Ε.ΜΗ.',
    'cancels': 'Ακυρώνει το', 'time': 'Ώρα', 'pricevat': 'Τιμή με ΦΠΑ', 'valuevat': 'Αξία με ΦΠΑ',
    'withvat': '(με ΦΠΑ)',
}
ENGLISH = dict(GREEK, **{
    'customer': 'CUSTOMER', 'movement': 'DELIVERY', 'name': 'Name', 'job': 'Activity', 'address': 'Address',
    'country': 'Country', 'vat': 'VAT No', 'doy': 'Tax office', 'phone': 'Phone', 'payment': 'Payment',
    'purpose': 'Purpose', 'from': 'Loading place', 'to': 'Delivery place', 'truck': 'Vehicle', 'dispatch': 'Dispatch',
    'related': 'Related documents', 'series': 'Series', 'number': 'No', 'date': 'Date', 'code': 'Code',
    'desc': 'Description', 'qty': 'Quantity', 'unit': 'Unit', 'price': 'Price', 'disc': 'Discount', 'value': 'Value',
    'vatp': 'VAT %', 'vatanal': 'VAT ANALYSIS', 'net': 'Net value', 'vatamount': 'VAT', 'total': 'Total',
    'exemption': 'VAT exemption', 'gross': 'Value before discount', 'discounts': 'Discounts', 'charges': 'Charges',
    'withheld': 'Withholdings', 'payable': 'AMOUNT PAYABLE', 'remarks': 'Remarks', 'prevbal': 'Previous balance',
    'newbal': 'New balance', 'mydata': 'Transmission to the Greek tax authority (myDATA)', 'mark': 'MARK',
    'auth': 'Authentication code', 'provider': 'E-invoicing provider', 'licence': 'Licence', 'cancelledby':
    'Cancelled by MARK', 'page': 'Page', 'of': 'of', 'gemi': 'GEMI', 'cancels': 'Cancels', 'time': 'Time',
    'pricevat': 'Price incl. VAT', 'valuevat': 'Value incl. VAT', 'withvat': '(incl. VAT)',
})

H = 'InvoiceHeader'
C = 'InvoiceCompany'
GRID = '#b8b8b8'
SHADE = '#ececec'


def fmt(v):
    return ('%.2f' % v).rstrip('0').rstrip('.')


class Layout:
    """Objects in millimetres on an A4 content width of 190; sx scales across."""

    def __init__(self, width, sx, font):
        self.width, self.sx, self.font = width, sx, font

    def x(self, v):
        return fmt(v * self.sx)

    def size(self, pt):
        return fmt(max(5.5, pt + self.font))

    def text(self, content, x, y, w, h, size=8, name=None, bold=False, align=None, grow=False, fit=False,
             frame=None, fill=None, visible=None, color=None, italic=False, valign=None, wrap=True, shrink=None):
        """shrink: the smallest size (before the layout's change) a text too long for its box takes before it
        wraps and grows."""
        a = [('x', self.x(x)), ('y', fmt(y)), ('w', self.x(w)), ('h', fmt(h)), ('size', self.size(size))]
        if name: a.insert(0, ('name', name))
        for k, v in (('bold', bold and 'true'), ('italic', italic and 'true'), ('align', align), ('valign', valign),
                     ('grow', grow and 'true'), ('fit', fit and 'true'), ('frame', frame), ('fill', fill),
                     ('color', color), ('visible', visible), ('wrap', (not wrap) and 'false'),
                     ('shrink', shrink and fmt(max(4.5, shrink + self.font)))):
            if v:
                a.append((k, v))
        return '<text %s>%s</text>' % (' '.join('%s=%s' % (k, quoteattr(v)) for k, v in a), escape(content))

    def line(self, x1, y1, x2, y2, width=0.2, color=None):
        c = ' color="%s"' % color if color else ''
        return '<line x1="%s" y1="%s" x2="%s" y2="%s" width="%s"%s/>' % (self.x(x1), fmt(y1), self.x(x2), fmt(y2),
                                                                         fmt(width), c)

    def rect(self, x, y, w, h, width=0.25, fill=None, visible=None, name=None, fit=False):
        """fit: as tall as its band once its texts grew (boxes side by side end level)."""
        extra = (' fill="%s"' % fill if fill else '') + (' visible=%s' % quoteattr(visible) if visible else '') \
            + (' fit="true"' if fit else '')
        named = 'name=%s ' % quoteattr(name) if name else ''
        return '<rect %sx="%s" y="%s" w="%s" h="%s" width="%s"%s/>' % (named, self.x(x), fmt(y), self.x(w), fmt(h),
                                                                      fmt(width), extra)


def band(tag, height, objects, visible=None, attrs=''):
    v = ' visible=%s' % quoteattr(visible) if visible else ''
    return '  <%s height="%s"%s%s>\n    %s\n  </%s>' % (tag, fmt(height), v, attrs, '\n    '.join(objects), tag)


RETAIL = '(%s.SrSaleMv = 120 or %s.SrSaleMv = 150)' % (H, H)
SHOW_CUSTOMER = 'not %s or (not IsEmpty(%s.VatNum) and %s.VatNum <> \'000000000\')' % (RETAIL, H, H)
MOVEMENT = ('%s.isDeliveryNote = 1 or %s.SrQtyMv <> 0 and not IsEmpty(%s.DestLoc) or not IsEmpty(%s.TruckNo)'
            % (H, H, H, H))
VALUED = '%s.SrValMv <> 0' % H
TRANSMITTED = 'not IsEmpty(%s.MyData_invoiceMark)' % H


# The company's street and number; a special form's heading gives its address whole.
COMPANY_ADDRESS = '[Coalesce(FormHeader.address, Trim(%s.ADDRESS & \' \' & %s.STREETNUMBER))]' % (C, C)


def issuer(L, t, x, w):
    """The issuer's lines; a special form's heading (FormHeader) takes the company's place."""
    def f(form, company):
        return '[Coalesce(FormHeader.%s, %s.%s)]' % (form, C, company)
    o = [L.text(f('eponymia', 'NAME'), x, 0, w, 5.5, 11, name='CompanyName', bold=True, shrink=8),
         L.text(f('titlos', 'TITLE'), x, 5.5, w, 4, 8, bold=True, grow=True),
         L.text(f('drastiriotita', 'ACTIVITY'), x, 9.5, w, 4, 7.5, name='CompanyActivity', grow=True),
         L.text('%s %s %s' % (COMPANY_ADDRESS, f('tk', 'ZIP'), f('poli', 'CITY')), x, 13.5, w, 4, 7.5,
                name='CompanyAddress', grow=True),
         L.text('%s: %s   %s: %s' % (t['phone'], f('thl1', 'PHONE1'), t['email'], f('email', 'EMAIL')), x, 17.5, w, 4,
                7.5, grow=True),
         L.text('%s: %s   %s: %s' % (t['vat'], f('afm', 'AFM'), t['doy'], f('doy', 'DOYNAME')), x, 21.5, w, 4, 7.5,
                bold=True, grow=True),
         L.text('%s: %s' % (t['gemi'], f('gemi', 'GemiNum')), x, 25.5, w, 4, 7,
                visible='not IsEmpty(Coalesce(FormHeader.gemi, %s.GemiNum))' % C)]
    return o


def page_header(L, t):
    o = ['<image name="InvLogo" x="0" y="0" w="%s" h="22"/>' % L.x(34)]
    o += issuer(L, t, 36, 88)
    bx, bw = 128, 62
    o += [L.rect(bx, 0, bw, 27, 0.35),
          L.rect(bx, 0, bw, 8, 0, fill=SHADE),
          L.text('[Upper(%s.PrintName)]' % H, bx, 0.6, bw, 7.4, 9.5, name='DocTitle', bold=True, align='center',
                 valign='center', shrink=7),
          L.text(t['series'], bx, 9, 20, 4, 7, color='#555555'),
          L.text('[%s.SeriesCode]' % H, bx + 20, 9, bw - 20, 4, 8.5, bold=True, align='right'),
          L.text(t['number'], bx, 13.5, 20, 4, 7, color='#555555'),
          L.text('[%s.InvNum]' % H, bx + 20, 13.5, bw - 20, 4, 8.5, name='DocNumber', bold=True, align='right'),
          L.text(t['date'], bx, 18, 20, 4, 7, color='#555555'),
          L.text('[Date(%s.InvDate)][IIf(prnInvTime = 1, \'  \' & Time(%s.InvStTime), \'\')]' % (H, H), bx + 20, 18,
                 bw - 20, 4, 8.5, name='DocDate', bold=True, align='right'),
          L.text('%s: [%s.MyData_DHcorrelatedInvoices]' % (t['cancels'], H), bx, 22.4, bw, 4, 6.5, align='right',
                 visible='%s.SrSaleMv = 160 and not IsEmpty(%s.MyData_DHcorrelatedInvoices)' % (H, H)),
          L.text('', bx, 28, bw, 4.5, 8, name='CopyName', bold=True, align='center'),
          L.line(0, 33.5, 190, 33.5, 0.35)]
    return band('pageHeader', 35, o)


def counterpart(L, t):
    lw, rx, rw = 104, 108, 82
    def row(label, value, y, x, w, lab=22, visible=None, bold=False, name=None, shrink=None):
        return [L.text(label, x, y, lab, 4, 7, color='#555555', visible=visible, shrink=6),
                L.text(value, x + lab, y, w - lab, 4, 8, bold=bold, visible=visible, name=name, grow=True,
                       shrink=shrink)]
    o = [L.rect(0, 0, lw, 5, 0, fill=SHADE), L.text(t['customer'], 0, 0.4, lw, 4.5, 7.5, bold=True),
         L.rect(0, 0, lw, 31, 0.25, name='CustomerBox', fit=True)]
    o += row(t['name'], '[Coalesce(%s.AltCustName, %s.CustName)]' % (H, H), 6, 0, lw, bold=True, name='CustName',
             shrink=6.5)
    o += row(t['job'], '[%s.JobType]' % H, 10.5, 0, lw, name='CustJob')
    o += row(t['address'], '[Coalesce(%s.AltCustAddress, %s.Address)] [%s.Zip] [%s.City]' % (H, H, H, H), 15, 0, lw)
    o += row(t['country'], '[%s.CountryName]' % H, 19.5, 0, lw,
             visible='not IsEmpty(%s.CountryName) and Upper(%s.CountryName) <> \'ΕΛΛΑΔΑ\'' % (H, H))
    o += row(t['vat'], '[%s.VatNum]' % H, 24, 0, 52, bold=True, name='CustVat')
    o += row(t['doy'], '[%s.DOYNAME]' % H, 24, 52, 52, lab=12)
    o += [L.rect(rx, 0, rw, 5, 0, fill=SHADE), L.text(t['movement'], rx, 0.4, rw, 4.5, 7.5, bold=True),
          L.rect(rx, 0, rw, 31, 0.25, name='MovementBox', fit=True)]
    o += row(t['payment'], '[%s.PaymentName]' % H, 6, rx, rw, lab=28, bold=True, name='PaymentName')
    o += row(t['purpose'], '[Coalesce(%s.MyData_movePerposeName, %s.ShipKind)]' % (H, H), 10.5, rx, rw, lab=28,
             visible=MOVEMENT)
    o += row(t['from'], '[%s.FromLoc]' % H, 15, rx, rw, lab=28, visible=MOVEMENT)
    o += row(t['to'], '[%s.DestLoc]' % H, 19.5, rx, rw, lab=28, visible=MOVEMENT)
    o += row(t['truck'], '[%s.TruckNo]   [IIf(prnInvTime = 1, Date(%s.InvDispatchDate) & \' \' & '
             'Time(%s.InvDispatchTime), \'\')]' % (H, H, H), 24, rx, rw, lab=28, visible=MOVEMENT)
    o += row(t['related'], '[%s.RelDoc]' % H, 10.5, rx, rw, lab=28,
             visible='not (%s) and not IsEmpty(%s.RelDoc)' % (MOVEMENT, H))
    return band('band', 34, o, visible=SHOW_CUSTOMER)


COLUMNS = [  # key, x, width, align
    ('code', 0, 20, None), ('desc', 20, 74, None), ('qty', 94, 16, 'right'), ('unit', 110, 10, 'center'),
    ('price', 120, 18, 'right'), ('disc', 138, 14, 'right'), ('value', 152, 24, 'right'), ('vatp', 176, 14, 'right')]


def lines(L, t):
    head = [L.rect(0, 0, 190, 6, 0, fill=SHADE), L.line(0, 6, 190, 6, 0.3)]
    for key, x, w, align in COLUMNS:
        title = t[key]
        if key in ('price', 'value'):
            title = "[IIf(InvoiceDiscounts.PricesWithVat = 1, '%s', '%s')]" % (t[key + 'vat'], t[key])
        head.append(L.text(title, x, 1, w, 5, 7, bold=True, align=align, wrap=False, shrink=5.5,
                           visible=VALUED if key in ('price', 'disc', 'value', 'vatp') else None))
    L_ = 'InvoiceDetails'
    desc = ('[IIf(%s.UseMtrlDesc2 = 1 and not IsEmpty(%s.MtrlDesc2), %s.MtrlDesc2, %s.MtrlDesc)]'
            % (H, L_, L_, L_))
    values = {'code': '[%s.MtrlCode]' % L_, 'desc': desc, 'qty': '[Qty(%s.Qty)]' % L_,
              'unit': '[%s.Shortcut]' % L_, 'price': '[Price(%s.Price)]' % L_,
              'disc': '[IIf(%s.discvalue > 0, Money(%s.discvalue), \'\')]' % (L_, L_),
              'value': '[Money(%s.LineValue)]' % L_, 'vatp': '[Percent(%s.VatPerc)]' % L_}
    row = []
    for key, x, w, align in COLUMNS:
        row.append(L.text(values[key], x, 0.4, w, 4.6, 8, name='Line' + key.capitalize(), align=align,
                          grow=key == 'desc', fit=key != 'desc', frame='b',
                          visible=VALUED if key in ('price', 'disc', 'value', 'vatp') else None))
    return ('  <data dataset="InvoiceDetails">\n' + band('header', 7, head) + '\n' + band('row', 5, row)
            + '\n  </data>')


def vat_analysis(L, t):
    V = 'InvoiceVatAnal'
    cols = [('vatp', 0, 18), ('net', 18, 28), ('vatamount', 46, 24), ('total', 70, 28)]
    head = [L.text(t['vatanal'], 0, 3, 98, 4.5, 7.5, bold=True), L.rect(0, 7.5, 98, 5, 0, fill=SHADE)]
    head += [L.text(t[k], x, 7.8, w, 4.5, 7, bold=True, align='right' if k != 'vatp' else None) for k, x, w in cols]
    vals = {'vatp': '[Percent(%s.VatPerc)]' % V, 'net': '[Money(%s.Amount)]' % V,
            'vatamount': '[Money(%s.VatAmount)]' % V, 'total': '[Money(%s.TotAmount)]' % V}
    row = [L.text(vals[k], x, 0.3, w, 4.4, 8, name='Vat' + k.capitalize(), align='right' if k != 'vatp' else None,
                  frame='b') for k, x, w in cols]
    row.append(L.text('%s: [%s.MyData_vatExemptionCategoryName]' % (t['exemption'], H), 100, 0.3, 90, 4.4, 7,
                      name='VatExemption', grow=True, italic=True,
                      visible='%s.VatPerc = 0 and not IsEmpty(%s.MyData_vatExemptionCategoryName)' % (V, H)))
    return ('  <data dataset="InvoiceVatAnal">\n' + band('header', 13, head, visible=VALUED) + '\n'
            + band('row', 5, row, visible=VALUED)
            + '\n  </data>')


def footed(t, key):
    """A label of an amount on the lines' footing: with VAT where the prices include it."""
    return "[IIf(InvoiceDiscounts.PricesWithVat = 1, '%s %s', '%s')]" % (t[key], t['withvat'], t[key])


def totals(L, t):
    x, w = 118, 72
    def total(label, value, visible, name, strong=False):
        o = [L.text(label, x, 0.3, 40, 5, 8.5 if strong else 7.5, bold=strong, shrink=6),
             L.text(value, x + 40, 0.3, w - 40, 5, 10 if strong else 8, name=name, bold=True, align='right')]
        if strong:
            o = [L.rect(x, 0, w, 6.2, 0.35, fill=SHADE)] + o
        return band('band', 6.6 if strong else 4.8, o, visible=visible)
    out = [band('band', 2, [L.line(x, 1, x + w, 1, 0.3)], visible=VALUED)]
    given = '%s and InvoiceDiscounts.Discounts > 0.004' % VALUED
    out.append(total(footed(t, 'gross'), '[Money(InvoiceDiscounts.LinesValue)]', given, 'TotalGross'))
    out.append(total(footed(t, 'discounts'), '[Money(InvoiceDiscounts.Discounts)]', given, 'TotalDiscount'))
    out.append(total(t['net'], '[Money(%s.NetAmount)]' % H, VALUED, 'TotalNet'))
    out.append(total(t['charges'], '[Money(%s.Amount - %s.NetAmount)]' % (H, H),
                     '%s and Abs(%s.Amount - %s.NetAmount) > 0.004' % (VALUED, H, H), 'TotalCharges'))
    out.append(total(t['vatamount'], '[Money(%s.VatAmount)]' % H, VALUED, 'TotalVat'))
    out.append(total(t['withheld'], '[Money(%s.Amount - %s.PayAmount)]' % (H, H),
                     '%s and Abs(%s.Amount - %s.PayAmount) > 0.004' % (VALUED, H, H), 'TotalWithheld'))
    out.append(total(t['payable'], '[Money(%s.TotAmount)]' % H, VALUED, 'TotalPayable', strong=True))
    return out


def closing(L, t, device):
    out = [band('band', 7, [L.text('%s: [%s.Remarks]' % (t['remarks'], H), 0, 2, 190, 4.5, 7.5, name='Remarks',
                                   grow=True)], visible='not IsEmpty(%s.Remarks)' % H)]
    out.append(band('band', 5, [
        L.text('%s: [Money(GetBalance.PrevBalance)]' % t['prevbal'], 0, 0.5, 90, 4.5, 7.5,
               name='GetBalancePrevBalance'),
        L.text('%s: [Money(GetBalance.TotBalance)]' % t['newbal'], 90, 0.5, 100, 4.5, 7.5, bold=True,
               name='GetBalanceTotBalance')], visible='AppParameters.PrintCustBalance = 1'))
    qr = 28
    # The code keeps its size on every page; the texts start beside it.
    tx = (L.sx * 1.5 + qr + 2.5) / L.sx
    tw = 188 - tx
    my = [L.rect(0, 1, 190, qr + 3, 0.25),
          '<qr name="qrCodeUrl" x="%s" y="2.5" w="%s" h="%s" data="[%s.MyData_qrCodeUrl]"/>' % (L.x(1.5), fmt(qr),
                                                                                               fmt(qr), H),
          L.text(t['mydata'], tx, 3, tw, 4.5, 8, bold=True),
          L.text('%s: [%s.MyData_invoiceMark]' % (t['mark'], H), tx, 8, tw, 4.5, 9, name='Mark', bold=True),
          L.text('%s: [%s.MyData_invoiceUid]' % (t['uid'], H), tx, 12.5, tw, 4, 7, name='Uid'),
          L.text('%s: [%s.MyData_authenticationCode]' % (t['auth'], H), tx, 16.5, tw, 4, 7, name='AuthCode',
                 visible='not IsEmpty(%s.MyData_authenticationCode)' % H),
          L.text('%s: [Provider.ProviderName] [Provider.ProviderWebsite]   %s: [Provider.ProviderLicenseNo]'
                 % (t['provider'], t['licence']), tx, 20.5, tw, 4, 7, name='ProviderName',
                 visible='not IsEmpty(Provider.ProviderName)'),
          L.text('%s: [%s.MyData_cancelledByMark]' % (t['cancelledby'], H), tx, 25, tw, 4.5, 7.5, bold=True,
                 visible='not IsEmpty(%s.MyData_cancelledByMark)' % H)]
    out.append(band('band', qr + 5, my, visible=TRANSMITTED))
    if device == 'A':
        out.append(band('band', 8, [L.text('', 0, 1, 22, 4, 7, name='Lektiko', bold=True),
                                    L.text('', 22, 1, 168, 4, 6.5, name='cmdline', grow=True)]))
    if device == 'B':
        out.append(band('band', 8, [L.text('', 0, 1, 190, 4, 7, name='digiSign', grow=True, align='center')]))
    out.append(band('band', 8, [L.text('[AppParameters.FooterMessage]', 0, 2, 190, 4.5, 7, name='FooterNote',
                                       grow=True, italic=True, align='center')]))
    return out


def page_footer(L, t):
    return band('pageFooter', 7, [
        L.line(0, 1, 190, 1, 0.2, GRID),
        L.text('[%s.PrintName] [%s.InvCode]' % (H, H), 0, 2, 120, 4, 6.5, color='#666666'),
        L.text('%s [Page] %s [Pages]' % (t['page'], t['of']), 120, 2, 70, 4, 7, name='PageNumber', align='right',
               visible='Pages > 1')])


def page_template(name, t, width, height, margins, sx, font, device=None):
    L = Layout(width, sx, font)
    parts = [page_header(L, t), counterpart(L, t), lines(L, t), vat_analysis(L, t)] + totals(L, t) \
        + closing(L, t, device) + [page_footer(L, t)]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- A sales document: issuer, document, counterpart and movement, lines, VAT analysis, totals, '
            'the myDATA block with its QR code. Written by tools/reports/make-templates.py. -->\n'
            '<report name="%s" font="DejaVu Sans" size="8">\n  <page width="%s" height="%s" left="%s" top="%s" '
            'right="%s" bottom="%s"/>\n%s\n</report>\n'
            % (name, fmt(width), fmt(height), margins, margins, margins, margins, '\n'.join(parts)))


def roll_template(name, t):
    """An 80 mm slip: the same blocks, one under the other."""
    L = Layout(74, 1, 0)
    f = lambda form, company: '[Coalesce(FormHeader.%s, %s.%s)]' % (form, C, company)
    head = [L.text(f('eponymia', 'NAME'), 0, 0, 74, 5, 10, name='CompanyName', bold=True, align='center', shrink=8),
            L.text(f('drastiriotita', 'ACTIVITY'), 0, 5.5, 74, 3.6, 7, name='CompanyActivity', align='center',
                   grow=True)]
    out = [band('band', 9.5, head),
           band('band', 16, [
               L.text('%s %s %s' % (COMPANY_ADDRESS, f('tk', 'ZIP'), f('poli', 'CITY')), 0, 0, 74, 3.6, 7,
                      align='center', name='CompanyAddress', grow=True),
               L.text('%s: %s  %s: %s' % (t['vat'], f('afm', 'AFM'), t['doy'], f('doy', 'DOYNAME')), 0, 3.8, 74, 3.6,
                      7, align='center', bold=True, grow=True),
               L.text('%s: %s' % (t['phone'], f('thl1', 'PHONE1')), 0, 7.6, 74, 3.6, 7, align='center', grow=True),
               L.line(0, 12.5, 74, 12.5, 0.3)]),
           band('band', 17, [
               L.text('[Upper(%s.PrintName)]' % H, 0, 0, 74, 5, 9, name='DocTitle', bold=True, align='center',
                      grow=True),
               L.text('[%s.SeriesCode] %s [%s.InvNum]' % (H, t['number'], H), 0, 5, 74, 4, 8.5, name='DocNumber',
                      bold=True, align='center'),
               L.text('[Date(%s.InvDate)]  [Time(%s.InvStTime)]' % (H, H), 0, 9, 74, 4, 8, name='DocDate',
                      align='center'),
               L.text('', 0, 13, 74, 3.6, 7, name='CopyName', align='center')]),
           band('band', 17, [
               L.text('[Coalesce(%s.AltCustName, %s.CustName)]' % (H, H), 0, 0, 74, 4, 8, name='CustName', bold=True,
                      shrink=6.5),
               L.text('[%s.JobType]' % H, 0, 4.2, 74, 4, 7, name='CustJob', grow=True),
               L.text('%s: [%s.VatNum]  [%s.DOYNAME]' % (t['vat'], H, H), 0, 8.2, 74, 4, 7, name='CustVat', grow=True),
               L.text('[Coalesce(%s.AltCustAddress, %s.Address)] [%s.City]' % (H, H, H), 0, 12.2, 74, 4, 7,
                      grow=True)], visible=SHOW_CUSTOMER)]
    D = 'InvoiceDetails'
    out.append('  <data dataset="InvoiceDetails">\n' + band('header', 6, [
        L.line(0, 0.5, 74, 0.5, 0.3), L.text(t['desc'], 0, 1, 50, 4, 7, bold=True),
        L.text("[IIf(InvoiceDiscounts.PricesWithVat = 1, '%s', '%s')]" % (t['valuevat'], t['value']), 50, 1, 24, 4, 7,
               bold=True, align='right', wrap=False, shrink=5.5)]) + '\n' + band('row', 8, [
            L.text('[%s.MtrlDesc]\n[Qty(%s.Qty)] x [Price(%s.Price)]' % (D, D, D), 0, 0.3, 54, 7.5, 7.5,
                   name='LineDesc', grow=True),
            L.text('[Money(%s.LineValue)]' % D, 54, 0.3, 20, 4, 8, name='LineValue', align='right'),
            L.text('%s [Money(%s.discvalue)]' % (t['disc'], D), 54, 7.9, 20, 3.4, 6.5, name='LineDisc',
                   align='right', visible='%s.discvalue > 0' % D),
            L.text('[Percent(%s.VatPerc)]' % D, 54, 4.4, 20, 3.4, 6.5, name='LineVatp', align='right')])
        + '\n  </data>')
    V = 'InvoiceVatAnal'
    out.append('  <data dataset="InvoiceVatAnal">\n' + band('header', 5, [
        L.line(0, 0.5, 74, 0.5, 0.3), L.text(t['vatanal'], 0, 1, 74, 4, 7, bold=True)]) + '\n' + band('row', 4, [
            L.text('%s [Percent(%s.VatPerc)]' % (t['vatamount'], V), 0, 0, 20, 4, 7),
            L.text('[Money(%s.Amount)]' % V, 20, 0, 26, 4, 7, name='VatNet', align='right'),
            L.text('[Money(%s.VatAmount)]' % V, 46, 0, 28, 4, 7, name='VatVatamount', align='right')]) + '\n  </data>')
    out.append(band('band', 4.5, [
        L.line(0, 0.5, 74, 0.5, 0.3),
        L.text(footed(t, 'discounts'), 0, 0.8, 50, 3.6, 7, shrink=5.5),
        L.text('[Money(InvoiceDiscounts.Discounts)]', 50, 0.8, 24, 3.6, 7.5, name='TotalDiscount', align='right')],
        visible='InvoiceDiscounts.Discounts > 0.004'))
    out.append(band('band', 9, [
        L.line(0, 0.8, 74, 0.8, 0.3),
        L.text(t['payable'], 0, 1.5, 38, 6, 9, bold=True, valign='center'),
        L.text('[Money(%s.TotAmount)]' % H, 38, 1.5, 36, 6, 12, name='TotalPayable', bold=True, align='right',
               valign='center')]))
    out.append(band('band', 5, [L.text('%s: [%s.PaymentName]' % (t['payment'], H), 0, 0.5, 74, 4, 7.5,
                                       name='PaymentName')]))
    out.append(band('band', 45, [
        '<qr name="qrCodeUrl" x="20" y="1" w="34" h="34" data="[%s.MyData_qrCodeUrl]"/>' % H,
        L.text('%s: [%s.MyData_invoiceMark]' % (t['mark'], H), 0, 35.5, 74, 4, 8, name='Mark', bold=True,
               align='center'),
        L.text('%s: [%s.MyData_invoiceUid]' % (t['uid'], H), 0, 39.5, 74, 4, 5.5, name='Uid', align='center',
               grow=True)], visible=TRANSMITTED))
    out.append(band('band', 5, [L.text('[%s.MyData_authenticationCode]' % H, 0, 0.5, 74, 4, 6, name='AuthCode',
                                       align='center', grow=True)],
                    visible='not IsEmpty(%s.MyData_authenticationCode)' % H))
    out.append(band('band', 6, [L.text('[AppParameters.FooterMessage]', 0, 1, 74, 4, 7, name='FooterNote',
                                       align='center', grow=True, italic=True)]))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- A retail slip on an 80 mm roll. Written by tools/reports/make-templates.py. -->\n'
            '<report name="%s" font="DejaVu Sans" size="7.5">\n  <page width="80" height="0" left="3" top="3" '
            'right="3" bottom="6"/>\n%s\n</report>\n' % (name, '\n'.join(out)))


def receipt_company(L, title, number, date):
    """The top of a receipt: the issuer beside the logo, its lines wrapping in their column and pushing what stands
    below, and the receipt's title, number and date boxed on the right."""
    return ['<image name="InvLogo" x="0" y="0" w="34" h="22"/>',
            L.text('[MCCompany.NAME]', 36, 0, 100, 5.5, size=11, name='CompanyName', bold=True, shrink=8),
            L.text('[MCCompany.TITLE]', 36, 5.5, 100, 4, size=8, grow=True),
            L.text('[MCCompany.ACTIVITY]', 36, 9.5, 100, 4, size=7.5, name='CompanyActivity', grow=True),
            L.text('[MCCompany.ADDRESS] [MCCompany.ZIP] [MCCompany.CITY]', 36, 13.5, 100, 4, size=7.5, grow=True),
            L.text('Α.Φ.Μ.: [MCCompany.AFM]   Δ.Ο.Υ.: [MCCompany.DOYNAME]', 36, 17.5, 100, 4, size=7.5, bold=True,
                   grow=True),
            L.rect(138, 0, 52, 22, width=0.35),
            title,
            L.text(number[0], 140, 8, 20, 4, size=7),
            number[1],
            L.text('Ημερομηνία', 140, 13, 20, 4, size=7),
            date,
            L.line(0, 26, 190, 26, width=0.35)]


def receipt_party(L, party, width, kind, reason, comments, amount):
    """The counterparty of a receipt (its lines wrap and push what stands below), the kind of the movement, its reason
    and notes, the amount boxed beside the counterparty, and the balances before and after it."""
    return [L.text(party, 0, 29, 40, 4.5, size=7.5, bold=True),
            L.text('[Customer.CustName]', 0, 34, width, 4.5, size=9, name='ReceiptParty', bold=True, shrink=7),
            L.text('[Customer.JobType]', 0, 38.5, width, 4, size=8, name='ReceiptPartyJob', grow=True),
            L.text('[Customer.Address] [Customer.Zip] [Customer.City]', 0, 42.5, width, 4, size=8, grow=True),
            L.text('Α.Φ.Μ.: [Customer.VatNum]   Δ.Ο.Υ.: [Customer.DOYNAME]', 0, 46.5, width, 4, size=8, grow=True),
            L.text(kind[0], 0, 51, width, 4, size=8, name=kind[1], grow=True),
            L.text('Αιτιολογία: %s' % reason, 0, 55.5, 190, 4, size=8, name='ReceiptReason', grow=True),
            L.text(comments, 0, 60, 190, 8, size=7.5, grow=True),
            L.rect(120, 29, 70, 18, width=0.25),
            L.text('ΠΟΣΟ', 122, 30, 30, 4.5, size=7.5, bold=True),
            L.text(amount, 122, 36, 66, 8, size=14, name='ReceiptAmount', bold=True, align='right'),
            L.text('Προηγούμενο υπόλοιπο', 0, 71, 50, 4, size=7.5),
            L.text('[Money(prnprevBalance)]', 50, 71, 30, 4, size=8, name='PrevBalance', align='right'),
            L.text('Νέο υπόλοιπο', 0, 75.5, 50, 4, size=7.5),
            L.text('[Money(prnnewBalance)]', 50, 75.5, 30, 4, size=8, name='NewBalance', bold=True, align='right')]


def receipt_template(name):
    """The receipt of a collection or a supplier payment (the ledger entry window)."""
    L = Layout(190, 1, 0)
    title = "[IIf(NewCredit.TypeKind = 1, 'ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ', 'ΑΠΟΔΕΙΞΗ ΕΙΣΠΡΑΞΗΣ')]"
    party = "[IIf(NewCredit.TypeKind = 1, 'ΠΡΟΜΗΘΕΥΤΗΣ', 'ΠΕΛΑΤΗΣ')]"
    o = receipt_company(
        L, L.text(title, 138, 1, 52, 6, size=9.5, name='ReceiptTitle', bold=True, align='center', shrink=7),
        ('Αριθμός', L.text('[NewCredit.TakingsNum]', 160, 8, 28, 4, size=8.5, name='ReceiptNumber', bold=True,
                           align='right')),
        L.text('[Date(NewCredit.TakingsDate)]', 160, 13, 28, 4, size=8.5, name='ReceiptDate', bold=True, align='right'))
    o += receipt_party(L, party, 120, ('Τύπος: [prncreditType]', 'ReceiptType'), '[NewCredit.Remarks]',
                       '[NewCredit.Comments]', '[Money(NewCredit.TkngsCredit + NewCredit.TkngsDebit)]')
    o += [L.line(120, 91, 190, 91),
          L.text('Υπογραφή', 120, 92, 70, 4, size=7, align='center')]
    body = band('band', 98, o)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- The receipt of a collection or a supplier payment. Written by tools/reports/make-templates.py. -->\n'
            '<report name=%s font="DejaVu Sans" size="8">\n'
            '  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>\n'
            '%s\n</report>\n') % (quoteattr(name), body)


def pos_receipt_template(name):
    """The receipt of a card payment (collection, refund or prepayment through a POS terminal)."""
    L = Layout(190, 1, 0)
    P = 'NewPOSPayment'
    card = "IIf(%s.PaymentType = 1, 'Πληρωμή IRIS', 'Πιστωτική - Χρεωστική Κάρτα')" % P
    o = receipt_company(
        L, L.text('[Upper(%s.POSPrintName)]' % P, 138, 1, 52, 6, size=8.5, name='ReceiptTitle', bold=True,
                  align='center', shrink=6.5),
        ('Αριθμός', L.text('[%s.RcptCode]' % P, 160, 8, 28, 4, size=8.5, name='ReceiptNumber', bold=True,
                           align='right')),
        L.text('[DateTime(%s.POSPmntDate)]' % P, 160, 13, 28, 4, size=8, name='ReceiptDate', bold=True, align='right',
               shrink=6.5))
    o += receipt_party(L, 'ΠΕΛΑΤΗΣ', 118, ('Τρόπος πληρωμής: [%s]' % card, 'PaymentKind'), '[%s.Remarks]' % P,
                       '[%s.Comments]' % P, '[Money(%s.POSPmntAmount)]' % P)
    o += [L.text('Τερματικό: [XtraPOSFields.POSTerminalId]   Συναλλαγή: [XtraPOSFields.TransactionId]', 0, 81, 190,
                 4, size=7, name='Terminal', grow=True),
          L.text('Φιλοδώρημα: [Money(XtraPOSFields.TipAmount)]', 0, 85, 80, 4, size=7, name='Tip',
                 visible='XtraPOSFields.TipAmount <> 0')]
    qr = 28
    my = [L.rect(0, 1, 190, qr + 3, 0.25),
          '<qr name="qrCodeUrl" x="1.5" y="2.5" w="%s" h="%s" data="[%s.MyData_qrCodeUrl]"/>' % (qr, qr, P),
          L.text('Στοιχεία διαβίβασης myDATA', qr + 4, 3, 150, 4.5, 8, bold=True),
          L.text('M.AR.K.: [%s.MyData_invoiceMark]' % P, qr + 4, 8, 150, 4.5, 9, name='Mark', bold=True),
          L.text('UID: [%s.MyData_invoiceUid]' % P, qr + 4, 12.5, 155, 4, 7, name='Uid'),
          L.text('Κωδικός αυθεντικοποίησης: [%s.MyData_authenticationCode]' % P, qr + 4, 16.5, 155, 4, 7,
                 name='AuthCode'),
          L.text('Πάροχος: [Provider.ProviderName] [Provider.ProviderWebsite]', qr + 4, 20.5, 155, 4, 7,
                 name='ProviderName', visible='not IsEmpty(Provider.ProviderName)'),
          L.text('Υπογραφή: [XtraPOSFields.Signature]', qr + 4, 25, 155, 4.5, 6, name='Signature', wrap=False)]
    body = band('band', 93, o) + '\n' + band('band', qr + 5, my, visible='not IsEmpty(%s.MyData_invoiceMark)' % P)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- The receipt of a card payment. Written by tools/reports/make-templates.py. -->\n'
            '<report name=%s font="DejaVu Sans" size="8">\n'
            '  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>\n'
            '%s\n</report>\n') % (quoteattr(name), body)


def list_report(name, title, dataset, columns, party=None, side=None):
    """A report of the report windows: the company and the period on every page, then the rows under their
    titles (each row as tall as its longest text) and the sums under the columns. columns: (title, row expression, sum expression or None, width, align);
    party: a line naming the chosen counterparty or material; side: extra lines above the rows (a material's
    master data)."""
    L = Layout(190, 1, 0)
    D = dataset
    head = [L.text('[MCompany.NAME]', 0, 0, 120, 5, size=10, bold=True),
            L.text('Α.Φ.Μ.: [MCompany.AFM]   Δ.Ο.Υ.: [MCompany.DOYNAME]', 0, 5, 120, 4, size=7),
            L.text('Σελίδα [Page] από [Pages]', 130, 0, 60, 4, size=7, name='PageNumber', align='right'),
            L.text(title, 0, 10, 190, 6, size=11, name='ReportTitle', bold=True, align='center'),
            L.text('Από: [Date(prnDateFrom)]   Έως: [Date(prnDateTo)]', 0, 16, 190, 4.5, size=8, name='ReportPeriod',
                   align='center')]
    height = 21
    if party:
        head.append(L.text(party, 0, height, 190, 4.5, size=8.5, name='ReportParty', bold=True))
        height += 5
    for line in side or []:
        head.append(L.text(line, 0, height, 190, 4.5, size=8))
        height += 4.5
    head.append(L.line(0, height + 0.5, 190, height + 0.5, 0.3))
    titles = [L.rect(0, 0, 190, 6, 0, fill=SHADE)]
    row, sums = [], []
    x = 0
    for col_title, value, total, width, align in columns:
        titles.append(L.text(col_title, x, 1, width, 5, 7, bold=True, align=align, wrap=False))
        row.append(L.text(value, x, 0.4, width, 4.6, 8, align=align, grow=True, fit=True, frame='b'))
        if total:
            sums.append(L.text(total, x, 1, width, 5, 8, bold=True, align=align, name='Sum' + str(len(sums))))
        x += width
    sums.insert(0, L.line(0, 0.5, 190, 0.5, 0.3))
    if columns[0][2] is None:
        sums.insert(1, L.text('Σύνολα', 0, 1, columns[0][3], 5, 8, bold=True))
    body = ('  <data dataset="%s">\n' % D + band('header', 7, titles) + '\n' + band('row', 5, row) + '\n'
            + band('footer', 7, sums) + '\n  </data>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- %s. Written by tools/reports/make-templates.py. -->\n'
            '<report name=%s font="DejaVu Sans" size="8">\n'
            '  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>\n'
            '%s\n%s\n</report>\n') % (title, quoteattr(name), band('pageHeader', height + 2, head), body)


def report_templates():
    """The report windows' templates: name, text."""
    money = lambda d, f: '[Money(%s.%s)]' % (d, f)
    qty = lambda d, f: '[Qty(%s.%s)]' % (d, f)
    C = 'CustmSales'
    amounts = [('Καθ. Αξία', 'cNetAmount', 'SumNetAmount'), ('ΦΠΑ', 'cVatAmount', 'SumVatAmount'),
               ('Έξοδα', 'cExpences', 'SumExpences'), ('ΦΠΑ Εξόδων', 'cExpVatAmount', 'SumExpVatAmount'),
               ('Συν. Αξία', 'cTotAmount', 'SumTotAmount')]
    cust = [('Επωνυμία', '[%s.CustName]' % C, None, 52, None),
            ('Ποσότητα', qty(C, 'cTotQty'), qty(C, 'SumTotQty'), 18, 'right')]
    sales = cust + [(t, money(C, f), money(C, s), 19, 'right') for t, f, s in amounts] \
        + [('% Πωλήσεων', money(C, 'cValPerc'), money(C, 'SumValPerc'), 25, 'right')]
    vat = cust[:1] + [('% ΦΠΑ', '[Percent(%s.VatPerc)]' % C, None, 14, 'right')] + cust[1:] \
        + [(t, money(C, f), money(C, s), 21.2, 'right') for t, f, s in amounts]
    M = 'CustmMoves'
    moves = [('Ημερ/νία', '[Date(%s.TakingsDate)]' % M, None, 24, None),
             ('Αιτιολογία', '[%s.Remarks]' % M, None, 82, None),
             ('Χρέωση', money(M, 'TkngsDebit'), money(M, 'SumDebit'), 28, 'right'),
             ('Πίστωση', money(M, 'TkngsCredit'), money(M, 'SumCredit'), 28, 'right'),
             ('Υπόλοιπο', money(M, 'LnTotBalance'), money(M, 'SumBalance'), 28, 'right')]
    S = 'MtrlSales'
    desc = ('Περιγραφή', '[%s.MtrlDesc]' % S, None, 94, None)
    items = [desc, ('Ποσότητα', qty(S, 'TotQty'), qty(S, 'SumTotQty'), 32, 'right'),
             ('Αξία', money(S, 'TotAmount'), money(S, 'SumTotAmount'), 32, 'right'),
             ('% Πωλήσεων', money(S, 'ValPerc'), money(S, 'SumValPerc'), 32, 'right')]
    items_an = [desc, ('Ποσότητα', qty(S, 'TotQty'), qty(S, 'SumTotQty'), 24, 'right'),
                ('Καθ. Αξία', money(S, 'TotNetAmount'), money(S, 'SumTotNetAmount'), 24, 'right'),
                ('ΦΠΑ', money(S, 'TotVatAmount'), money(S, 'SumTotVatAmount'), 24, 'right'),
                ('Συν. Αξία', money(S, 'totGrossAmount'), money(S, 'SumtotGrossAmount'), 24, 'right')]
    V = 'MtrlMoves'
    moves_item = [('Α/Α', '[%s.Row_Num]' % V, None, 10, 'right'), ('Ημερ/νία', '[Date(%s.InvDate)]' % V, None, 20, None),
                  ('Παραστατικό', '[%s.InvCode]' % V, None, 26, None), ('Κίνηση', '[%s.PrintName]' % V, None, 36, None),
                  ('Πελάτης', '[%s.CustName]' % V, None, 44, None),
                  ('Ποσότ.', qty(V, 'TotQty'), qty(V, 'SumTotQty'), 16, 'right'),
                  ('Τιμή', '[Price(%s.Price)]' % V, None, 16, 'right'),
                  ('Αξία', money(V, 'TotNetAmount'), money(V, 'SumTotNetAmount'), 22, 'right')]
    item_lines = ['Είδος: [uMtrl.MtrlCode]  [uMtrl.MtrlDesc]  ([uMtrl.KindText])',
                  'Μονάδα: [uMtrl.MtrunitName]   Τιμή: [Price(uMtrl.Price)]   ΦΠΑ: [Percent(uMtrl.VatP)]']
    def party_templates(per_customer):
        out = []
        for grouped in (False, True):
            D = '%sPer%s%s' % ('Mtrl' if per_customer else 'Custm', 'Custm' if per_customer else 'Mtrl',
                               'Grp' if grouped else 'Anal')
            cols = [] if grouped else [('Ημερ/νία', '[Date(%s.InvDate)]' % D, None, 22, None),
                                       ('Παραστατικό', '[%s.InvCode]' % D, None, 28, None)]
            if per_customer:
                cols += [('Κωδικός', '[%s.MtrlCode]' % D, None, 26, None), ('Περιγραφή', '[%s.MtrlDesc]' % D, None, 0, None)]
            else:
                cols += [('Επωνυμία', '[%s.CustName]' % D, None, 0, None)]
            cols += [('Ποσότητα', qty(D, 'Qty'), qty(D, 'SumTotQty'), 26, 'right'),
                     ('Αξία', money(D, 'LnAmount'), money(D, 'SumTotAmount'), 28, 'right')]
            free = 190 - sum(c[3] for c in cols)
            cols = [(t, v, tot, w or free, a) for t, v, tot, w, a in cols]
            name = '%sPer%s%s' % ('Mtrl' if per_customer else 'Cust', 'Cust' if per_customer else 'Mtrl',
                                  'Grp' if grouped else 'Anal')
            title = 'Ανάλυση ειδών ανά πελάτη' if per_customer else 'Ανάλυση πελατών ανά είδος'
            party = '[prnCustName]' if per_customer else '[prnMtrlDesc]'
            out.append((name + '.xml', list_report(name, title, D, cols, party=party)))
        return out

    return party_templates(True) + party_templates(False) + [('MtrlMoves.xml', list_report('MtrlMoves', 'Κινήσεις είδους', V, moves_item, side=item_lines)),
            ('MtrlSales.xml', list_report('MtrlSales', 'Πωλήσεις κατά είδος', S, items)),
            ('MtrlSalesan.xml', list_report('MtrlSalesan', 'Πωλήσεις κατά είδος (Ποσότητα-Αξία)', S, items_an)),
            ('CustMoves.xml', list_report('CustMoves', 'Καρτέλα συναλλασσόμενου', M, moves, party='[prnCustmName]')),
            ('CustSales.xml', list_report('CustSales', 'Πωλήσεις κατά πελάτη', C, sales)),
            ('CustSalesVatAnal.xml', list_report('CustSalesVatAnal', 'Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ', C, vat))]


def write(name, text):
    with open(os.path.join(OUT, name), 'w', encoding='utf-8') as f:
        f.write(text)


def main():
    os.makedirs(OUT, exist_ok=True)
    a4 = dict(width=210, height=297, margins=10, sx=1, font=0)
    a5 = dict(width=148, height=210, margins=7, sx=134 / 190, font=-1.2)
    for form, device in (('_drA', None), ('_drAfp', 'A'), ('_drB', 'B')):
        write('A4P%s.xml' % form, page_template('A4P' + form, GREEK, device=device, **a4))
        write('A5%s.xml' % form, page_template('A5' + form, GREEK, device=device, **a5))
    for special in ('_da', '_ypok', '_ypokda', '_Parakr'):
        write('A4P%s_drA.xml' % special, page_template('A4P%s_drA' % special, GREEK, **a4))
    write('A4P_seng_drA.xml', page_template('A4P_seng_drA', ENGLISH, **a4))
    for special in ('_80mm', '_80mmTim'):
        write('A4P%s_drA.xml' % special, roll_template('A4P%s_drA' % special, GREEK))
    write('CustmPayment.xml', receipt_template('CustmPayment'))
    write('POSReceipt.xml', pos_receipt_template('POSReceipt'))
    for name, text in report_templates():
        write(name, text)


if __name__ == '__main__':
    main()
