#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace qv {

// How an archive name that a file of the folder has already is made free:
// a timed name gets "_1", "_2" ... after its time; a numbered one counts on.
enum class ArchiveRenumber { AfterTime, Numbered };

// Writes one file of a transmission (a request or a reply, to myDATA or a
// provider) into this month's InvoiceSubmissions folder (or the folder of the
// day given), private to the user, under a name that no file there has yet,
// so that no exchange overwrites another's. Answers the name used; raises
// qv::Error when it cannot be written.
QString WriteSubmissionArchive(QString name, const QByteArray& content, ArchiveRenumber mode, const QDate& day = {});

// The archive files of one run (a send or a cancellation run), written
// plainly under names no file has yet (the creation itself refuses a taken
// name) and synced to disk together once, by sync() or at the end of the
// run. What the run stores in the database (the MARK) is the authority: a
// copy lost to a crash before the sync costs nothing but the copy.
class SubmissionArchiveRun {
public:
    SubmissionArchiveRun() = default;
    SubmissionArchiveRun(const SubmissionArchiveRun&) = delete;
    SubmissionArchiveRun& operator=(const SubmissionArchiveRun&) = delete;
    ~SubmissionArchiveRun();

    // As WriteSubmissionArchive, without its sync.
    QString write(QString name, const QByteArray& content, ArchiveRenumber mode, const QDate& day = {});
    // Syncs what was written since the last sync; raises qv::Error when it cannot.
    void sync();

private:
    QString m_unsynced; // a folder written to since the last sync
};

// "Response_A1_cancel_2.xml" -> base "Response_A1_cancel", number 2,
// extension ".xml"; a name whose last "_" part is not a number has number 0.
void SplitNumberedFileName(const QString& fileName, QString& base, int& number, QString& extension);
// The name with its number raised by one: "X.xml" -> "X_1.xml" -> "X_2.xml".
QString NextNumberedFileName(const QString& fileName);

} // namespace qv
