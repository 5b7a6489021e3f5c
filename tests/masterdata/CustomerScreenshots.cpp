// Not a test: pictures of the customer list and the customer window on a
// small demo company, for the developer notes. tools/pictures runs it:
//   QT_QPA_PLATFORM=offscreen build/tests/masterdata/customer_screenshots docs
#include "masterdata/ui/CustomerWindows.h"
#include "shell/core/AppHome.h"
#include "shell/db/Database.h"
#include "shell/db/DatabaseSchema.h"
#include "shell/schema/SchemaUpgrade.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

using namespace qv;

namespace {

// Replaces the customers with five rows and gives them movements and one branch, so that both the
// list and the first customer's ledger have something to show. It needs a complete schema, updates
// included.
void fill(Database& db)
{
    struct Row {
        const char* name;
        const char* vat;
        const char* address;
        const char* city;
        const char* phone;
        const char* email;
        int doy;
    } rows[] = {
        {"ΑΛΦΑ ΕΜΠΟΡΙΚΗ Α.Ε.", "094019245", "Τσιμισκή 45", "Θεσσαλονίκη", "2310 555123", "info@alfa-emporiki.gr", 4211},
        {"ΒΗΤΑ ΤΡΟΦΙΜΑ Ο.Ε.", "090000045", "Εγνατίας 102", "Θεσσαλονίκη", "2310 222333", "orders@vita.gr", 4211},
        {"ΓΑΜΑ ΚΑΤΑΣΚΕΥΕΣ ΕΠΕ", "800123456", "Λεωφ. Κηφισίας 12", "Αθήνα", "210 6001000", "office@gama.gr", 1159},
        {"Δημητρίου Ελένη", "000000000", "Αγίας Σοφίας 8", "Θεσσαλονίκη", "6944 123456", "", 0},
        {"Καφεκοπτείο Ο Μύλος", "094019245", "Πλ. Αριστοτέλους 3", "Θεσσαλονίκη", "2310 274411", "mylos@mail.gr", 4211},
    };
    // Clears the customers already there, so that main's MIN(CustID) finds the first row inserted
    // here.
    db.exec(QStringLiteral("DELETE FROM CUSTOMERS"));
    QList<int> ids;
    // Each insert hands back its key, and `ids` keeps the order of `rows`, so the movements below
    // can name a customer by its position. A tax office of 0 is stored as NULL.
    for (const Row& r : rows)
        ids << db.scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, Address, City, Zip, Phone, Email, DOYDATA, JobType, "
                                        "LowVat, PaymentID, MyData_branchCode, CustAcnID, CountryID) "
                                        "VALUES (?, ?, ?, ?, '54622', ?, ?, ?, 'Χονδρικό εμπόριο', 0, 1000, 0, 1101, 1000) "
                                        "RETURNING CustID"),
                         {QString::fromUtf8(r.name), QString::fromUtf8(r.vat), QString::fromUtf8(r.address),
                          QString::fromUtf8(r.city), QString::fromUtf8(r.phone), QString::fromUtf8(r.email),
                          r.doy ? QVariant(r.doy) : QVariant()})
                   .toInt();
    const QDate today = QDate::currentDate();
    // Books a movement at ten in the morning, counted back from the day of the run, so the dates
    // in the pictures change from run to run.
    auto move = [&](int custId, int daysAgo, double debit, double credit, const char* remarks) {
        db.exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, TypeKind) "
                               "VALUES (?, ?, 1, ?, ?, ?, 0)"),
                {custId, QDateTime(today.addDays(-daysAgo), QTime(10, 0)), debit, credit, QString::fromUtf8(remarks)});
    };
    // The first customer's four movements come to 1240.00 + 620.50 - 1000.00 + 310.20 = 1170.70.
    // The fourth row of the table gets none.
    move(ids[0], 40, 1240.00, 0, "ΤΙΜ Α 118");
    move(ids[0], 12, 620.50, 0, "ΤΙΜ Α 131");
    move(ids[0], 5, 0, 1000.00, "Είσπραξη μετρητοίς");
    move(ids[0], 0, 310.20, 0, "ΤΙΜ Α 140");
    move(ids[1], 3, 86.80, 0, "ΤΙΜ Α 136");
    move(ids[2], 20, 0, 150.00, "Πιστωτικό 4");
    move(ids[4], 30, 2467310.40, 0, "ΤΙΜ Α 101"); // a balance of seven digits, read whole
    // The branch goes to the first customer, the one main opens.
    db.exec(QStringLiteral("INSERT INTO CUSTBRANCH (CUSTID, CODE, TITLE, MYDATA_BRANCHCODE, ADDRESS, ZIP, CITY, CountryID, ISACTIVE) "
                           "VALUES (?, 'ΚΑΛ', 'Κατάστημα Καλαμαριάς', 1, 'Κομνηνών 20', '55131', 'Καλαμαριά', 1000, 1)"),
            {ids[0]});
}

// Draws the widget into a pixmap and writes it, the format taken from the path's suffix. QPixmap
// does not create a missing folder: the save then fails and false is returned.
bool save(QWidget& w, const QString& path)
{
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication is made, since its constructor is what reads the platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // In the program's Greek, as it draws them (TGreekQtTexts).
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    // Declared before the database, so it is destroyed after it: the file is closed before its
    // folder is removed.
    QTemporaryDir home;
    AppHome::setOverride(home.path());
    Database db(ConnectionSettings::sqlite(QDir(home.path()).filePath(QStringLiteral("demo.sqlite"))));
    for (const QString& statement : db.dialect().databaseSetup())
        db.execRaw(statement);
    DatabaseSchema::create(db, 0);
    // The updates run on the fresh schema before any demo row is written.
    TSchemaUpgrade(db).applyCommands(ShippedDbUpdates(db.engine()));
    fill(db);

    const TCustomerSettings settings{0, true};
    TfrCustomers list(db, settings);
    list.resize(list.sizeHint()); // a screen of rows, the columns fitted to their content when shown
    list.show();
    app.processEvents();
    bool ok = save(list, QDir(out).filePath(QStringLiteral("customer-list.png")));

    // The smallest key belongs to the first row `fill` inserted, the one with a branch and several
    // movements.
    const int first = db.scalar(QStringLiteral("SELECT MIN(CustID) FROM CUSTOMERS")).toInt();
    TfrCustNew customer(db, settings, first);
    customer.show();
    app.processEvents();
    // The call stands before `&& ok`, so this picture is still taken when an earlier one failed;
    // the other way round it would be skipped.
    ok = save(customer, QDir(out).filePath(QStringLiteral("customer-edit.png"))) && ok;
    customer.tabs()->setCurrentIndex(4);
    app.processEvents();
    ok = save(customer, QDir(out).filePath(QStringLiteral("customer-ledger.png"))) && ok;
    customer.close();
    return ok ? 0 : 1;
}
