#include "library/LibraryStore.h"
#include "LibraryTree.h"
#include "framework/SettingsStore.h"
#include "library/LibraryFolders.h"
#include "library/LibraryJob.h"
#include "library/LibraryLocation.h"
#include "library/NamedRoots.h"
#include "library/PostgresIndex.h"
#include "library/ScanLock.h"
#include "library/SqliteIndexFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs statements on a database of the test's own, as another program would.
void MakeSqlite(const QString& path, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << qPrintable(s) << qPrintable(q.lastError().text());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
}

QStringList Beside(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Makes a file refuse writes: by its permissions, or for root, whom
// permissions do not stop, by the immutable attribute; writable again when
// this ends.
class WriteProtected {
public:
    explicit WriteProtected(const QString& path) : m_path(path) {
        m_ok = geteuid() == 0 ? SetImmutable(true) : QFile::setPermissions(path, QFile::ReadOwner);
    }
    ~WriteProtected() {
        if (geteuid() == 0)
            SetImmutable(false);
        else
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    bool Ok() const { return m_ok; }

private:
    bool SetImmutable(bool on) const {
        const int fd = open(QFile::encodeName(m_path).constData(), O_RDONLY);
        int flags = 0;
        bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            close(fd);
        return ok;
    }
    QString m_path;
    bool m_ok = false;
};

JointFields Joint(int number, const QString& job) {
    JointFields f;
    f.machineId = QStringLiteral("M-7");
    f.dateTime = QStringLiteral("2024-03-02 14:30:05");
    f.jointNumber = number;
    f.job = job;
    f.samples = 100;
    return f;
}
} // namespace

class LibraryStores : public ::testing::TestWithParam<Store> {};

// Rows stay unique and values are bound, never pasted; a joint is its
// machine, time and number, so copies with appended notes and a cut
// download are versions of one joint, and the whole report is shown. The
// filters run in the store and match alike on both: any case of any
// script, a NUL a server cannot keep, dates, verdicts, states.
TEST_P(LibraryStores, JointsAreKeyedByMachineTimeAndNumber) {
    QTemporaryDir dir;
    const TestLibrary lib(GetParam(), dir.path() + QStringLiteral("/sub/library.sqlite"));
    ASSERT_TRUE(lib.Ready()) << qPrintable(lib.Error());
    CLibraryStore store(lib.database);
    ASSERT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Ok)
        << qPrintable(store.Message());
    // A writer on a server writes only under the scan lock.
    CScanLock lock(store);
    if (store.IsServer()) {
        ASSERT_EQ(lock.Take(QStringLiteral("test"), 0), CScanLock::Taken)
            << qPrintable(lock.Error());
    }
    LibraryRoot root;
    root.key = root.source = QStringLiteral("/r");
    const qint64 id = store.PutRoot(root);
    ASSERT_GT(id, 0);
    EXPECT_EQ(store.PutRoot(root), id);
    root.id = id;
    root.known = root.reachable = true;
    root.path = "/r";
    root.pathText = QStringLiteral("/r");
    ASSERT_TRUE(store.SetRootState(root));

    JointFields whole = Joint(4, QStringLiteral("J'1; DROP TABLE joints;--"));
    JointFields notes = whole;
    notes.notes = QStringLiteral("appended later");
    JointFields cut = whole;
    cut.samples = 40;
    cut.cut = true;
    const qint64 v1 = store.PutVersion(QByteArray(32, 'a'), 10, whole);
    const qint64 v2 = store.PutVersion(QByteArray(32, 'b'), 11, notes);
    const qint64 v3 = store.PutVersion(QByteArray(32, 'c'), 9, cut);
    ASSERT_GT(v1, 0);
    EXPECT_EQ(store.PutVersion(QByteArray(32, 'a'), 10, whole), v1);
    ASSERT_TRUE(store.PutFile(id, "a.kjr", "a.kjr", QStringLiteral("a.kjr"), 10, 5, v1, QString()));
    ASSERT_TRUE(store.PutFile(id, "a.kjr", "a.kjr", QStringLiteral("a.kjr"), 10, 6, v1, QString()));
    ASSERT_TRUE(store.PutFile(id, "b.kjr", "b.kjr", QStringLiteral("b.kjr"), 11, 5, v2, QString()));
    ASSERT_TRUE(store.PutFile(id, "a (incomplete).kjr", "a (incomplete).kjr",
                              QStringLiteral("a (incomplete).kjr"), 9, 5, v3, QString()));
    ASSERT_TRUE(store.PutVersion(QByteArray(32, 'd'), 9, Joint(5, QStringLiteral("J-2"))) > 0);
    ASSERT_TRUE(store.Tidy()); // the version no file holds goes
    const auto joints = store.Joints();
    ASSERT_TRUE(joints.has_value());
    ASSERT_EQ(joints->size(), 1u);
    const JointRow& j = (*joints)[0];
    EXPECT_EQ(j.versions, 3);
    EXPECT_EQ(j.fields.job, whole.job);
    EXPECT_EQ(j.fields.notes, notes.notes); // the whole report with the notes added
    EXPECT_EQ(j.sha256, QByteArray(32, 'b'));
    EXPECT_EQ(j.files.size(), 3);
    EXPECT_EQ(j.copies[0].display, QStringLiteral("/r/b.kjr"));
    EXPECT_EQ(j.status, QStringLiteral("present"));
    EXPECT_EQ(store.FilesOfRoot(id)->value("a.kjr").mtimeMs, 6);

    // Joints to filter: an employee in capitals, notes with a NUL, a
    // verdict, another day; and a file that is no report.
    JointFields other = Joint(7, QStringLiteral("Straße 9"));
    other.employee = QStringLiteral("MÜLLER");
    other.notes = QStringLiteral("before\u0000after");
    other.verdict = QStringLiteral("fail");
    other.dateTime = QStringLiteral("2024-03-09 08:00:00");
    const qint64 v4 = store.PutVersion(QByteArray(32, 'e'), 12, other);
    ASSERT_GT(v4, 0) << qPrintable(store.Message());
    ASSERT_TRUE(store.PutFile(id, "c.kjr", "c.kjr", QStringLiteral("c.kjr"), 12, 5, v4, QString()));
    ASSERT_TRUE(store.PutFile(id, "x.kjr", "x.kjr", QStringLiteral("x.kjr"), 3, 5, 0,
                              QStringLiteral("not a joint report")));
    const auto numbers = [&](const JointFilter& f) {
        QList<int> found;
        for (const JointRow& r : store.Joints(f).value_or(std::vector<JointRow>()))
            found << (r.id > 0 ? r.fields.jointNumber : -1);
        return found;
    };
    JointFilter f;
    EXPECT_EQ(numbers(f), (QList<int>{4, 7}));
    f.search = QStringLiteral("müller");
    EXPECT_EQ(numbers(f), QList<int>{7});
    f.search = QStringLiteral("drop table");
    EXPECT_EQ(numbers(f), QList<int>{4});
    f.search = QStringLiteral("%");
    EXPECT_TRUE(numbers(f).isEmpty());
    f = JointFilter();
    f.job = QStringLiteral("STRASSE");
    EXPECT_TRUE(numbers(f).isEmpty()); // case is folded, letters are not spelled out
    f.job = QStringLiteral("STRAẞE 9");
    EXPECT_EQ(numbers(f), QList<int>{7});
    f = JointFilter();
    f.since = QDate(2024, 3, 3);
    EXPECT_EQ(numbers(f), QList<int>{7});
    f.since = QDate();
    f.until = QDate(2024, 3, 2);
    EXPECT_EQ(numbers(f), QList<int>{4});
    f = JointFilter();
    f.verdict = QStringLiteral("fail");
    EXPECT_EQ(numbers(f), QList<int>{7});
    f = JointFilter();
    f.status = QStringLiteral("unreadable");
    EXPECT_EQ(numbers(f), QList<int>{-1});
    f.status = QStringLiteral("all");
    EXPECT_EQ(numbers(f), (QList<int>{4, 7, -1}));
    f.newest = 1; // the newest that passes; a file that is no report is none
    EXPECT_EQ(numbers(f), QList<int>{7});
    f.job = QStringLiteral("j'1");
    EXPECT_EQ(numbers(f), QList<int>{4});
    f = JointFilter();
    f.status = QStringLiteral("offline");
    EXPECT_TRUE(numbers(f).isEmpty());
    const auto rows = store.Joints(JointFilter());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[1].fields.notes, QStringLiteral("before\ufffdafter"));
    // The root goes away on this host: its joints and its unreadable file
    // are offline, not missing.
    root.reachable = false;
    ASSERT_TRUE(store.SetRootState(root));
    f = JointFilter();
    f.status = QStringLiteral("offline");
    EXPECT_EQ(numbers(f), (QList<int>{4, 7, -1}));
}

