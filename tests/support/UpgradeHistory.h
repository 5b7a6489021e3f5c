#pragma once

#include "shell/db/Database.h"
#include "tests/support/RecordFirstRelease.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/ReleaseBeforeTheRecord.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QHash>

namespace qv::test {

// A shop in Greece updating from the release before the record. Its server
// workstation's home held that release's dbupd.xml with an administrator's
// command added past the shipped ones (SHOPNOTES, which fails when run
// again), which ran on its companies; a background job of theirs held a lock
// written in local time, which upgrade 71 reads in UTC once. Every session
// of the test runs in Greece's time zone, as the shop's did.
class UpgradeHistoryTest : public EngineTest {
protected:
    // An administrator's command: makes SHOPNOTES and a row of its number.
    static QString administratorsCommand(int number);
    // The administrator's command of the shop: numbered 80 unless a test
    // numbers it otherwise, in the home's dbupd.xml of the release before.
    int administratorsNumber() const { return m_administrators; }
    void numberAdministratorsCommand(int number) { m_administrators = number; }
    QByteArray oldHomeFile() const { return ReleaseBeforeTheRecord::homeFile({administratorsCommand(m_administrators)}); }
    // A command of theirs added to the old home file after the release
    // before's last start (it adds its number to SHOPNOTES): it runs once
    // under the update.
    QString addedAfterItsLastStart(int number);
    // A later version of this program: two commands numbered below the
    // administrator's, the second a conversion that counts its runs in the
    // table the first makes.
    static QByteArray laterProgram();

    // A company the release before made and upgraded from this home file,
    // with a background job's lock it took.
    void makeOldCompany(Database& company) { makeOldCompany(company, oldHomeFile()); }
    void makeOldCompany(Database& company, const QByteArray& homeFile);
    // A background job of the release before takes its lock (in local time),
    // on a company made otherwise (none where it has no such jobs' tables).
    void lockAsTheReleaseBefore(Database& company);
    // A company as another is now, to play its history afresh.
    std::unique_ptr<TestDatabase> copyOfCompany(TestDatabase& original);
    // One the release before made, then the record's first release upgraded
    // (RecordFirstRelease), its administrator's command numbered as the
    // company's is; its background job took the lock again since.
    void makeFirstReleaseCompany(Database& company, const RecordFirstRelease::Company& played);
    // A server (role 0) or client workstation's start of this program on the
    // company: false when refused.
    bool start(Database& company, int role = 0);

    // Each command ran on the company once: the administrator's (one row of
    // SHOPNOTES, and those added after the release before's last start),
    // upgrade 71 (the lock read in UTC once: the one the release
    // before wrote in local time converted, one written in UTC not) and, when played,
    // the later program's; and the release before is refused on every
    // workstation, whether its home holds no upgrade file, the one it wrote,
    // or the administrator's old one (oldFile, else oldHomeFile()), and so
    // is the record's first release. Where the administrator's command is
    // counted as run though it never ran (administratorsRan false), it ran
    // no more.
    void expectEachCommandRanOnce(Database& company, bool later, const QByteArray& oldFile = {},
                                  bool administratorsRan = true);
    // SHOPNOTES' rows; none without the table.
    QList<int> shopNotes(Database& company);
    QString shown() const { return prompt.texts().join(QLatin1Char('|')); }

    ScopedSessionTimeZone greece{"Europe/Athens"};
    RecordingUserPrompt prompt;

private:
    QDateTime lockedAt(Database& company);
    int m_administrators = 80;
    QList<int> m_addedLater;
    // The lock each company held before the update, as it reads in UTC, by
    // its database.
    QHash<QString, QDateTime> m_lockInUtc;
};

} // namespace qv::test
