/*
 * Builds a job's file list, setting and adapter list as QObject children, plus its engine handle
 * when a factory has been installed for the whole process. InitJob runs at construction and again
 * on each Init, and deletes the previous parts first. The factory is held in an atomic, so it can
 * be set and read from different threads.
 */
#include "jobs/PDFProj.h"

#include <atomic>

namespace {
std::atomic<TPDFProj::EngineFactory> g_engineFactory{nullptr};
}  // namespace

void TPDFProj::SetEngineFactory(EngineFactory factory) {
    g_engineFactory.store(factory);
}

TPDFProj::TPDFProj(TFileFormat inFormat, TFileFormat outFormat, QObject* owner)
    : TBaseProj(owner), m_configuredIn(inFormat), m_configuredOut(outFormat) {
    SetRootName(QStringLiteral("PDFProduct"));
    InitJob();
}

TPDFProj::~TPDFProj() {
    // Order of release: setting, adapters (with their documents), engine, files.
    delete m_setting;
    delete m_adapterList;
    m_engine.reset();
    delete m_files;
}

void TPDFProj::Init() {
    InitJob();
}

void TPDFProj::InitJob() {
    delete m_files;
    delete m_adapterList;
    delete m_setting;
    m_engine.reset();
    m_files = new TFileList(this);
    m_setting = new TSetting(this);
    m_setting->InFormat()->SetFormat(m_configuredIn);
    m_setting->OutFormat()->SetFormat(m_configuredOut);
    m_adapterList = new TAdpterList(this);
    if (EngineFactory factory = g_engineFactory.load()) m_engine = factory();
}