// The search and the job filter find exactly what a plain LIKE over every
// version finds (and what the fields hold, folded), whatever the text:
// one or two characters, LIKE's own signs, quotes, letters of any case in
// any script, line breaks between fields and inside notes. So on an index
// of the last version filled by its upgrade, on a server first without its
// extension (it may not be made there) and then with it, and after a
// rescan changes a joint's fields, gives one a newer version and drops
// another's.
TEST_P(LibraryStores, SearchFindsWhatAPlainScanFinds) {
    QTemporaryDir dir;
    const TestLibrary lib(GetParam(), dir.path() + QStringLiteral("/library.sqlite"));
    ASSERT_TRUE(lib.Ready()) << qPrintable(lib.Error());
    struct Field {
        const char *job, *employee, *machine, *notes;
    };
    const Field fields[] = {
        {"Job 9", "E-1", "M-7", ""},
        {"JOB 100", "e-1", "M-70", "faced again\nbead ok"},
        {"Job 10", "Müller", "M-7", "50% done"},
        {"J-S2", "MÜLLER", "M-8", "a_b c:\\jobs\\7"},
        {"j-s20", "Ünal", "M-8", "O'Brien said \"x\""},
        {"Straße 4", "de la Cruz", "K-1", "cold 🔥 wind\r\nheater shielded"},
        {"STRAẞE 4", "DE LA CRUZ", "K-1", "ab\n\nab"},
        {"Job 9", "ünal", "M-7", "job 9 again"},
    };
    const int joints = int(std::size(fields));
    const auto fieldsOf = [&](int i) {
        JointFields f = Joint(i + 1, QString::fromUtf8(fields[i].job));
        f.employee = QString::fromUtf8(fields[i].employee);
        f.machineId = QString::fromUtf8(fields[i].machine);
        f.notes = QString::fromUtf8(fields[i].notes);
        return f;
    };
    const auto sha = [](int i, char kind = 'a') { return QByteArray(31, kind) + char('0' + i); };
    LibraryRoot root;
    root.key = root.source = QStringLiteral("/r");
    const auto writer = [&](CLibraryStore& store, CScanLock& lock) {
        ASSERT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Ok)
            << qPrintable(store.Message());
        if (store.IsServer()) {
            ASSERT_EQ(lock.Take(QStringLiteral("test"), 0), CScanLock::Taken);
        }
        root.id = store.PutRoot(root);
        root.known = root.reachable = true;
        root.path = "/r";
        root.pathText = QStringLiteral("/r");
        ASSERT_TRUE(store.SetRootState(root));
    };
    {
        CLibraryStore store(lib.database);
        CScanLock lock(store);
        writer(store, lock);
        for (int i = 0; i < joints; ++i) {
            const qint64 v = store.PutVersion(sha(i), 10, fieldsOf(i));
            ASSERT_GT(v, 0) << qPrintable(store.Message());
            const QByteArray name = "j" + QByteArray::number(i) + ".kjr";
            ASSERT_TRUE(
                store.PutFile(root.id, name, name, QString::fromLatin1(name), 10, 5, v, QString()));
        }
    }
    // Back to the last version, its joints kept: what it did not have yet
    // goes, on a server with the extension, which then may not be made.
    if (GetParam() == Store::SQLite) {
        MakeSqlite(lib.database, {QStringLiteral("DROP TABLE versions_text"),
                                  QStringLiteral("DROP TRIGGER versions_text_added"),
                                  QStringLiteral("DROP TRIGGER versions_text_removed"),
                                  QStringLiteral("DROP TRIGGER versions_text_changed"),
                                  QStringLiteral("PRAGMA user_version = 5")});
        CLibraryStore upgraded(lib.database);
        ASSERT_EQ(upgraded.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Ok)
            << qPrintable(upgraded.Message());
    } else {
        QString error;
        ASSERT_TRUE(lib.Server()->Admin(
            {QStringLiteral("DROP EXTENSION pg_trgm CASCADE"),
             QStringLiteral("DROP INDEX vtq_library.joints_current"),
             QStringLiteral("UPDATE vtq_library.schema_version SET version = 5"),
             QStringLiteral("CREATE FUNCTION public.refuse() RETURNS event_trigger LANGUAGE "
                            "plpgsql AS $$ BEGIN RAISE EXCEPTION 'permission denied to create "
                            "extension'; END $$"),
             QStringLiteral("CREATE EVENT TRIGGER no_extensions ON ddl_command_start WHEN TAG IN "
                            "('CREATE EXTENSION') EXECUTE FUNCTION public.refuse()")},
            &error))
            << qPrintable(error);
        CLibraryStore init(lib.database);
        ASSERT_EQ(init.Init(true), CLibraryStore::OpenResult::Ok) << qPrintable(init.Message());
        EXPECT_TRUE(init.Message().contains(QLatin1String("version 6")));
        EXPECT_TRUE(init.Message().contains(QLatin1String("no index of its own: the extension "
                                                          "pg_trgm could not be made (permission "
                                                          "denied to create extension)")))
            << qPrintable(init.Message());
        EXPECT_EQ(init.Init(false), CLibraryStore::OpenResult::Ok);
        EXPECT_TRUE(init.Message().contains(QLatin1String("up to date (version 6). Its search "
                                                          "has no index of its own")))
            << qPrintable(init.Message());
    }

    const QStringList texts{QStringLiteral("9"),       QStringLiteral("jo"),
                            QStringLiteral("JOB"),     QStringLiteral("ob 1"),
                            QStringLiteral("job 9"),   QStringLiteral("J-S2"),
                            QStringLiteral("-s"),      QStringLiteral("straße"),
                            QStringLiteral("STRASSE"), QStringLiteral("ẞE 4"),
                            QStringLiteral("%"),       QStringLiteral("50%"),
                            QStringLiteral("0%"),      QStringLiteral("_"),
                            QStringLiteral("a_b"),     QStringLiteral("a%b"),
                            QStringLiteral("\\"),      QStringLiteral("\\jobs\\"),
                            QStringLiteral("'"),       QStringLiteral("o'brien"),
                            QStringLiteral("\"x\""),   QStringLiteral("müll"),
                            QStringLiteral("MÜLLER"),  QStringLiteral("ü"),
                            QStringLiteral("ÜNAL"),    QStringLiteral("\n"),
                            QStringLiteral("ok"),      QStringLiteral("again\nb"),
                            QStringLiteral("m-7\n"),   QStringLiteral("7\njob"),
                            QStringLiteral("🔥"),       QStringLiteral("🔥 w"),
                            QStringLiteral("d\r\nh"),  QStringLiteral("ab\n\nab"),
                            QStringLiteral("b\nab"),   QStringLiteral("  "),
                            QStringLiteral("e-1\nm"),  QStringLiteral("de la cruz"),
                            QStringLiteral("xyz"),     QStringLiteral("heater shielded and more")};
    // Each text against the joints' fields as they are now: the store's
    // answer, a plain LIKE over every version's current one, and the
    // fields themselves, folded.
    int found = 0;
    const auto compare = [&](const char* when) {
        CLibraryStore reader(lib.database);
        ASSERT_EQ(reader.Open(CLibraryStore::Mode::Read), CLibraryStore::OpenResult::Ok)
            << qPrintable(reader.Message());
        const auto all = reader.Joints(CLibraryStore::AllJoints());
        ASSERT_TRUE(all.has_value());
        QSqlQuery q(reader.Connection());
        for (const bool job : {false, true})
            for (const QString& text : texts) {
                SCOPED_TRACE(std::string(when) + (job ? " job " : " search ") + text.toStdString());
                const QString folded = text.toCaseFolded();
                QList<int> fromFields;
                for (const JointRow& r : *all) {
                    const JointFields& f = r.fields;
                    const QString in =
                        job ? f.job
                            : QStringList{f.job, f.employee, f.machineId, f.notes}.join(
                                  QLatin1Char('\n'));
                    if (in.toCaseFolded().contains(folded))
                        fromFields << f.jointNumber;
                }
                ASSERT_TRUE(q.prepare(
                    QStringLiteral("SELECT j.joint_number FROM joints j JOIN versions v ON "
                                   "v.id = j.current_version_id WHERE v.%1 LIKE ? ESCAPE "
                                   "'\\' ORDER BY j.joint_number")
                        .arg(job ? QStringLiteral("job_fold") : QStringLiteral("search_fold"))));
                q.addBindValue(CSqlDialect::ContainsPattern(folded));
                ASSERT_TRUE(q.exec()) << qPrintable(q.lastError().text());
                QList<int> scanned;
                while (q.next())
                    scanned << q.value(0).toInt();
                JointFilter filter;
                (job ? filter.job : filter.search) = text;
                const auto rows = reader.Joints(filter);
                ASSERT_TRUE(rows.has_value()) << qPrintable(reader.Message());
                QList<int> searched;
                for (const JointRow& r : *rows)
                    searched << r.fields.jointNumber;
                std::sort(searched.begin(), searched.end());
                EXPECT_EQ(scanned, fromFields);
                EXPECT_EQ(searched, fromFields);
                found += int(searched.size());
            }
    };
    compare("upgraded");
    if (GetParam() == Store::PostgreSQL) {
        // Once the extension may be made, an upgrade adds the index.
        ASSERT_TRUE(lib.Server()->Admin({QStringLiteral("DROP EVENT TRIGGER no_extensions")}));
        CLibraryStore init(lib.database);
        ASSERT_EQ(init.Init(true), CLibraryStore::OpenResult::Ok) << qPrintable(init.Message());
        EXPECT_TRUE(init.Message().contains(QLatin1String("Its search index is made.")))
            << qPrintable(init.Message());
        EXPECT_EQ(init.Init(false), CLibraryStore::OpenResult::Ok);
        EXPECT_FALSE(init.Message().contains(QLatin1String("pg_trgm")))
            << qPrintable(init.Message());
        compare("indexed");
    }
    {
        // Read again: the first joint's fields change, the second has a
        // newer version with longer notes, the third's file is gone.
        CLibraryStore store(lib.database);
        CScanLock lock(store);
        writer(store, lock);
        JointFields changed = fieldsOf(0);
        changed.job = QStringLiteral("Job 77");
        changed.employee = QStringLiteral("ßeta");
        ASSERT_EQ(store.PutVersion(sha(0), 10, changed),
                  store.FileOfRoot(root.id, "j0.kjr")->versionId);
        JointFields newer = fieldsOf(1);
        newer.job = QStringLiteral("JOB 2000");
        newer.notes += QStringLiteral("\nrolled 50%");
        const qint64 v = store.PutVersion(sha(1, 'b'), 11, newer);
        ASSERT_GT(v, 0);
        ASSERT_TRUE(store.PutFile(root.id, "j1 copy.kjr", "j1 copy.kjr",
                                  QStringLiteral("j1 copy.kjr"), 11, 5, v, QString()));
        ASSERT_TRUE(store.RemoveFile(store.FileOfRoot(root.id, "j2.kjr")->id));
        ASSERT_TRUE(store.Tidy());
    }
    compare("read again");
    EXPECT_GT(found, 100);
    if (GetParam() == Store::PostgreSQL) {
        // The server can answer a search from its index.
        CLibraryStore reader(lib.database);
        ASSERT_EQ(reader.Open(CLibraryStore::Mode::Read), CLibraryStore::OpenResult::Ok);
        QSqlQuery q(reader.Connection());
        ASSERT_TRUE(q.exec(QStringLiteral("SET enable_seqscan = off")));
        ASSERT_TRUE(q.exec(QStringLiteral("EXPLAIN SELECT id FROM versions WHERE search_fold "
                                          "LIKE '%müll%' ESCAPE '\\'")));
        QString plan;
        while (q.next())
            plan += q.value(0).toString() + QLatin1Char('\n');
        EXPECT_TRUE(plan.contains(QLatin1String("versions_search_fold_trigrams")))
            << qPrintable(plan);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, LibraryStores, ::testing::Values(Store::SQLite, Store::PostgreSQL),
                         StoreName);

