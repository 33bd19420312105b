/*
 * Runs the conversion driver's file probe on a worker thread and keeps a local event loop going on
 * the calling thread until it ends, so the window keeps painting and taking input meanwhile. The
 * answer is built on a local TFileInfo and copied field by field into a TFileProbeAnswer, which
 * the caller then applies to its own file record.
 */
#include "ui/FileProbe.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

#include "convert/Convert.h"
#include "jobs/FileInfo.h"

namespace {

// The probe itself, on a record of its own so the job is never touched
// from the worker.
TFileProbeAnswer Probe(TConvert* driver, const QString& path, const QString& userPassword) {
    // Every field starts at the struct's defaults, so a probe that fails reports "not readable"
    // with TotalPage -1.
    TFileProbeAnswer answer;
    TFileInfo file;
    file.SetSource(path);
    // An empty password leaves the record without one, so the probe tries the file as given.
    if (!userPassword.isEmpty()) {
        file.SetUserPass(true);
        file.SetUserPassword(userPassword);
    }
    answer.Readable = driver->ProbeFile(&file);
    answer.UserPass = file.UserPass();
    answer.PasswdRight = file.PasswdRight();
    answer.TotalPage = file.TotalPage();
    // The scanned question is asked only of a file that opened and has at least one page; a
    // conversion error while asking counts as "not scanned".
    if (answer.Readable && file.TotalPage() > 0) {
        try {
            answer.Scanned = driver->IsScanned(path);
        } catch (const EConvertError&) {
            answer.Scanned = false;
        }
    }
    // The password is wiped from the local record before it goes out of scope.
    file.SetUserPassword(QString());
    return answer;
}

}  // namespace

TFileProbeAnswer ProbeFileInBackground(TConvert* driver, const QString& path, const QString& userPassword) {
    // With no driver, no thread is started and the default answer is returned.
    if (!driver) return {};
    TFileProbeAnswer answer;
    std::unique_ptr<QThread> worker(
        QThread::create([&answer, driver, path, userPassword] { answer = Probe(driver, path, userPassword); }));
    QEventLoop loop;
    // Connected before start(), so the quit posted when the thread ends cannot be missed even if
    // the probe finishes before exec() runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // Joins the thread before the unique_ptr destroys the QThread, since Qt does not allow
    // destroying a QThread that is still running.
    worker->wait();
    return answer;
}
