// The job: its files, its formats and the engine adapters of a run.
#pragma once

#include <memory>

#include "jobs/FileInfo.h"
#include "jobs/ProjObj.h"
#include "jobs/Setting.h"

// Engine interfaces, defined with the engine binding.
class IEnumCtrl;
class IDocObject;

// One engine adapter found for a run (extension and version of a format).
class TConvertAdpterInfo : public TProjObj {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TConvertAdpterInfo(QObject* owner = nullptr) : TProjObj(owner) {}

    QString FileType;
    QString Version;
    // Released by its deleter when the adapter is freed.
    std::shared_ptr<IDocObject> DocObject;
    int Key = 0;
};

class TAdpterList : public TProjObjList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAdpterList(QObject* owner = nullptr)
        : TProjObjList(&TConvertAdpterInfo::staticMetaObject, owner) {}
    TConvertAdpterInfo* Item(int index) const { return static_cast<TConvertAdpterInfo*>(At(index)); }
};

class TPDFProj : public TBaseProj {
    Q_OBJECT
    Q_PROPERTY(TFileList* Files READ Files)
public:
    // Creates the engine object of a new job; null when it cannot be created.
    // The handle's deleter releases it. Until the engine binding installs a
    // factory, jobs have no engine.
    using EngineFactory = std::shared_ptr<IEnumCtrl> (*)();
    static void SetEngineFactory(EngineFactory factory);

    // A new job whose Setting starts with the configured formats.
    explicit TPDFProj(TFileFormat inFormat = ffPdf, TFileFormat outFormat = ffWord, QObject* owner = nullptr);
    ~TPDFProj() override;

    TFileList* Files() const { return m_files; }
    TAdpterList* AdapterList() const { return m_adapterList; }
    TSetting* Setting() const { return m_setting; }
    IEnumCtrl* Engine() const { return m_engine.get(); }
    const std::shared_ptr<IEnumCtrl>& EngineHandle() const { return m_engine; }

    // Frees the files, adapters and setting and creates them anew, with the
    // configured formats and a new engine object.
    virtual void Init();

private:
    void InitJob();

    TFileFormat m_configuredIn;
    TFileFormat m_configuredOut;
    TFileList* m_files = nullptr;          // owned (child)
    TAdpterList* m_adapterList = nullptr;  // owned (child)
    TSetting* m_setting = nullptr;         // owned (child)
    std::shared_ptr<IEnumCtrl> m_engine;
};