// The index is a cache, but what lies at the path it is given may be
// anyone's: a file that is not ours is refused and left exactly as it is
// (also by readers); only our own damaged index, or a damaged file at the
// standard place, is set aside, and a passing error (here: the file locked
// by another program) is never taken for damage. The reviews beside the
// index are never set aside with it.
TEST(LibraryStore, OnlyOurOwnDamagedIndexIsSetAside) {
    QTemporaryDir dir;
    const QString csv = dir.path() + QStringLiteral("/jobs.csv");
    PutFile(csv, "job,joint\nJ-1,4\n");
    for (const auto mode : {CLibraryStore::Mode::Read, CLibraryStore::Mode::Write}) {
        CLibraryStore store(csv);
        EXPECT_EQ(store.Open(mode), CLibraryStore::OpenResult::Foreign);
        EXPECT_TRUE(store.Message().contains(QStringLiteral("not a library index")));
    }
    const QString other = dir.path() + QStringLiteral("/photos.db");
    MakeSqlite(other, {QStringLiteral("CREATE TABLE photos(id INTEGER)")});
    const QByteArray otherBytes = Bytes(other);
    {
        CLibraryStore store(other);
        EXPECT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Foreign);
    }
    EXPECT_EQ(Bytes(csv), QByteArray("job,joint\nJ-1,4\n"));
    EXPECT_EQ(Bytes(other), otherBytes);
    EXPECT_EQ(Beside(dir.path()),
              (QStringList{QStringLiteral("jobs.csv"), QStringLiteral("photos.db")}));

    // Ours, with a page destroyed: set aside, rebuilt; its reviews stay.
    const QString path = dir.path() + QStringLiteral("/library.sqlite");
    {
        CLibraryStore store(path);
        ASSERT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Ok);
        LibraryRoot root;
        root.key = root.source = QStringLiteral("/r");
        const qint64 id = store.PutRoot(root);
        ASSERT_TRUE(store.Begin());
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(store.PutFile(id, QByteArray("report ") + QByteArray::number(i) + ".kjr",
                                      QByteArray("report ") + QByteArray::number(i) + ".kjr",
                                      QStringLiteral("report %1.kjr").arg(i), i, i, 0,
                                      QStringLiteral("not a joint report")));
        ASSERT_TRUE(store.Commit());
    }
    const QString reviews = ReviewsDatabase(path);
    const QByteArray reviewsBytes = Bytes(reviews);
    ASSERT_FALSE(reviewsBytes.isEmpty());
    // The files' pages, not the schema's: a reader opens without reading
    // them.
    QList<qint64> pages;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("p"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'files'")));
        while (q.next())
            pages << q.value(0).toLongLong();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("p"));
    ASSERT_GT(pages.size(), 4);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (qint64 page : pages) {
            f.seek((page - 1) * 4096);
            f.write(QByteArray(4096, '\xff'));
        }
    }
    {
        // A reader checks nothing on opening (a large index opens at once);
        // its query meets the damage and says so.
        CLibraryStore store(path);
        ASSERT_EQ(store.Open(CLibraryStore::Mode::Read), CLibraryStore::OpenResult::Ok);
        EXPECT_FALSE(store.Joints().has_value());
        EXPECT_TRUE(store.Message().contains(QStringLiteral("malformed")))
            << qPrintable(store.Message());
    }
    {
        CLibraryStore store(path);
        EXPECT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Rebuilt);
        EXPECT_TRUE(store.Message().contains(QStringLiteral("set aside")));
    }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("library.sqlite.damaged-*")}).size(), 1);
    EXPECT_EQ(Bytes(reviews), reviewsBytes);

    // Locked by another program: busy, not damaged, and left alone.
    QSqlDatabase other2 = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("x"));
    other2.setDatabaseName(path);
    ASSERT_TRUE(other2.open());
    {
        QSqlQuery q(other2);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM roots")));
        ASSERT_TRUE(q.exec(QStringLiteral("COMMIT")));
    }
    const QByteArray locked = Bytes(path);
    {
        CLibraryStore store(path, 50);
        EXPECT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Busy)
            << qPrintable(store.Message());
    }
    other2.close();
    other2 = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("x"));
    EXPECT_EQ(Bytes(path), locked);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("library.sqlite.damaged-*")}).size(), 1);

    // From a newer program: refused and left as it was.
    QFile::remove(path);
    MakeSqlite(path,
               {QStringLiteral("PRAGMA application_id = %1").arg(CLibraryStore::kApplicationId),
                QStringLiteral("PRAGMA user_version = %1").arg(CLibraryStore::kSchemaVersion + 1),
                QStringLiteral("CREATE TABLE future(x)")});
    const QByteArray newer = Bytes(path);
    {
        CLibraryStore store(path);
        EXPECT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::TooNew);
        EXPECT_TRUE(store.Message().contains(QStringLiteral("newer")));
    }
    EXPECT_EQ(Bytes(path), newer);

    // An index this user may not write (here: one of an older program, in
    // the old journal mode, write-protected): said plainly, never taken
    // for damage, left as it is.
    QFile::remove(path);
    MakeSqlite(
        path, {QStringLiteral("PRAGMA application_id = %1").arg(CLibraryStore::kApplicationId),
               QStringLiteral("PRAGMA user_version = 2"), QStringLiteral("CREATE TABLE roots(x)")});
    {
        WriteProtected protectedIndex(path);
        ASSERT_TRUE(protectedIndex.Ok());
        const QByteArray old = Bytes(path);
        CLibraryStore store(path);
        EXPECT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Failed);
        EXPECT_TRUE(store.Message().contains(QStringLiteral("write-ahead log")))
            << qPrintable(store.Message());
        EXPECT_EQ(Bytes(path), old);
    }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("library.sqlite.damaged-*")}).size(), 1);

    // A damaged reviews file is reported and never renamed.
    QFile::remove(path);
    PutFile(reviews, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a'));
    const QByteArray damagedReviews = Bytes(reviews);
    {
        CLibraryStore store(path);
        EXPECT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Failed);
        EXPECT_TRUE(store.Message().contains(reviews)) << qPrintable(store.Message());
    }
    EXPECT_EQ(Bytes(reviews), damagedReviews);
}

