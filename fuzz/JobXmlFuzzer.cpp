// A saved job file: load, and when it loads, write it out again.
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "FuzzTemp.h"
#include "jobs/DokumoError.h"
#include "jobs/DokumoProj.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("Job.xml", data, size);
    TDokumoProj job;
    try {
        job.LoadFromFile(QString::fromStdString(path));
        (void)job.SaveToBytes();
    } catch (const EDokumoError&) {
        // A refused file is the expected outcome for most inputs.
    }
    return 0;
}
