/*
 * Tests the two steps an update package passes through: SignedPackage, which returns the content
 * only when the signature matches the publisher's key, and ZipArchive, which unpacks the content
 * into a folder. The archive tests build their input in memory with MakeZip and extract into
 * temporary folders. They check what is written and with which permissions, and that refused input
 * raises Error.
 */
#include "shell/core/Errors.h"
#include "shell/core/ZipArchive.h"
#include "shell/security/SignedPackage.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;

TEST(SignedPackage, OpensOnlyWhatThePublisherSigned)
{
    const auto publisher = SignedPackage::generateKeyPair();
    const auto stranger = SignedPackage::generateKeyPair();
    const QByteArray content = "the archive";
    const QByteArray signedPackage = SignedPackage::sign(content, publisher.secretKey);
    // Signing adds a fixed number of bytes to the content, and open returns the content without
    // them.
    ASSERT_EQ(signedPackage.size(), SignedPackage::SignatureBytes + content.size());
    EXPECT_EQ(SignedPackage::open(signedPackage, publisher.publicKey), content);

    QByteArray changed = signedPackage;
    // The length stays the same, so only the signature check can notice this change.
    changed[changed.size() - 1] = 'X';
    const QList<std::pair<const char*, QByteArray>> refused = {
        {"changed content", changed},
        {"cut", signedPackage.left(signedPackage.size() - 1)},
        {"shorter than a signature", signedPackage.left(10)},
        {"empty", QByteArray()},
        {"another publisher", SignedPackage::sign(content, stranger.secretKey)},
    };
    for (const auto& [what, package] : refused)
        EXPECT_THROW(SignedPackage::open(package, publisher.publicKey), Error) << what;
    // A public key of the wrong length must raise Error too, even though the package itself is
    // intact.
    EXPECT_THROW(SignedPackage::open(signedPackage, QByteArray("short key")), Error);
}

TEST(ZipArchive, EntryNamesThatLeaveTheFolderAreUnsafe)
{
    // Dots inside a name, as in "a..b/c", are accepted, while ".." as a whole path part is refused
    // even where the path would not climb out, as in "a/..". Drive letters and backslashes are
    // refused on every platform.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"updater", true},          {"lib/a.so", true},           {"dir/", true},
        {"a..b/c", true},           {"./x", true},                {"../x", false},
        {"a/../../x", false},       {"a/..", false},              {"/etc/passwd", false},
        {"C:/Windows/x", false},    {"a\\..\\x", false},          {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeArchiveEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(ZipArchive, ExtractsFilesAndFoldersForTheOwnerOnly)
{
    QTemporaryDir dir;
    // The third value marks an entry as executable; a name ending in a slash is a folder.
    const QByteArray archive = test::MakeZip({{"Quorvantela_Updater", "#!/bin/sh\n", true},
                                              {"lib/data.txt", "δεδομένα"},
                                              {"empty/", {}}});
    const QStringList names = ExtractZipArchive(archive, dir.filePath("out"));
    // The result lists the files in archive order; the folder entry is created on disk but not
    // listed.
    EXPECT_EQ(names, (QStringList{"Quorvantela_Updater", "lib/data.txt"}));
    QFile data(dir.filePath("out/lib/data.txt"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(data.readAll()), QStringLiteral("δεδομένα"));
    EXPECT_TRUE(QFileInfo(dir.filePath("out/empty")).isDir());
    // The execute permission follows the entry's mark, so the updater gets it and the data file
    // does not.
    EXPECT_TRUE(QFile::permissions(dir.filePath("out/Quorvantela_Updater")).testFlag(QFileDevice::ExeOwner));
    EXPECT_FALSE(QFile::permissions(dir.filePath("out/lib/data.txt")).testFlag(QFileDevice::ExeOwner));
    EXPECT_FALSE(QFile::permissions(dir.filePath("out/lib/data.txt")).testFlag(QFileDevice::ReadOther));
    EXPECT_EQ(test::FoldersNotPrivate(dir.filePath("out")), ""); // "out", "lib" and "empty" alike
}

TEST(ZipArchive, AnUnsafeEntryRefusesTheWholeArchiveBeforeAnythingIsWritten)
{
    // A harmless entry comes first in each case, so an extractor that checked names while writing
    // would leave ok.txt behind. The last entry's fourth value makes it a link, with its content
    // as the target.
    const QList<std::pair<const char*, QList<test::ZipEntry>>> cases = {
        {"parent folder", {{"ok.txt", "fine"}, {"../evil.txt", "outside"}}},
        {"deep parent", {{"ok.txt", "fine"}, {"lib/../../evil.txt", "outside"}}},
        {"absolute", {{"ok.txt", "fine"}, {"/tmp/qv-evil.txt", "outside"}}},
        {"symbolic link", {{"ok.txt", "fine"}, {"link", "/etc/passwd", false, true}}},
    };
    for (const auto& [what, entries] : cases) {
        QTemporaryDir dir;
        try {
            // Extracting two levels down keeps a stray file inside the temporary folder where it
            // can be seen: "../evil.txt" would land in out/evil.txt, and so would
            // "lib/../../evil.txt".
            ExtractZipArchive(test::MakeZip(entries), dir.filePath("out/inner"));
            ADD_FAILURE() << what << " was extracted";
        } catch (const Error& e) {
            // Only the start is compared, because the rest of the message varies with the entry.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Το αρχείο ZIP περιέχει μη επιτρεπτή διαδρομή: "))) << what;
        }
        EXPECT_FALSE(QFile::exists(dir.filePath("out/inner/ok.txt"))) << what;
        EXPECT_FALSE(QFile::exists(dir.filePath("out/evil.txt"))) << what;
        EXPECT_FALSE(QFile::exists(dir.filePath("evil.txt"))) << what;
    }
    // The absolute path lies outside every temporary folder, so it is checked separately.
    EXPECT_FALSE(QFile::exists("/tmp/qv-evil.txt"));
}

TEST(ZipArchive, SomethingThatIsNoArchiveIsRefused)
{
    QTemporaryDir dir;
    // Empty input gets the same message as bytes that are not a ZIP.
    for (const QByteArray& bytes : {QByteArray("not a zip at all"), QByteArray()}) {
        try {
            ExtractZipArchive(bytes, dir.filePath("out"));
            ADD_FAILURE() << "extracted";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Το αρχείο δεν είναι έγκυρο αρχείο ZIP."));
        }
    }
    // A ZIP keeps its directory at the end, so the first half of one has entry data but no
    // directory.
    const QByteArray archive = test::MakeZip({{"a.txt", QByteArray(5000, 'a')}});
    EXPECT_THROW(ExtractZipArchive(archive.left(archive.size() / 2), dir.filePath("cut")), Error);
}