// The standard place is ours: a damaged file there is set aside even when
// its header (and our mark) is gone.
TEST(LibraryStore, DamagedFileAtTheStandardPlaceIsSetAside) {
    QTemporaryDir home;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString path = StandardLibraryDatabase();
    ASSERT_TRUE(path.startsWith(home.path()));
    PutFile(path, QByteArray(8192, '\x5a'));
    {
        CLibraryStore store(path);
        EXPECT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Rebuilt)
            << qPrintable(store.Message());
    }
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                  .entryList({QStringLiteral("library.sqlite.damaged-*")})
                  .size(),
              1);
    qputenv("XDG_DATA_HOME", before);
}

// An index of the second version keeps what it knew: roots, joints with
// their verdicts, which files were missing; readers say it is older until
// a writer brings it up to date. An upgrade of a file that holds what
// people decided is copied first.
TEST(LibraryStore, OlderIndexIsBroughtUpToDateByAWriter) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/library.sqlite");
    MakeSqlite(path,
               {QStringLiteral("CREATE TABLE roots(id INTEGER PRIMARY KEY, path TEXT NOT NULL "
                               "UNIQUE, reachable INTEGER NOT NULL DEFAULT 1, mounted INTEGER NOT "
                               "NULL DEFAULT 0)"),
                QStringLiteral(
                    "CREATE TABLE reports(id INTEGER PRIMARY KEY, sha256 BLOB NOT NULL UNIQUE, "
                    "size INTEGER NOT NULL, date_time TEXT NOT NULL, joint_number INTEGER NOT "
                    "NULL, job TEXT NOT NULL, employee TEXT NOT NULL, machine_id TEXT NOT NULL, "
                    "model TEXT NOT NULL, material TEXT NOT NULL, size_text TEXT NOT NULL, "
                    "heater_temp TEXT NOT NULL, samples INTEGER NOT NULL, duration REAL NOT "
                    "NULL, max_pressure INTEGER NOT NULL, press_unit TEXT NOT NULL, demo INTEGER "
                    "NOT NULL, notes TEXT NOT NULL, verdict TEXT NOT NULL DEFAULT '')"),
                QStringLiteral("CREATE TABLE files(id INTEGER PRIMARY KEY, root_id INTEGER NOT "
                               "NULL REFERENCES roots(id) ON DELETE CASCADE, relpath TEXT NOT "
                               "NULL, size INTEGER NOT NULL, mtime_ms INTEGER NOT NULL, "
                               "report_id INTEGER REFERENCES reports(id), missing INTEGER NOT "
                               "NULL DEFAULT 0, reason TEXT NOT NULL DEFAULT '', UNIQUE(root_id, "
                               "relpath))"),
                QStringLiteral("CREATE INDEX files_report ON files(report_id)"),
                QStringLiteral("INSERT INTO roots VALUES(1, '/share', 1, 0)"),
                QStringLiteral("INSERT INTO reports VALUES(1, x'01', 10, '2024-03-02 14:30:05', "
                               "9, 'Job 10', 'E-1', 'M-7', 'Rhino', 'PE', '4 in', '450', 100, "
                               "20, 300, 'psi', 0, '', 'pass')"),
                QStringLiteral("INSERT INTO reports VALUES(2, x'02', 10, '2024-03-03 14:30:05', "
                               "8, 'job 9', 'E-1', 'M-7', 'Rhino', 'PE', '4 in', '450', 100, "
                               "20, 300, 'psi', 0, '', 'fail')"),
                QStringLiteral("INSERT INTO files VALUES(1, 1, 'a.kjr', 10, 5, 1, 0, '')"),
                QStringLiteral("INSERT INTO files VALUES(2, 1, 'b (incomplete).kjr', 10, 5, 2, 1, "
                               "'')"),
                QStringLiteral("INSERT INTO files VALUES(3, 1, 'c.kjr', 7, 5, NULL, 0, 'not a "
                               "joint report')"),
                QStringLiteral("PRAGMA application_id = %1").arg(CLibraryStore::kApplicationId),
                QStringLiteral("PRAGMA user_version = 2")});
    MakeSqlite(
        ReviewsDatabase(path),
        {QStringLiteral("CREATE TABLE reviews_meta(key TEXT PRIMARY KEY, value TEXT NOT "
                        "NULL)"),
         QStringLiteral("PRAGMA application_id = %1").arg(CLibraryStore::kReviewsApplicationId),
         QStringLiteral("PRAGMA user_version = 1")});
    {
        CLibraryStore reader(path);
        EXPECT_EQ(reader.Open(CLibraryStore::Mode::Read), CLibraryStore::OpenResult::Older);
        EXPECT_TRUE(reader.Message().contains(QStringLiteral("older")));
    }
    CLibraryStore store(path);
    ASSERT_EQ(store.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Ok)
        << qPrintable(store.Message());
    CLibraryStore reader(path);
    ASSERT_EQ(reader.Open(CLibraryStore::Mode::Read), CLibraryStore::OpenResult::Ok);
    const auto rows = reader.Joints();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].fields.verdict, QStringLiteral("pass"));
    EXPECT_EQ((*rows)[0].status, QStringLiteral("present"));
    EXPECT_EQ((*rows)[0].files, QStringList{QStringLiteral("/share/a.kjr")});
    EXPECT_EQ((*rows)[1].status, QStringLiteral("missing"));
    EXPECT_GT((*rows)[1].missingSince, 0);
    EXPECT_TRUE((*rows)[1].fields.cut);
    EXPECT_EQ((*rows)[2].reason, QStringLiteral("not a joint report"));
    // Sort keys were made for what was there: "job 9" before "Job 10".
    EXPECT_LT((*rows)[1].keys.job, (*rows)[0].keys.job);

    // The reviews file of the first version was copied before its upgrade.
    const QStringList copies =
        QDir(dir.path()).entryList({QStringLiteral("library.reviews.sqlite.before-v2-*")});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadSqliteFileFacts(dir.path() + QLatin1Char('/') + copies[0]).version, 1);
    EXPECT_EQ(ReadSqliteFileFacts(ReviewsDatabase(path)).version,
              CLibraryStore::kReviewsSchemaVersion);
    EXPECT_EQ(reader.CurrentReviews()->size(), 0u);
}

