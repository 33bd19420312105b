// The error notice as a process: one notice at a time, and the crash path
// from a crashing program (signal, exception, exception on a thread) to the
// dump, the run log and the started notice.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "ErrorTestSupport.h"

using errortest::ReadAll;
using errortest::WriteAll;

namespace {

// True while some process holds the notice lock at `path`.
bool LockIsHeld(const QString& path) {
    const int fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

bool CopyExecutable(const QString& from, const QString& to) {
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

class ErrorProcessTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;

    QProcessEnvironment Environment(const QString& runtime) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("HOME", m_tmp.filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_tmp.filePath("home/.config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DOKUMO_CRASH_TEST");
        env.remove("DOKUMO_ERROR_MARKER");
        return env;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
    }

    // While a notice is open a second start ends at once, showing nothing
    // (it does not even reach the start-up marker).
    void secondStartEndsAtOnce() {
        const QString runtime = m_tmp.filePath("runtime-single");
        QVERIFY(QDir().mkpath(runtime));
        const QString lockFile = runtime + "/VHErrorMutex.lock";

        QProcess first;
        first.setProcessEnvironment(Environment(runtime));
        first.start(DOKUMO_DIST "/Error", {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(LockIsHeld(lockFile), 30000);

        const QString marker = m_tmp.filePath("second-started");
        QProcess second;
        QProcessEnvironment env = Environment(runtime);
        env.insert("DOKUMO_ERROR_MARKER", marker);
        second.setProcessEnvironment(env);
        second.start(DOKUMO_DIST "/Error", {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(marker));
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(30000));
        // Once the first is gone, a new notice starts normally.
        QVERIFY(!LockIsHeld(lockFile));
        second.start(DOKUMO_DIST "/Error", {});
        QVERIFY(second.waitForFinished(30000));
        QVERIFY(QFileInfo::exists(marker));
    }

    void crashStartsTheNotice_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("dumpStart");
        QTest::addColumn<QByteArray>("what");  // in the dump and the run log; empty: none
        QTest::addColumn<QString>("program");  // the crashing program, from the build's program folder
        const QString probe = QStringLiteral(DOKUMO_TESTS_DIR "/error_crash_probe");
        QTest::newRow("fatal signal") << QByteArray("signal") << int(SIGSEGV)
                                      << QByteArray("Fatal signal (signal 11)\n") << QByteArray() << probe;
        QTest::newRow("fatal signal in the window program")
            << QByteArray("signal") << int(SIGSEGV) << QByteArray("Fatal signal (signal 11)\n") << QByteArray()
            << QStringLiteral("Dokumo");
        QTest::newRow("exception nobody catches")
            << QByteArray("exception") << int(SIGABRT) << QByteArray("Unhandled exception\n")
            << QByteArray("what: Crash test: exception nobody catches\n") << probe;
        QTest::newRow("exception nobody catches, on a thread")
            << QByteArray("thread-exception") << int(SIGABRT) << QByteArray("Unhandled exception\n")
            << QByteArray("what: Crash test: exception nobody catches, on a thread\n") << probe;
    }

    // A portable program folder, as installed: the programs, the dump and
    // log libraries, a language; the crashing program's run log, dump and
    // notice all use it.
    void crashStartsTheNotice() {
        QFETCH(QByteArray, request);
        QFETCH(int, signal);
        QFETCH(QByteArray, dumpStart);
        QFETCH(QByteArray, what);
        QFETCH(QString, program);
        const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        const QString app = m_tmp.filePath("app-" + row + "/");
        QVERIFY(QDir().mkpath(app + "Languages"));
        QVERIFY(CopyExecutable(DOKUMO_DIST "/Error", app + "Error"));
        QVERIFY(QFile::copy(DOKUMO_DIST "/libvhBusDocImp.so", app + "libvhBusDocImp.so"));
        QVERIFY(QFile::copy(DOKUMO_DIST "/libVH_HeapLog.so", app + "libVH_HeapLog.so"));
        QVERIFY(QFile::copy(DOKUMO_SOURCE_DIR "/languages/ENG.dat", app + "Languages/ENG.dat"));
        QVERIFY(WriteAll(app + "Config.ini", "[System]\nDefLanguage=ENG\n"));
        const QString runtime = m_tmp.filePath("runtime-" + row);
        QVERIFY(QDir().mkpath(runtime));
        const QString marker = m_tmp.filePath("notice-" + row);

        QProcess probe;
        QProcessEnvironment env = Environment(runtime);
        env.insert("DOKUMO_CRASH_TEST", request);
        env.insert("DOKUMO_ERROR_MARKER", marker);
        env.insert("DOKUMO_LOG_DIR", app + "log");
        probe.setProcessEnvironment(env);
        // The window program is copied into the folder it then takes for its own.
        if (!program.startsWith(u'/')) {
            QVERIFY(CopyExecutable(DOKUMO_DIST "/" + program, app + program));
            QVERIFY(QFile::copy(DOKUMO_DIST "/libVHUtilities.so", app + "libVHUtilities.so"));
            env.insert("QT_QPA_PLATFORM", "offscreen");
            probe.setProcessEnvironment(env);
            probe.start(app + program, {});
        } else {
            probe.start(program, {app});
        }
        QVERIFY(probe.waitForStarted());
        const qint64 pid = probe.processId();
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QCOMPARE(probe.exitCode(), signal);

        // The dump: what happened, the process and the failing thread's stack
        // down from the crash switch.
        const QByteArray dump = ReadAll(app + "Log/error.dmp");
        QVERIFY2(dump.startsWith(dumpStart), dump.constData());
        if (!what.isEmpty()) QVERIFY2(dump.contains("exception type St13runtime_error\n" + what), dump.constData());
        QVERIFY(dump.contains("\nprocess " + QByteArray::number(pid) + " thread "));
        QVERIFY(dump.contains("libvhBusDocImp.so("));
        QVERIFY2(request == "thread-exception" || dump.contains("CrashIfRequested"), dump.constData());

        // The run log: the start line, the same text as one stamped entry.
        const QByteArray log = ReadAll(app + "log/log.txt");
        QVERIFY(log.contains("Dokumo Start Version:[1.0.0]-------------\n"));
        const qsizetype entry = log.indexOf(" Crash; dump written to " + QFile::encodeName(app) + "Log/error.dmp:\n  " +
                                            dumpStart.chopped(1) + "\n  ");
        QVERIFY2(entry > 0, log.constData());
        QVERIFY(log.mid(entry).contains("\n  process "));
        QVERIFY(log.mid(entry).contains("libvhBusDocImp.so("));
        if (!what.isEmpty()) {
            QVERIFY(log.mid(entry).contains("\n  " + what));
            // The exception trace logged the throw's stack first.
            const qsizetype thrown = log.indexOf("Exception std::runtime_error raised; call stack:\n  ");
            QVERIFY(thrown > 0 && thrown < entry);
        }
        QVERIFY(!log.contains("End.---"));

        // The notice started from the program folder with the configuration,
        // found the language and shows the folder that holds the dump.
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(marker).endsWith('\n'), 30000);
        QCOMPARE(ReadAll(marker),
                 "config=" + QFile::encodeName(app) + "Config.ini\nlanguage=ENG\nlog=" + QFile::encodeName(app) +
                     "Log/\n");
    }
};

QTEST_GUILESS_MAIN(ErrorProcessTest)
#include "ErrorProcessTest.moc"