// The scan lock: one holder at a time, named to whoever finds it taken; it
// goes with its holder; a second waits when told to.
TEST(LibraryStore, ScanLockNamesItsHolderAndCanBeWaitedFor) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/library.sqlite");
    auto first = std::make_unique<CScanLock>(path);
    ASSERT_EQ(first->Take(QStringLiteral("vtq-library scan"), 1714644003000), CScanLock::Taken);
    CScanLock second(path);
    EXPECT_EQ(second.Take(QStringLiteral("the window"), 0), CScanLock::Busy);
    const QString holder = second.Holder();
    EXPECT_TRUE(holder.startsWith(
        QStringLiteral("vtq-library scan (process %1 on ").arg(QCoreApplication::applicationPid())))
        << qPrintable(holder);
    EXPECT_TRUE(holder.endsWith(QStringLiteral("since 2024-05-02 10:00:03 UTC")));
    EXPECT_EQ(second.Take(QStringLiteral("the window"), 0, 200), CScanLock::Busy);
    // Let go while the second waits.
    std::thread release([&]() { first.reset(); });
    EXPECT_EQ(second.Take(QStringLiteral("the window"), 0, 60000), CScanLock::Taken);
    release.join();
}

// Where the library is: a file, or a server's database named by a URL
// that never carries a password; --database, else the environment, else
// the settings file, else the standard file.
TEST(LibraryLocation, AddressesAndWhereTheyComeFrom) {
    LibraryLocation l = ParseLibraryLocation(QStringLiteral("postgresql://clerk@nas:5433/joints"));
    EXPECT_TRUE(l.server && l.error.isEmpty()) << qPrintable(l.error);
    EXPECT_EQ(l.user, QStringLiteral("clerk"));
    EXPECT_EQ(l.host, QStringLiteral("nas"));
    EXPECT_EQ(l.port, 5433);
    EXPECT_EQ(l.database, QStringLiteral("joints"));
    l = ParseLibraryLocation(QStringLiteral("postgres://%2Frun%2Fpostgresql/joints"));
    EXPECT_EQ(l.host, QStringLiteral("/run/postgresql"));
    EXPECT_EQ(l.Display(), QStringLiteral("postgresql:///joints?host=/run/postgresql"));
    l = ParseLibraryLocation(QStringLiteral("postgresql:///joints?host=/tmp/s&sslmode=require"));
    EXPECT_EQ(l.host, QStringLiteral("/tmp/s"));
    EXPECT_EQ(l.options, QStringList{QStringLiteral("sslmode='require'")});
    l = ParseLibraryLocation(QStringLiteral("postgresql://[::1]:6000/j"));
    EXPECT_EQ(l.host, QStringLiteral("::1"));
    EXPECT_EQ(l.Display(), QStringLiteral("postgresql://[::1]:6000/j"));
    for (const char* bad :
         {"postgresql://clerk:secret@nas/joints", "postgresql://nas/joints?password=secret",
          "postgresql://nas", "postgresql://nas:99999/j", "postgresql://a,b/j",
          "postgresql://nas/j?sslrootcert=x'y", "postgresql://nas/j?options=-c%20x"}) {
        l = ParseLibraryLocation(QString::fromLatin1(bad));
        EXPECT_TRUE(l.server && !l.error.isEmpty()) << bad;
        EXPECT_FALSE(l.error.contains(QLatin1String("secret"))) << qPrintable(l.error);
    }
    EXPECT_TRUE(ParseLibraryLocation(QStringLiteral("postgresql://u:pw@h/d"))
                    .error.contains(QLatin1String("~/.pgpass")));
    l = ParseLibraryLocation(QStringLiteral("jobs.sqlite"));
    EXPECT_FALSE(l.server);
    EXPECT_EQ(l.path, QDir::current().absoluteFilePath(QStringLiteral("jobs.sqlite")));

    const QByteArray env = qgetenv("VTQ_LIBRARY_DB");
    qunsetenv("VTQ_LIBRARY_DB");
    EXPECT_EQ(ChosenLibraryDatabase(), StandardLibraryDatabase());
    WriteSettingText(kKeyLibrary, QStringLiteral("Database"),
                     QStringLiteral(" postgresql://nas/joints "));
    EXPECT_EQ(ChosenLibraryDatabase(), QStringLiteral("postgresql://nas/joints"));
    qputenv("VTQ_LIBRARY_DB", "/tmp/x.sqlite");
    EXPECT_EQ(ChosenLibraryDatabase(), QStringLiteral("/tmp/x.sqlite"));
    EXPECT_EQ(ChosenLibraryDatabase(QStringLiteral("given")), QStringLiteral("given"));
    if (env.isEmpty())
        qunsetenv("VTQ_LIBRARY_DB");
    else
        qputenv("VTQ_LIBRARY_DB", env);
}

// A server's library is made only by init-database, in schemas of its own,
// and upgraded only by init-database --upgrade; a database that is empty,
// holds others' tables, is of a newer major version or may not be read by
// the login is refused with what to do, and nothing is made there.
TEST(LibraryPostgreSQL, MadeAndUpgradedOnlyByInitDatabase) {
    TestDatabase db;
    ASSERT_TRUE(db.Ready()) << qPrintable(db.Error());
    const auto open = [&](CLibraryStore::Mode mode, const QString& url) {
        CLibraryStore store(url);
        const CLibraryStore::OpenResult result = store.Open(mode);
        return std::make_pair(result, store.Message());
    };
    auto [result, message] = open(CLibraryStore::Mode::Write, db.Url());
    EXPECT_EQ(result, CLibraryStore::OpenResult::Failed);
    EXPECT_TRUE(message.contains(QLatin1String("init-database"))) << qPrintable(message);
    ASSERT_TRUE(db.Admin({QStringLiteral("CREATE TABLE photos(id INTEGER)")}));
    std::tie(result, message) = open(CLibraryStore::Mode::Read, db.Url());
    EXPECT_EQ(result, CLibraryStore::OpenResult::Foreign);
    EXPECT_TRUE(message.contains(QLatin1String("holds other tables"))) << qPrintable(message);
    // Nothing was made by either.
    QString error;
    EXPECT_TRUE(db.Admin({QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_namespace "
                                         "WHERE nspname LIKE 'vtq%') THEN RAISE 'made'; END IF; "
                                         "END $$")},
                         &error))
        << qPrintable(error);

    // Made as version 3 and upgraded: what it held is kept, and filtered.
    SetInitVersionForTests(3);
    CLibraryStore init(db.Url());
    EXPECT_EQ(init.Init(false), CLibraryStore::OpenResult::Ok) << qPrintable(init.Message());
    SetInitVersionForTests(0);
    ASSERT_TRUE(db.Admin(
        {QStringLiteral("SET search_path TO vtq_library"),
         QStringLiteral("INSERT INTO roots(id, kind, key, added_at) VALUES(1, 'path', '/r', 0)"),
         QStringLiteral("INSERT INTO root_hosts(root_id, host, path, path_text, reachable) "
                        "VALUES(1, '%1', '\\x2f72', '/r', 1)")
             .arg(QSysInfo::machineHostName()),
         QStringLiteral("INSERT INTO joints(id, machine_id, date_time, joint_number) VALUES(1, "
                        "'M-7', '2024-03-02 14:30:05', 4)"),
         QStringLiteral("INSERT INTO versions(id, sha256, joint_id, size, job, employee, model, "
                        "material, size_text, heater_temp, samples, duration, max_pressure, "
                        "press_unit, demo, notes, first_seen) VALUES(1, '\\x01', 1, 10, 'Job "
                        "MÜLLER', 'E-1', '', '', '', '', 100, 20, 300, 'psi', 0, '', 0)"),
         QStringLiteral("UPDATE joints SET current_version_id = 1"),
         QStringLiteral("INSERT INTO files(root_id, relpath, relpath_text, size, mtime_ms, "
                        "version_id) VALUES(1, '\\x612e6b6a72', 'a.kjr', 10, 5, 1)"),
         QStringLiteral("INSERT INTO vtq_reviews.reviews_meta VALUES('kept', 'yes')")},
        &error))
        << qPrintable(error);
    for (const auto mode : {CLibraryStore::Mode::Read, CLibraryStore::Mode::Write}) {
        std::tie(result, message) = open(mode, db.Url());
        EXPECT_EQ(result, CLibraryStore::OpenResult::Older);
        EXPECT_TRUE(message.contains(QLatin1String("init-database --upgrade")))
            << qPrintable(message);
    }
    EXPECT_EQ(init.Init(false), CLibraryStore::OpenResult::Older);
    EXPECT_EQ(init.Init(true), CLibraryStore::OpenResult::Ok) << qPrintable(init.Message());
    EXPECT_EQ(init.Init(false), CLibraryStore::OpenResult::Ok);
    EXPECT_TRUE(init.Message().contains(QLatin1String("up to date")));
    {
        CLibraryStore reader(db.Url());
        ASSERT_EQ(reader.Open(CLibraryStore::Mode::Read), CLibraryStore::OpenResult::Ok)
            << qPrintable(reader.Message());
        JointFilter f;
        f.job = QStringLiteral("müller");
        const auto rows = reader.Joints(f);
        ASSERT_TRUE(rows.has_value()) << qPrintable(reader.Message());
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ((*rows)[0].files, QStringList{QStringLiteral("/r/a.kjr")});
        // A reader's session writes nothing.
        EXPECT_FALSE(reader.SetSetting(QStringLiteral("k"), QStringLiteral("v")));
    }
    EXPECT_TRUE(db.Admin({QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM "
                                         "vtq_reviews.reviews_meta WHERE key = 'kept') THEN "
                                         "RAISE 'lost'; END IF; END $$")}));

    // A later version of the same major is opened; another major is not.
    ASSERT_TRUE(db.Admin({QStringLiteral("UPDATE vtq_library.schema_version SET version = 9")}));
    EXPECT_EQ(open(CLibraryStore::Mode::Read, db.Url()).first, CLibraryStore::OpenResult::Ok);
    ASSERT_TRUE(db.Admin({QStringLiteral("UPDATE vtq_library.schema_version SET major = 2")}));
    std::tie(result, message) = open(CLibraryStore::Mode::Write, db.Url());
    EXPECT_EQ(result, CLibraryStore::OpenResult::TooNew);
    EXPECT_TRUE(message.contains(QLatin1String("newer program")));
    EXPECT_EQ(init.Init(true), CLibraryStore::OpenResult::TooNew);
    ASSERT_TRUE(db.Admin({QStringLiteral("UPDATE vtq_library.schema_version SET major = 1")}));

    // A desk's login reads only what it was granted.
    ASSERT_TRUE(db.Admin({QStringLiteral("DROP ROLE IF EXISTS %1_clerk").arg(db.Name()),
                          QStringLiteral("CREATE ROLE %1_clerk LOGIN").arg(db.Name())}));
    const QString clerk = QString(db.Url()).replace(QStringLiteral("://vtq@"),
                                                    QStringLiteral("://%1_clerk@").arg(db.Name()));
    std::tie(result, message) = open(CLibraryStore::Mode::Read, clerk);
    EXPECT_EQ(result, CLibraryStore::OpenResult::Failed);
    EXPECT_TRUE(message.contains(QLatin1String("may not be read by this login")))
        << qPrintable(message);
    ASSERT_TRUE(
        db.Admin({QStringLiteral("GRANT USAGE ON SCHEMA vtq_library TO %1_clerk").arg(db.Name()),
                  QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA vtq_library TO "
                                 "%1_clerk")
                      .arg(db.Name())}));
    EXPECT_EQ(open(CLibraryStore::Mode::Read, clerk).first, CLibraryStore::OpenResult::Ok);
    LibraryJob job;
    job.database = clerk;
    job.scan = true;
    const LibraryJobResult denied = RunLibraryJob(job);
    EXPECT_EQ(denied.outcome, LibraryJobResult::Failed);
    EXPECT_TRUE(denied.message.contains(QLatin1String("may not be written by this login")))
        << qPrintable(denied.message);

    // A server that is not there, a login it does not know, a database it
    // does not have: each said for what it is.
    const QString socket = QUrl::toPercentEncoding(PgTestSocket());
    for (const auto& [url, said] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("postgresql://vtq@%2Fnowhere/x"), QStringLiteral("cannot be reached")},
             {QStringLiteral("postgresql://nobody@%1/%2").arg(socket, db.Name()),
              QStringLiteral("refused the login")},
             {QStringLiteral("postgresql://vtq@%1/nothing_here").arg(socket),
              QStringLiteral("is not on its server")}}) {
        std::tie(result, message) = open(CLibraryStore::Mode::Read, url);
        EXPECT_EQ(result, CLibraryStore::OpenResult::Failed);
        EXPECT_TRUE(message.contains(said)) << qPrintable(message);
    }
    db.Admin({QStringLiteral("DROP OWNED BY %1_clerk").arg(db.Name()),
              QStringLiteral("DROP ROLE %1_clerk").arg(db.Name())});
}

// On a server the scan lock is the writer's session's: whoever finds it
// taken learns who holds it, a holder whose session ended is never shown,
// and a session that no longer holds it commits nothing.
TEST(LibraryPostgreSQL, ScanLockIsTheWritersSession) {
    QTemporaryDir dir;
    const TestLibrary lib(Store::PostgreSQL, QString());
    ASSERT_TRUE(lib.Ready()) << qPrintable(lib.Error());
    auto first = std::make_unique<CLibraryStore>(lib.database);
    ASSERT_EQ(first->Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Ok);
    CScanLock held(*first);
    ASSERT_EQ(held.Take(QStringLiteral("vtq-library scan"), 1714644003000), CScanLock::Taken)
        << qPrintable(held.Error());
    CLibraryStore second(lib.database);
    ASSERT_EQ(second.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Ok);
    CScanLock waiting(second);
    EXPECT_EQ(waiting.Take(QStringLiteral("the window"), 0, 200), CScanLock::Busy);
    EXPECT_EQ(waiting.Holder(),
              QStringLiteral("vtq-library scan (process %1 on %2) has held it since 2024-05-02 "
                             "10:00:03 UTC")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QSysInfo::machineHostName()));

    // The lock gone from under the session (as through a pooler that hands
    // sessions around): its next commit is refused and nothing is written.
    {
        QSqlQuery q(first->Connection());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT pg_advisory_unlock_all()")));
    }
    ASSERT_TRUE(first->Begin());
    LibraryRoot root;
    root.key = root.source = QStringLiteral("/r");
    EXPECT_GT(first->PutRoot(root), 0);
    EXPECT_FALSE(first->Commit());
    EXPECT_TRUE(first->Message().contains(QLatin1String("no longer holds")))
        << qPrintable(first->Message());
    EXPECT_EQ(second.Roots()->size(), 0u);

    // Taken again, then its session ended by the server: the lock goes with
    // it, and its row is shown to nobody.
    ASSERT_EQ(waiting.Take(QStringLiteral("the window"), 0), CScanLock::Taken);
    waiting.Release();
    held.Release();
    ASSERT_EQ(held.Take(QStringLiteral("vtq-library scan"), 1714644003000), CScanLock::Taken);
    ASSERT_TRUE(lib.Server()->Admin({QStringLiteral(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
        "'vtq-library writer' AND pid IN (SELECT pid FROM vtq_library.scan_holder)")}));
    EXPECT_EQ(ServerScanHolder(second.Connection()), QString());
    EXPECT_EQ(waiting.Take(QStringLiteral("the window"), 0, 10000), CScanLock::Taken);
    EXPECT_TRUE(ServerScanHolder(second.Connection()).startsWith(QStringLiteral("the window")));
}

// The server restarted in the middle of a scan: the scan stops there and
// says so, what it committed stays, and the next scan goes on from it
// without reading anything twice.
TEST(LibraryPostgreSQL, ServerRestartedInTheMiddleOfAScan) {
    OwnTestServer server;
    ASSERT_TRUE(server.Ready()) << qPrintable(server.Error());
    const QString url = server.NewDatabase(QStringLiteral("office"));
    ASSERT_FALSE(url.isEmpty()) << qPrintable(server.Error());
    CLibraryStore made(url);
    ASSERT_EQ(made.Init(false), CLibraryStore::OpenResult::Ok) << qPrintable(made.Message());
    QTemporaryDir tree;
    constexpr int kReports = 600;
    const std::vector<QByteArray> reports = ManyReports(kReports);
    for (int i = 0; i < kReports; ++i)
        PutFile(tree.path() + QStringLiteral("/%1/joint %2.kjr").arg(i / 100).arg(i),
                reports[size_t(i)]);
    LibraryJob job;
    job.database = url;
    job.scan = true;
    job.named = {{QStringLiteral("joints-nas"), tree.path()}};
    bool restarted = false;
    const LibraryJobResult cut = RunLibraryJob(job, nullptr, [&](int done, int) {
        if (done == kReports / 2)
            restarted = server.Restart();
    });
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(cut.summary.storeFailed);
    EXPECT_TRUE(cut.summary.problems.join(QLatin1Char('\n')).contains(QLatin1String("lost")))
        << qPrintable(cut.summary.problems.join(QLatin1Char('\n')));
    const qsizetype before = cut.summary.added.size();
    EXPECT_GT(before, 0);
    EXPECT_LT(before, kReports);
    EXPECT_TRUE(cut.summary.notFound.isEmpty() && cut.summary.missing.isEmpty());

    const LibraryJobResult next = RunLibraryJob(job);
    ASSERT_EQ(next.outcome, LibraryJobResult::Done) << qPrintable(next.message);
    EXPECT_FALSE(next.summary.storeFailed)
        << qPrintable(next.summary.problems.join(QLatin1Char('\n')));
    EXPECT_EQ(next.summary.added.size() + before, kReports);
    EXPECT_EQ(next.summary.unchanged, before);
    CLibraryStore reader(url);
    ASSERT_EQ(reader.Open(CLibraryStore::Mode::Read), CLibraryStore::OpenResult::Ok);
    reader.SetDeskRoots(DeskRootsOf(*reader.Roots(), job.named, 5000));
    EXPECT_EQ(reader.Joints(JointFilter())->size(), size_t(kReports));
}

// Reviews from two desks at once: a change made on a review that another
// desk changed meanwhile is refused and names what is there now; the
// history keeps every change, from what to what, and nothing in it can be
// updated or deleted, not even by SQL of one's own; a joint's review
// outlives its files leaving the index and comes back with them, and says
// when the present copy is not the one reviewed.
TEST_P(LibraryStores, ReviewsAreAddedOnlyOnTheLatestAndKeptForEver) {
    QTemporaryDir dir;
    const TestLibrary lib(GetParam(), dir.path() + QStringLiteral("/library.sqlite"));
    ASSERT_TRUE(lib.Ready()) << qPrintable(lib.Error());
    const QString path = lib.database;
    CLibraryStore writer(path);
    ASSERT_EQ(writer.Open(CLibraryStore::Mode::Write), CLibraryStore::OpenResult::Ok)
        << qPrintable(writer.Message());
    CScanLock lock(writer);
    if (writer.IsServer()) {
        ASSERT_EQ(lock.Take(QStringLiteral("test"), 0), CScanLock::Taken);
    }
    LibraryRoot root;
    root.key = root.source = QStringLiteral("/r");
    root.id = writer.PutRoot(root);
    root.known = root.reachable = true;
    root.path = "/r";
    root.pathText = QStringLiteral("/r");
    ASSERT_TRUE(writer.SetRootState(root));
    JointFields fields = Joint(4, QStringLiteral("J-1"));
    fields.verdict = QStringLiteral("fail");
    const qint64 v1 = writer.PutVersion(QByteArray(32, 'a'), 10, fields);
    ASSERT_TRUE(writer.PutFile(root.id, "a.kjr", FileKey("a.kjr", RootKind::Path),
                               QStringLiteral("a.kjr"), 10, 5, v1, QString()));

    CLibraryStore deskA(path), deskB(path);
    ASSERT_EQ(deskA.Open(CLibraryStore::Mode::Review), CLibraryStore::OpenResult::Ok)
        << qPrintable(deskA.Message());
    ASSERT_EQ(deskB.Open(CLibraryStore::Mode::Review), CLibraryStore::OpenResult::Ok);
    JointReview seen; // what both desks read: no review yet
    seen.machineId = fields.machineId;
    seen.dateTime = fields.dateTime;
    seen.jointNumber = 4;
    JointReview a = seen;
    a.state = QStringLiteral("accepted");
    a.reviewer = QStringLiteral("  A. Inspector ");
    a.comment = QStringLiteral("bead checked by hand; log gauge faulty");
    a.inspections.beadWidthMm = 12.5;
    a.inspections.visualPass = true;
    a.sha256 = QByteArray(32, 'a');
    a.verdict = QStringLiteral("fail");
    JointReview now;
    ASSERT_EQ(deskA.AddReview(a, now), CLibraryStore::ReviewOutcome::Done)
        << qPrintable(deskA.Message());
    EXPECT_EQ(a.revision, 1);
    EXPECT_GT(a.timeMs, 0);

    JointReview b = seen;
    b.state = QStringLiteral("rejected");
    EXPECT_EQ(deskB.AddReview(b, now), CLibraryStore::ReviewOutcome::Refused);
    EXPECT_EQ(now.state, QStringLiteral("accepted"));
    EXPECT_EQ(now.revision, 1);
    EXPECT_EQ(ReviewerText(now), QStringLiteral("A. Inspector (%1@%2)").arg(now.user, now.host));
    // The same state seen on another revision is just as stale.
    b.from = QStringLiteral("accepted");
    EXPECT_EQ(deskB.AddReview(b, now), CLibraryStore::ReviewOutcome::Refused);
    b.revision = 1;
    ASSERT_EQ(deskB.AddReview(b, now), CLibraryStore::ReviewOutcome::Done);
    EXPECT_EQ(b.revision, 2);

    // A second version of the report (notes appended) becomes the present
    // copy: the review is of the one before.
    fields.notes = QStringLiteral("appended");
    const qint64 v2 = writer.PutVersion(QByteArray(32, 'b'), 11, fields);
    ASSERT_TRUE(writer.PutFile(root.id, "b.kjr", FileKey("b.kjr", RootKind::Path),
                               QStringLiteral("b.kjr"), 11, 5, v2, QString()));
    CLibraryStore reader(path);
    ASSERT_EQ(reader.Open(CLibraryStore::Mode::Read), CLibraryStore::OpenResult::Ok);
    auto rows = reader.Joints();
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ((*rows)[0].Review().state, QStringLiteral("rejected"));
    EXPECT_TRUE((*rows)[0].ReviewChanged());
    const auto history = reader.ReviewHistory(&seen);
    ASSERT_TRUE(history && history->size() == 2);
    EXPECT_EQ((*history)[0].from, QString());
    EXPECT_EQ((*history)[0].state, QStringLiteral("accepted"));
    EXPECT_EQ((*history)[0].reviewer, QStringLiteral("A. Inspector"));
    EXPECT_EQ((*history)[0].comment, a.comment);
    EXPECT_EQ((*history)[0].inspections.beadWidthMm, 12.5);
    EXPECT_EQ((*history)[0].inspections.visualPass, true);
    EXPECT_FALSE((*history)[0].inspections.bendTestPass.has_value());
    EXPECT_EQ((*history)[1].from, QStringLiteral("accepted"));
    EXPECT_EQ((*history)[1].state, QStringLiteral("rejected"));

    // Its files forgotten, the joint leaves the index; found again, its
    // review is there.
    const auto files = writer.FilesOfRoot(root.id);
    for (const IndexedFile& file : *files)
        ASSERT_TRUE(writer.RemoveFile(file.id));
    ASSERT_TRUE(writer.Tidy());
    EXPECT_TRUE(reader.Joints()->empty());
    const qint64 v3 = writer.PutVersion(QByteArray(32, 'b'), 11, fields);
    ASSERT_TRUE(writer.PutFile(root.id, "c.kjr", FileKey("c.kjr", RootKind::Path),
                               QStringLiteral("c.kjr"), 11, 5, v3, QString()));
    rows = reader.Joints();
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ((*rows)[0].Review().revision, 2);

    // The history, and nothing but additions to it, through SQL of our own.
    {
        const QString table = CSqlDialect::ReviewsSchema() + QStringLiteral(".review_history");
        QSqlQuery q(deskA.Connection());
        EXPECT_FALSE(q.exec(QStringLiteral("UPDATE %1 SET to_state = 'accepted'").arg(table)));
        EXPECT_TRUE(q.lastError().text().contains(QStringLiteral("only ever added to")))
            << qPrintable(q.lastError().text());
        EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM %1").arg(table)));
        EXPECT_FALSE(q.exec(
            QStringLiteral("INSERT INTO %1(machine_id, date_time, joint_number, revision, "
                           "changed_at, reviewer, os_user, host, from_state, to_state, comment, "
                           "sha256, verdict, procedure_hash) SELECT machine_id, date_time, "
                           "joint_number, revision, changed_at, reviewer, os_user, host, "
                           "from_state, 'accepted', comment, sha256, verdict, procedure_hash FROM "
                           "%1 WHERE revision = 2")
                .arg(table)));
        q.finish();
    }
    EXPECT_EQ(reader.ReviewHistory()->size(), 2u);
}
